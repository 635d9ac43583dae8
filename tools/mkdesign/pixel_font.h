// A 5 x 7 dot-matrix font of the 64 characters from the blank to '_' (what the design fonts hold).
#pragma once

#include <cstdint>

// Dot (column 0 to 4, row 0 to 6) of character c; false outside the font.
bool FontDot(char c, int column, int row);
// Width in dots of text written with one blank column between characters.
int FontTextWidth(const char* text);
