// Where things stand on the form, in 1-based screen columns and rows. The
// mouse reports 0-based cells, one less in both.
#pragma once

#include <cstdint>

namespace havrel {

// Colour attributes: low nibble foreground, next three bits background.
namespace attr {
inline constexpr std::uint8_t Shade = 0x07;        // background
inline constexpr std::uint8_t Shadow = 0x08;
inline constexpr std::uint8_t Message = 0x0C;      // "MATCH NOT FOUND"
inline constexpr std::uint8_t FieldText = 0x0E;    // typed and found text; the standing attribute
inline constexpr std::uint8_t EmptyField = 0x0F;
inline constexpr std::uint8_t KeyHint = 0x19;
inline constexpr std::uint8_t FormBox = 0x1F;
inline constexpr std::uint8_t TitleBox = 0x4F;
inline constexpr std::uint8_t HelpWindow = 0x5F;
inline constexpr std::uint8_t Button = 0x70;
inline constexpr std::uint8_t ButtonDisabled = 0x78;
}  // namespace attr

inline constexpr std::int16_t FieldColumn = 37;  // every field starts here
inline constexpr std::int16_t ZipRow = 12;
inline constexpr std::int16_t CityRow = 14;
inline constexpr std::int16_t StateRow = 16;
inline constexpr std::int16_t ButtonRow = 18;

inline constexpr std::int16_t PreviousLabelColumn = 30;
inline constexpr std::int16_t NextLabelColumn = 44;
inline constexpr const char* PreviousLabel = "< Previous";
inline constexpr const char* NextLabel = "Next >";

// The help page's OK button, and where its cursor stands (on the "O").
inline constexpr std::int16_t OkRow = 20;
inline constexpr std::int16_t OkFirstColumn = 21;
inline constexpr std::int16_t OkLastColumn = 34;
inline constexpr std::int16_t OkCursorColumn = 27;

}  // namespace havrel
