// Text helpers for the fixed-width text fields of module files.
#pragma once

#include <cstdint>

struct MODDATA;

// Turns a fixed-width name field into a heap string: trailing bytes 0x00..0x20 and 0x80..0xFF are
// dropped, inner bytes 0x00..0x1F and 0x80..0xFF become spaces. Null when nothing remains or memory
// fails.
char* DupName(const void* field, uint32_t width);

// Reads a song message at the cursor into module.message. kind is the line width: 2 -> 40 bytes,
// 5 -> 32 bytes with count in lines, 10 -> 132, 11 -> 36 (count in bytes for all but kind 5). Each
// line loses its trailing blanks and zeros and ends with a line feed. Stores 0 or 1 as the last
// error and returns true on success.
bool ReadSongMessage(MODDATA& module, uint32_t count, int kind);

bool BytesEqual(const void* a, const void* b, uint32_t count);
