#include "engine/image.h"

#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "engine/debug.h"
#include "engine/memory.h"
#include "qx.h"

namespace {

// Files above this size are not modules; refusing them keeps a stray path from exhausting memory.
constexpr int64_t kMaxImageBytes = int64_t{1} << 30;

struct ImageState {
  const uint8_t* base = nullptr;
  uint32_t size = 0;
  int64_t cursor = 0;
  bool failed = false;
  uint8_t* owned = nullptr;  // the block of a file image
};

// Initial-exec: inside the shared library every read would otherwise call __tls_get_addr.
thread_local ImageState image __attribute__((tls_model("initial-exec")));

// Copies count bytes at the cursor into out, zero-filling what lies outside the image, and
// advances.
void Take(uint8_t* out, uint32_t count) {
  int64_t from = image.cursor;
  image.cursor += count;
  if (from >= 0 && from + count <= image.size) {
    std::memcpy(out, image.base + from, count);
    return;
  }
  image.failed = true;
  for (uint32_t i = 0; i < count; ++i) {
    int64_t at = from + i;
    out[i] = (at >= 0 && at < image.size) ? image.base[at] : 0;
  }
}

}  // namespace

int ImageFromFile(const char* fileName) {
  ImageRelease();
  std::FILE* file = fileName ? std::fopen(fileName, "rb") : nullptr;
  if (file == nullptr) return QX_ERR_FILE_NOT_FOUND;
  struct stat info {};
  // Only regular files are modules (a directory opens fine on Linux but has no bytes to read).
  if (fstat(fileno(file), &info) != 0 || !S_ISREG(info.st_mode)) {
    std::fclose(file);
    return QX_ERR_FILE_NOT_FOUND;
  }
  if (info.st_size > kMaxImageBytes) {
    std::fclose(file);
    return QX_ERR_NO_MEMORY;
  }
  auto size = static_cast<size_t>(info.st_size);
  auto* block = static_cast<uint8_t*>(MemAlloc(size));
  if (block == nullptr) {
    std::fclose(file);
    return QX_ERR_NO_MEMORY;
  }
  size_t got = std::fread(block, 1, size, file);
  std::fclose(file);
  if (got < size) {
    DebugTrace("File read errrrror !!!!!!!!!!!!");
    std::memset(block + got, 0, size - got);
  }
  image = ImageState{block, static_cast<uint32_t>(size), 0, false, block};
  return QX_OK;
}

void ImageFromMemory(const void* memory, uint32_t size) {
  ImageRelease();
  if (memory == nullptr) size = 0;
  image = ImageState{static_cast<const uint8_t*>(memory), size, 0, false, nullptr};
}

void ImageRelease() {
  MemFree(image.owned);
  image = ImageState{};
}

void ImageRewind() {
  image.cursor = 0;
  image.failed = false;  // each loader's identification and load starts afresh
}

void ImageSeek(int64_t offset, int mode) {
  image.cursor = (mode == 0) ? offset : image.cursor + offset;
}

uint32_t ImageSize() {
  return image.size;
}

int64_t ImageTell() {
  return image.cursor;
}

uint32_t ImageRemaining() {
  if (image.cursor < 0 || image.cursor >= image.size) return 0;
  return static_cast<uint32_t>(image.size - image.cursor);
}

const uint8_t* ImageData() {
  return image.base;
}

int ReadFailed() {
  return image.failed ? 1 : 0;
}

uint8_t ReadU8() {
  uint8_t b;
  Take(&b, 1);
  return b;
}

uint16_t ReadU16BE() {
  uint8_t b[2];
  Take(b, 2);
  return static_cast<uint16_t>(b[0] << 8 | b[1]);
}

uint16_t ReadU16LE() {
  uint8_t b[2];
  Take(b, 2);
  return static_cast<uint16_t>(b[1] << 8 | b[0]);
}

uint32_t ReadU32BE() {
  uint32_t high = ReadU16BE();
  return high << 16 | ReadU16BE();
}

uint32_t ReadU32LE() {
  uint32_t low = ReadU16LE();
  return static_cast<uint32_t>(ReadU16LE()) << 16 | low;
}

uint32_t ReadBytes(void* buffer, uint32_t count) {
  Take(static_cast<uint8_t*>(buffer), count);
  return count;
}

namespace {
// Whole arrays inside the image decode in one pass; anything else goes word by word.
template <class Word, Word (*readOne)(), Word (*decode)(const uint8_t*)>
void ReadArray(Word* dest, uint32_t count) {
  int64_t bytes = int64_t{count} * sizeof(Word);
  if (image.cursor >= 0 && image.cursor + bytes <= image.size) {
    const uint8_t* p = image.base + image.cursor;
    for (uint32_t i = 0; i < count; ++i, p += sizeof(Word)) dest[i] = decode(p);
    image.cursor += bytes;
    return;
  }
  for (uint32_t i = 0; i < count; ++i) dest[i] = readOne();
}

uint16_t DecodeU16BE(const uint8_t* p) {
  return static_cast<uint16_t>(p[0] << 8 | p[1]);
}
uint16_t DecodeU16LE(const uint8_t* p) {
  return static_cast<uint16_t>(p[1] << 8 | p[0]);
}
uint32_t DecodeU32BE(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}
uint32_t DecodeU32LE(const uint8_t* p) {
  return uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}
}  // namespace

void ReadU16BEArray(uint16_t* dest, uint32_t count) {
  ReadArray<uint16_t, ReadU16BE, DecodeU16BE>(dest, count);
}

void ReadU16LEArray(uint16_t* dest, uint32_t count) {
  ReadArray<uint16_t, ReadU16LE, DecodeU16LE>(dest, count);
}

void ReadU32BEArray(uint32_t* dest, uint32_t count) {
  ReadArray<uint32_t, ReadU32BE, DecodeU32BE>(dest, count);
}

void ReadU32LEArray(uint32_t* dest, uint32_t count) {
  ReadArray<uint32_t, ReadU32LE, DecodeU32LE>(dest, count);
}
