// The design library archive: a .des file holding named members behind a short header comment,
// with the directory of members at the end of the file.
//
// Layout (integers unsigned 32-bit little-endian):
//   comment bytes (no 0x00) | 0x00 | checksum (sum of the comment bytes mod 256)   <- header, H
//   bytes member data, concatenated in directory order directory: 64-byte DWTENTRY per member |
//   directory size D = 64 x N | "Vek"
// A new, empty archive is 9 bytes: 00 00 00 00 00 00 'V' 'e' 'k'.
//
// Every operation leaves a code (DwtError) in the calling thread's archive error value, 0 on
// success; dwtGetLastError reads it and dwtErrorMessage gives its text.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum DwtError : uint32_t {
  DWT_OK = 0,
  DWT_FILE_NOT_FOUND = 1,
  DWT_CANT_CREATE = 2,
  DWT_WRITE_ERROR = 3,
  DWT_NOT_A_LIBRARY = 4,
  DWT_OUT_OF_MEMORY = 5,
  DWT_LONG_NAME = 6,
  DWT_SOURCE_OPEN_ERROR = 7,
  DWT_SOURCE_READ_ERROR = 8,
  DWT_MEMBER_NOT_FOUND = 9,
  DWT_COMMENT_TOO_LONG = 10,
  DWT_DUPLICATE = 11,
  DWT_NOT_WRITABLE = 12,
};

inline constexpr uint32_t kDwtNameUnits = 20;  // UTF-16 code units of a member name
inline constexpr uint32_t kDwtModeWrite = 1;   // dwtOpen mode bit 0: reading and writing

// One directory entry as stored in the file.
struct DWTENTRY {
  uint16_t name[kDwtNameUnits];  // UTF-16LE, zero-filled; no terminator when all 20 units are used
  uint32_t offset;               // first byte of the member from the start of the file
  uint32_t size;                 // member size in bytes
  uint8_t unused[16];            // zero
};
static_assert(sizeof(DWTENTRY) == 64);

// An open archive, owned by the caller from dwtOpen until dwtClose.
struct DWTLIB {
  int file = -1;                  // opened for exclusive use (no second open until closed)
  std::vector<DWTENTRY> entries;  // the directory; written back only by closing a writable archive
  uint32_t headerSize = 0;        // H: comment length + 2
  uint32_t mode = 0;              // bit 0: writable
  uint32_t count() const { return static_cast<uint32_t>(entries.size()); }
};

bool dwtCreate(const char* path);
// No path: none with code 0.
DWTLIB* dwtOpen(const char* path, uint32_t mode);
// True when the whole text was stored; once members exist the comment cannot grow (code 10).
bool dwtSetComment(DWTLIB* lib, const char* text);
bool dwtAddData(DWTLIB* lib, const char* name, const void* data, uint32_t size);
// The member is named after the source file.
bool dwtAddFile(DWTLIB* lib, const char* path);
// Size of the member, 0 on failure (a member of size 0 gives 0 with code 0).
uint32_t dwtGetSize(DWTLIB* lib, const char* name);
// Reads the whole member into dest, which the caller sized with dwtGetSize.
bool dwtRead(DWTLIB* lib, const char* name, void* dest);
// Writes the directory of a writable archive and releases the handle; no archive: true.
bool dwtClose(DWTLIB* lib);

uint32_t dwtGetLastError();
void dwtSetLastError(uint32_t code);
// Text of a code; "" for code 12 and for unknown codes.
const char* dwtErrorMessage(uint32_t code);

// Helpers for tools that show an archive's contents.
// Reads a member whole (dwtGetSize and dwtRead in one); false with the code of the failing step.
bool dwtReadMember(DWTLIB* lib, const char* name, std::vector<uint8_t>& bytes);
// The header comment; empty with code 8 when it cannot be read.
std::string dwtGetComment(DWTLIB* lib);
// An entry's name as UTF-8.
std::string dwtEntryName(const DWTENTRY& entry);
