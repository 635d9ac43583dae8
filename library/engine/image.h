// The module image: an in-memory copy of the file being loaded, read by one sequential reader.
//
// Every loader reads its file through these operations. No read ever leaves the image: a read at or
// past the end yields zeros for the missing bytes and makes ReadFailed() report failure until the
// next rewind or image, so loaders' checkpoints catch truncated files. The detection rewinds before
// every loader's Identify and Load, so one loader's probing never fails another's load.
//
// The image is per thread (one load at a time on a thread, as the loaders' shared state requires).
#pragma once

#include <cstdint>

// Makes the image from a whole file. Returns 0, 2 when the file cannot be opened, 1 when memory
// fails.
int ImageFromFile(const char* fileName);
// Makes the image over host memory, which the library never frees.
void ImageFromMemory(const void* memory, uint32_t size);
// Releases a file image (nothing for a memory image) and leaves an empty image behind.
void ImageRelease();

// Releases the image when the scope that made it ends, on every path.
class ImageScope {
 public:
  ImageScope() = default;
  ImageScope(const ImageScope&) = delete;
  ImageScope& operator=(const ImageScope&) = delete;
  ~ImageScope() { ImageRelease(); }
};

// Back to the start, with the read failure cleared.
void ImageRewind();
// mode 0: absolute from the image start; mode 1: relative to the cursor.
void ImageSeek(int64_t offset, int mode);
uint32_t ImageSize();
// Cursor position from the image start (may lie past the end after a seek or a failed read).
int64_t ImageTell();
// Bytes between the cursor and the end (0 when the cursor is outside the image).
uint32_t ImageRemaining();
// The image bytes, for decoders that read packed data straight from the image.
const uint8_t* ImageData();
// Nonzero once any read since the image was made went outside it.
int ReadFailed();

uint8_t ReadU8();
uint16_t ReadU16BE();
uint16_t ReadU16LE();
uint32_t ReadU32BE();
uint32_t ReadU32LE();
// Copies count bytes (zeros for those outside the image); returns count.
uint32_t ReadBytes(void* buffer, uint32_t count);
void ReadU16BEArray(uint16_t* dest, uint32_t count);
void ReadU16LEArray(uint16_t* dest, uint32_t count);
void ReadU32BEArray(uint32_t* dest, uint32_t count);
void ReadU32LEArray(uint32_t* dest, uint32_t count);
