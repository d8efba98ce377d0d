// Whether a data file is exactly what keru build makes of the ZIP list keru
// dump gives for it. Only such files are valid: anything else (a name with a
// byte build never writes, letters not in capitals, a city no range names, a
// zip index that is not the range of the city's lowest ZIP code, two
// neighbouring ranges of one city, bytes other than spaces beside a count)
// would change on the round trip, and some of it shows wrong answers.
#pragma once

#include <string>
#include <vector>

namespace keru {

// For a file that passes every other check: one line naming the first record
// that the round trip changes, or nothing.
void checkRoundTrip(const std::string& bytes, std::vector<std::string>& faults);

}  // namespace keru
