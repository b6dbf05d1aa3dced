// The digit font of the timecode filter: ten 7x7 glyphs, stored as 8x8
// cells (empty last row and column) holding 0 or 255.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace timecode {

using Glyph = std::array<std::array<std::uint8_t, 8>, 8>;

// Row r of digit d is kGlyphRows[d][r]; 'X' is ink.
inline constexpr std::string_view kGlyphRows[10][7] = {
    {".XXXXX.", "X.....X", "X.....X", "X.....X", "X.....X", "X.....X", ".XXXXX."},
    {"....X..", "...XX..", "..X.X..", "....X..", "....X..", "....X..", "..XXXXX"},
    {".XXXXX.", "X.....X", "X.....X", "....XX.", ".XXX...", "X......", "XXXXXXX"},
    {"XXXXXXX", ".....X.", "....X..", "...XXX.", "......X", "X.....X", ".XXXXX."},
    {"....X..", "...XX..", "..X.X..", ".X..X..", "XXXXXXX", "....X..", "..XXXXX"},
    {"XXXXXXX", "X......", "X......", "XXXXXX.", "......X", "X.....X", ".XXXXX."},
    {"...XX..", "..X....", ".X.....", "XXXXXX.", "X.....X", "X.....X", ".XXXXX."},
    {"XXXXXXX", ".....X.", "....X..", "...X...", "..X....", ".X.....", "X......"},
    {".XXXXX.", "X.....X", "X.....X", ".XXXXX.", "X.....X", "X.....X", ".XXXXX."},
    {".XXXXX.", "X.....X", "X.....X", ".XXXXXX", ".....X.", "....X..", ".XXX..."},
};

constexpr std::array<Glyph, 10> make_font()
{
    std::array<Glyph, 10> font{};
    for (int d = 0; d < 10; ++d)
        for (int r = 0; r < 7; ++r)
            for (int k = 0; k < 7; ++k)
                font[d][r][k] = kGlyphRows[d][r][k] == 'X' ? 255 : 0;
    return font;
}

inline constexpr std::array<Glyph, 10> digit_font = make_font();

}  // namespace timecode
