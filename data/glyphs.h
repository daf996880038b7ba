// The vector font's glyphs: 30 line strips of 7 points on a 4 x 6 grid
// (x from -2 to 2, y from -3 to 3, the comma reaching -4), z = 0.
#pragma once

#include <cstdint>

constexpr int32_t GLYPH_COUNT = 30;
constexpr int32_t GLYPH_POINTS = 7;
// First vertex of the punctuation glyphs; the letters A to Z start at 7 * (ch - 'A').
constexpr int32_t GLYPH_FULL_STOP = 182;
constexpr int32_t GLYPH_COMMA = 189;
constexpr int32_t GLYPH_EXCLAMATION = 196;
constexpr int32_t GLYPH_QUESTION = 203;

// x, y, z of every point, glyph after glyph.
extern const float glyphVertices[GLYPH_COUNT * GLYPH_POINTS][3];
