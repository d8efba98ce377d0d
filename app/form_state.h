// The one program-wide record. Every procedure of the form reads and writes
// these fields directly; nothing takes the record as an argument.
#pragma once

#include <array>
#include <climits>
#include <cstdint>

#include "postal/file_identity.h"

namespace havrel {

enum FieldFocus : std::int16_t { FocusZip = 0, FocusCity = 1, FocusState = 2 };

inline constexpr std::int16_t ZipCapacity = 5;
inline constexpr std::int16_t CityCapacity = 18;
inline constexpr std::int16_t StateCapacity = 2;

// Room for any path this platform can open, plus the terminating zero.
inline constexpr std::size_t DataFilePathSize = PATH_MAX;

template <std::size_t N>
constexpr std::array<char, N> spaceFilled() {
    std::array<char, N> text{};
    for (std::size_t i = 0; i + 1 < N; ++i) text[i] = ' ';
    return text;
}

struct FormState {
    std::int16_t zipLength = 0;      // characters in zipText, 0 to 5; 5 opens browsing
    std::int16_t cityLength = 0;     // characters in cityText, 0 to 18
    std::int16_t stateLength = 0;    // characters in stateText, 0 to 2
    std::int16_t focus = FocusZip;   // the field whose editor receives typed keys
    std::uint8_t lastKey = 0;        // last code read (letters raised); 27 ends the loop
    std::array<char, ZipCapacity + 1> zipText = spaceFilled<ZipCapacity + 1>();       // zip field text
    std::array<char, CityCapacity + 1> cityText = spaceFilled<CityCapacity + 1>();    // city field text
    std::array<char, StateCapacity + 1> stateText = spaceFilled<StateCapacity + 1>(); // state field text
    std::array<char, 19> codeScratch = spaceFilled<19>();  // first three bytes: one code for decodeCode
    std::int32_t decodedValue = 0;       // result of the last decodeCode
    std::int32_t currentCityIndex = 0;   // city record last found or shown: the browse position
    std::int32_t zipProbeIndex = 0;      // zip range record probed by the zip search
    std::int16_t scanIndex = 0;          // position inside one operation's copy or walk
    std::int16_t dataFileHandle = 0;     // handle while an operation has the file open; -1 after a failed open
    std::array<char, DataFilePathSize> dataFilePath{};  // path that opened at start-up, zero-terminated
    std::int32_t zipRecordCount = 0;     // N1, zip range records in the file
    std::int32_t cityRecordCount = 0;    // N2, city records in the file
    FileIdentity dataFileIdentity{};     // the file whose counts these are, as fstat saw it
    std::int16_t mouseEnabled = 1;       // 1 while a mouse driver is in use; falls to 0 for good
    std::int16_t helpActive = 0;         // 1 while the help window is open
    std::int16_t mouseColumn = 0;        // 0-based text column of the pointer at the last poll
    std::int16_t mouseRow = 0;           // 0-based text row of the pointer at the last poll
    std::int16_t mouseLeftDown = 0;      // 1 if the left button was down at the last poll
};

extern FormState state;

}  // namespace havrel
