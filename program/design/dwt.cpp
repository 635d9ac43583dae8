/*
 * Keeps an archive's directory in memory while it is open and moves member data with positioned
 * reads and writes, so no file position is shared between calls. dwtOpen checks the file from the
 * trailer back through the directory and then the header before it hands out a DWTLIB. The adds
 * append an entry and write its data where the last member ended, over the old directory, so a
 * writable archive needs dwtClose to put directory and trailer back. Results pass through Fail and
 * Succeed, which set the thread's error value.
 */
#include "design/dwt.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <memory>
#include <new>

#include "design/dwt_name.h"

namespace {

thread_local uint32_t tLastError = DWT_OK;

// Indexed by DwtError, so the order must follow the enum; the empty last text belongs to
// DWT_NOT_WRITABLE.
constexpr std::array<const char*, 13> kMessages = {
    "Sucess",
    "File not found",
    "Couldn't create file",
    "Error while writing destination file",
    "Not a DWT library",
    "Out of memory",
    "Long file name (max.20 char)",
    "Error openning source",
    "Error reading source",
    "File in library not found",
    "DWT comment to long",
    "Duplicate DWT file found",
    "",
};

constexpr uint8_t kMagic[3] = {'V', 'e', 'k'};
constexpr uint32_t kHeaderProbe = 8192;  // the header is checked from one read of this many bytes
constexpr uint32_t kCopyChunk = 65536;   // dwtAddFile copies through one buffer of this size
// A comment whose 0x00 and checksum would lie beyond the header probe could never be opened again.
constexpr uint32_t kMaxCommentBytes = kHeaderProbe - 2;

// Returns false so that a bool function can record the code and leave in one statement; functions
// returning pointers call it and then return null.
bool Fail(uint32_t code) {
  tLastError = code;
  return false;
}

bool Succeed() {
  tLastError = DWT_OK;
  return true;
}

// Reads up to count bytes at offset; returns the number read.
uint64_t ReadAt(int fd, void* buffer, uint64_t count, uint64_t offset) {
  auto* bytes = static_cast<uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = pread(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    // Zero means end of file. Both that and an error end the loop with a short count, which
    // callers compare with the count they asked for.
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  return done;
}

// True only when every byte was written; after a failure part of the data may already be in the
// file. A write of zero bytes counts as failure, since retrying it could loop forever.
bool WriteAt(int fd, const void* buffer, uint64_t count, uint64_t offset) {
  const auto* bytes = static_cast<const uint8_t*>(buffer);
  uint64_t done = 0;
  while (done < count) {
    ssize_t n = pwrite(fd, bytes + done, count - done, static_cast<off_t>(offset + done));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<uint64_t>(n);
  }
  return true;
}

// Assembles the value byte by byte, so the host's byte order doesn't matter: 40 01 00 00 (hex)
// gives 64 + 256 = 320, the directory size of five entries.
uint32_t GetU32(const uint8_t* p) {
  return uint32_t{p[0]} | uint32_t{p[1]} << 8 | uint32_t{p[2]} << 16 | uint32_t{p[3]} << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

// The name takes bytes 0 to 39, the offset 40 to 43 and the size 44 to 47; the last 16 bytes are
// not read and stay zero in the result.
DWTENTRY DecodeEntry(const uint8_t* p) {
  DWTENTRY e{};
  for (uint32_t i = 0; i < kDwtNameUnits; ++i)
    e.name[i] = static_cast<uint16_t>(p[2 * i] | p[2 * i + 1] << 8);
  e.offset = GetU32(p + 40);
  e.size = GetU32(p + 44);
  return e;
}

void EncodeEntry(const DWTENTRY& e, uint8_t* p) {
  // Clears the whole record first, so the 16 unused bytes go to the file as zeros.
  std::memset(p, 0, sizeof(DWTENTRY));
  for (uint32_t i = 0; i < kDwtNameUnits; ++i) {
    p[2 * i] = static_cast<uint8_t>(e.name[i]);
    p[2 * i + 1] = static_cast<uint8_t>(e.name[i] >> 8);
  }
  PutU32(p + 40, e.offset);
  PutU32(p + 44, e.size);
}

// The offset E where the next member (or the directory) begins.
uint64_t DataEnd(const DWTLIB& lib) {
  // The last entry alone decides the end, which relies on entries being in the order of their
  // data. The sum is made in 64 bits so that it cannot wrap. A last member at offset 12 with 5
  // bytes gives 17.
  if (lib.entries.empty()) return lib.headerSize;
  const DWTENTRY& last = lib.entries.back();
  return uint64_t{last.offset} + last.size;
}

const DWTENTRY* FindEntry(const DWTLIB& lib, const DwtName& name) {
  for (const DWTENTRY& e : lib.entries)
    if (DwtNameMatches(name, e)) return &e;
  return nullptr;
}

// Steps shared by both adds: name, duplicate check and the new entry. Null with the code on
// failure.
DWTENTRY* AppendEntry(DWTLIB& lib, const char* name) {
  // The returned pointer points into lib.entries and holds only until the next entry is added. The
  // entry's size is still 0; the caller sets it once the member is known to fit.
  DwtName formed;
  if (!FormDwtName(name, formed)) {
    Fail(DWT_LONG_NAME);
    return nullptr;
  }
  if (FindEntry(lib, formed) != nullptr) {
    Fail(DWT_DUPLICATE);
    return nullptr;
  }
  uint64_t offset = DataEnd(lib);
  // An entry stores its offset in 32 bits, so a larger end would be cut by the cast below.
  if (offset > UINT32_MAX) {
    Fail(DWT_WRITE_ERROR);
    return nullptr;
  }
  DWTENTRY entry{};
  std::memcpy(entry.name, formed.units, sizeof(entry.name));
  entry.offset = static_cast<uint32_t>(offset);
  try {
    lib.entries.push_back(entry);
  } catch (const std::bad_alloc&) {
    Fail(DWT_OUT_OF_MEMORY);
    return nullptr;
  }
  return &lib.entries.back();
}

// Members are addressed with 32-bit offsets: the archive cannot reach past 4 GiB.
bool FitsArchive(const DWTLIB& lib, uint64_t memberSize) {
  // Expects the new entry to be in the directory already: it reads back() and counts that entry's
  // 64 bytes. A first member of 10 bytes at offset 2 needs 12 + 64 + 7 = 83 bytes.
  uint64_t end = uint64_t{lib.entries.back().offset} + memberSize;
  return end + uint64_t{sizeof(DWTENTRY)} * lib.entries.size() + 7 <= UINT32_MAX;
}

// Closes the descriptor on every way out of a scope. Setting fd to -1 hands the descriptor on to
// another owner.
struct FdCloser {
  int fd;
  ~FdCloser() {
    if (fd >= 0) close(fd);
  }
};

}  // namespace

uint32_t dwtGetLastError() {
  return tLastError;
}
void dwtSetLastError(uint32_t code) {
  tLastError = code;
}

const char* dwtErrorMessage(uint32_t code) {
  return code < kMessages.size() ? kMessages[code] : "";
}

bool dwtCreate(const char* path) {
  if (path == nullptr) return Fail(DWT_CANT_CREATE);
  // O_EXCL makes creation fail when the path exists, so an existing archive is not overwritten.
  int fd = open(path, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return Fail(DWT_CANT_CREATE);
  FdCloser closer{fd};
  // An empty comment's 0x00, its checksum 0, a four-byte directory size of 0 and the magic: 2 + 4
  // + 3 = 9 bytes.
  constexpr uint8_t kEmpty[9] = {0, 0, 0, 0, 0, 0, 'V', 'e', 'k'};
  if (!WriteAt(fd, kEmpty, sizeof(kEmpty), 0)) return Fail(DWT_WRITE_ERROR);
  return Succeed();
}

DWTLIB* dwtOpen(const char* path, uint32_t mode) {
  if (path == nullptr) {
    // The one null result with DWT_OK, so a caller cannot tell from the code alone that it has an
    // archive.
    Succeed();
    return nullptr;
  }
  bool writable = (mode & kDwtModeWrite) != 0;
  int fd = open(path, (writable ? O_RDWR : O_RDONLY) | O_CLOEXEC);
  if (fd < 0) {
    Fail(DWT_FILE_NOT_FOUND);
    return nullptr;
  }
  FdCloser closer{fd};
  struct stat info {};
  // A writer has the archive to itself; readers share it, so that two players starting at once
  // can both read the design they use.
  const int lock = writable ? LOCK_EX : LOCK_SH;
  // LOCK_NB refuses at once instead of waiting, so an archive locked by a conflicting open is
  // reported as not found. The lock goes away when the descriptor is closed.
  if (fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || flock(fd, lock | LOCK_NB) != 0) {
    Fail(DWT_FILE_NOT_FOUND);
    return nullptr;
  }
  posix_fadvise(fd, 0, 0, POSIX_FADV_SEQUENTIAL);
  auto fileSize = static_cast<uint64_t>(info.st_size);

  uint8_t trailer[7];
  // The size test comes first because fileSize - 7 is unsigned and would wrap for a shorter file.
  if (fileSize < sizeof(trailer) || ReadAt(fd, trailer, 7, fileSize - 7) != 7 ||
      std::memcmp(trailer + 4, kMagic, 3) != 0) {
    Fail(DWT_NOT_A_LIBRARY);
    return nullptr;
  }

  std::unique_ptr<DWTLIB> lib;
  try {
    lib = std::make_unique<DWTLIB>();
    uint32_t directorySize = GetU32(trailer);
    if (directorySize != 0) {
      // The directory must fit in front of the trailer. This keeps the read offset from wrapping
      // and limits the allocation to the size of the file.
      if (directorySize > fileSize - 7) {
        Fail(DWT_NOT_A_LIBRARY);
        return nullptr;
      }
      std::vector<uint8_t> directory(directorySize);
      if (ReadAt(fd, directory.data(), directorySize, fileSize - 7 - directorySize) !=
          directorySize) {
        Fail(DWT_NOT_A_LIBRARY);
        return nullptr;
      }
      lib->entries.resize(directorySize / sizeof(DWTENTRY));
      for (size_t i = 0; i < lib->entries.size(); ++i)
        lib->entries[i] = DecodeEntry(directory.data() + i * sizeof(DWTENTRY));
    }
  } catch (const std::bad_alloc&) {
    Fail(DWT_OUT_OF_MEMORY);
    return nullptr;
  }

  std::array<uint8_t, kHeaderProbe> header;
  uint64_t got = ReadAt(fd, header.data(), header.size(), 0);
  // Without a zero, find returns the end and commentLength equals got, which the next test
  // rejects. For the comment "ab" the zero is at 2 and the checksum at 3, so at least 4 bytes must
  // have been read.
  const uint8_t* zero = std::find(header.data(), header.data() + got, 0);
  auto commentLength = static_cast<uint32_t>(zero - header.data());
  // No terminator, or no checksum behind it, within the probe: the header cannot be checked.
  if (commentLength + 1 >= got) {
    Fail(DWT_NOT_A_LIBRARY);
    return nullptr;
  }
  // Eight bits wide so that the sum wraps at 256: bytes 200 and 100 give 300, kept as 44.
  uint8_t sum = 0;
  for (uint32_t i = 0; i < commentLength; ++i) sum = static_cast<uint8_t>(sum + header[i]);
  if (sum != header[commentLength + 1]) {
    Fail(DWT_NOT_A_LIBRARY);
    return nullptr;
  }

  lib->headerSize = commentLength + 2;
  lib->mode = mode;
  lib->file = fd;
  // From here the DWTLIB owns the descriptor and its lock, and dwtClose releases both. No step
  // after this can fail.
  closer.fd = -1;
  Succeed();
  return lib.release();
}

bool dwtSetComment(DWTLIB* lib, const char* text) {
  if (lib == nullptr) return Fail(DWT_NOT_A_LIBRARY);
  if ((lib->mode & kDwtModeWrite) == 0) return Fail(DWT_NOT_WRITABLE);
  if (text == nullptr) text = "";
  uint64_t length = std::strlen(text);
  // With members present the data begins at H, so the comment cannot grow.
  uint32_t oldHeader = lib->entries.empty() ? 0 : lib->headerSize;
  uint64_t room = oldHeader != 0 ? oldHeader - 2 : kMaxCommentBytes;
  bool cut = length > room;
  if (cut) length = room;

  if (!WriteAt(lib->file, text, length, 0)) return Fail(DWT_WRITE_ERROR);
  uint8_t sum = 0;
  // Text bytes may be negative as char, but the cast reduces modulo 256, so the result agrees with
  // the unsigned sum dwtOpen makes.
  for (uint64_t i = 0; i < length; ++i) sum = static_cast<uint8_t>(sum + text[i]);
  uint64_t written = length;
  // A shorter comment is filled up so that the members keep their offsets. With a 12-byte header,
  // "abc" gets 7 bytes of 0xFF, the 0x00 lands at 10 and the checksum at 11. The filler must not
  // be zero, which would end the comment early, and it counts in the checksum. Testing oldHeader
  // first keeps the subtraction from wrapping when it is 0.
  if (oldHeader > 2 && length < oldHeader - 2) {
    std::vector<uint8_t> padding(oldHeader - 2 - length, 0xFF);
    if (!WriteAt(lib->file, padding.data(), padding.size(), length)) return Fail(DWT_WRITE_ERROR);
    for (uint8_t b : padding) sum = static_cast<uint8_t>(sum + b);
    written = oldHeader - 2;
  }
  const uint8_t tail[2] = {0, sum};
  if (!WriteAt(lib->file, tail, 2, written)) return Fail(DWT_WRITE_ERROR);
  // DataEnd uses this size while there are no members, so the first member, or the trailer,
  // follows the new header.
  lib->headerSize = static_cast<uint32_t>(written + 2);
  // A comment that was cut is still stored with a valid header; false with DWT_COMMENT_TOO_LONG
  // tells the caller that the end is gone.
  return cut ? Fail(DWT_COMMENT_TOO_LONG) : Succeed();
}

bool dwtAddData(DWTLIB* lib, const char* name, const void* data, uint32_t size) {
  if (lib == nullptr) return Fail(DWT_NOT_A_LIBRARY);
  if ((lib->mode & kDwtModeWrite) == 0) return Fail(DWT_NOT_WRITABLE);
  DWTENTRY* entry = AppendEntry(*lib, name);
  if (entry == nullptr) return false;
  // Must follow AppendEntry, because FitsArchive measures from the entry just added.
  if (!FitsArchive(*lib, size)) return Fail(DWT_WRITE_ERROR);
  entry->size = size;
  // With size 0 the data pointer is not used, so an empty member may come with null.
  if (size > 0 && !WriteAt(lib->file, data, size, entry->offset)) return Fail(DWT_WRITE_ERROR);
  return Succeed();
}

bool dwtAddFile(DWTLIB* lib, const char* path) {
  if (lib == nullptr) return Fail(DWT_NOT_A_LIBRARY);
  if ((lib->mode & kDwtModeWrite) == 0) return Fail(DWT_NOT_WRITABLE);
  // The name is formed and checked for duplicates before the source is opened, so those errors are
  // reported first.
  DWTENTRY* entry = AppendEntry(*lib, path);
  if (entry == nullptr) return false;

  int source = open(path, O_RDONLY | O_CLOEXEC);
  if (source < 0) return Fail(DWT_SOURCE_OPEN_ERROR);
  FdCloser closer{source};
  posix_fadvise(source, 0, 0, POSIX_FADV_SEQUENTIAL);
  struct stat info {};
  if (fstat(source, &info) != 0) return Fail(DWT_SOURCE_READ_ERROR);
  // The size is fixed here. A source that shrinks during the copy gives a short read and
  // DWT_SOURCE_READ_ERROR; bytes appended later are not copied.
  auto size = static_cast<uint64_t>(info.st_size);
  if (!FitsArchive(*lib, size)) return Fail(DWT_WRITE_ERROR);
  entry->size = static_cast<uint32_t>(size);

  // The nothrow form gives null when memory runs out, so the failure becomes a code instead of an
  // exception.
  std::unique_ptr<uint8_t[]> buffer(new (std::nothrow) uint8_t[kCopyChunk]);
  if (!buffer) return Fail(DWT_OUT_OF_MEMORY);
  for (uint64_t done = 0; done < size;) {
    // The last chunk takes what is left: 150000 bytes are copied as 65536, 65536 and 18928.
    uint64_t chunk = std::min<uint64_t>(kCopyChunk, size - done);
    if (ReadAt(source, buffer.get(), chunk, done) != chunk) return Fail(DWT_SOURCE_READ_ERROR);
    if (!WriteAt(lib->file, buffer.get(), chunk, entry->offset + done))
      return Fail(DWT_WRITE_ERROR);
    done += chunk;
  }
  return Succeed();
}

uint32_t dwtGetSize(DWTLIB* lib, const char* name) {
  DwtName formed;
  if (!FormDwtName(name, formed)) {
    Fail(DWT_LONG_NAME);
    return 0;
  }
  // A null archive is treated like one without the member and gives DWT_MEMBER_NOT_FOUND.
  const DWTENTRY* entry = lib != nullptr ? FindEntry(*lib, formed) : nullptr;
  if (entry == nullptr) {
    Fail(DWT_MEMBER_NOT_FOUND);
    return 0;
  }
  Succeed();
  return entry->size;
}

// Writes up to the entry's size into dest without knowing its capacity. After a short read dest
// may hold the first part of the member.
bool dwtRead(DWTLIB* lib, const char* name, void* dest) {
  DwtName formed;
  if (!FormDwtName(name, formed)) return Fail(DWT_LONG_NAME);
  const DWTENTRY* entry = lib != nullptr ? FindEntry(*lib, formed) : nullptr;
  if (entry == nullptr) return Fail(DWT_MEMBER_NOT_FOUND);
  if (ReadAt(lib->file, dest, entry->size, entry->offset) != entry->size)
    return Fail(DWT_SOURCE_READ_ERROR);
  return Succeed();
}

bool dwtClose(DWTLIB* lib) {
  if (lib == nullptr) return Succeed();
  // Both owners release on every return, so the handle is gone even when closing fails and must
  // not be used again. The closer holds its own copy of the descriptor and is destroyed first.
  std::unique_ptr<DWTLIB> owned(lib);
  FdCloser closer{lib->file};
  if ((lib->mode & kDwtModeWrite) == 0) return Succeed();

  uint64_t end = DataEnd(*lib);
  // One block for directory, size field and magic, so a single WriteAt call stores them: two
  // entries take 2 x 64 + 7 = 135 bytes, and the size field says 128.
  std::vector<uint8_t> trailer(lib->entries.size() * sizeof(DWTENTRY) + 7);
  for (size_t i = 0; i < lib->entries.size(); ++i)
    EncodeEntry(lib->entries[i], trailer.data() + i * sizeof(DWTENTRY));
  uint8_t* tail = trailer.data() + lib->entries.size() * sizeof(DWTENTRY);
  PutU32(tail, static_cast<uint32_t>(lib->entries.size() * sizeof(DWTENTRY)));
  std::memcpy(tail + 4, kMagic, 3);
  if (!WriteAt(lib->file, trailer.data(), trailer.size(), end)) return Fail(DWT_WRITE_ERROR);
  // The file ends right after the magic; a shortened comment must not leave an old trailer behind.
  if (ftruncate(lib->file, static_cast<off_t>(end + trailer.size())) != 0)
    return Fail(DWT_WRITE_ERROR);
  return Succeed();
}

bool dwtReadMember(DWTLIB* lib, const char* name, std::vector<uint8_t>& bytes) {
  uint32_t size = dwtGetSize(lib, name);
  // The code decides, not the size, because an empty member also gives 0.
  if (dwtGetLastError() != DWT_OK) return false;
  try {
    bytes.assign(size, 0);
  } catch (const std::bad_alloc&) {
    return Fail(DWT_OUT_OF_MEMORY);
  }
  return dwtRead(lib, name, bytes.data());
}

std::string dwtGetComment(DWTLIB* lib) {
  if (lib == nullptr) {
    Fail(DWT_NOT_A_LIBRARY);
    return {};
  }
  // The header size counts the 0x00 and the checksum, which are left out here. The test keeps the
  // subtraction from wrapping for a DWTLIB whose headerSize is still 0.
  std::string comment(lib->headerSize >= 2 ? lib->headerSize - 2 : 0, '\0');
  if (ReadAt(lib->file, comment.data(), comment.size(), 0) != comment.size()) {
    Fail(DWT_SOURCE_READ_ERROR);
    return {};
  }
  Succeed();
  return comment;
}

std::string dwtEntryName(const DWTENTRY& entry) {
  // Passes the unit count because a name using all 20 units has no terminator to stop at.
  return DwtNameToUtf8(entry.name, kDwtNameUnits);
}
