// Finding a ZIP code's city, a city's first ZIP code, and stepping through
// the cities in file order. Each opens the data file by state.dataFilePath,
// reads only the records it needs and closes it again.
#pragma once

#include <cstdint>

namespace havrel {

void lookUpZip();      // the five digits of state.zipText
void lookUpCity();     // state.stateText and the prefix in state.cityText
void browsePrevious();
void browseNext();
void showCityRecord();  // the city record numbered state.currentCityIndex

// Shown in the city field when nothing matches, and when the data file
// cannot be read at the moment of a lookup.
inline constexpr const char* NotFoundMessage = "MATCH NOT FOUND";
inline constexpr const char* FileErrorMessage = "DATA FILE ERROR";

}  // namespace havrel
