#include <cstring>

#include "engine/memory.h"
#include "engine/text.h"
#include "model/track.h"

namespace {

constexpr uint32_t kGrowBytes = 512;

struct TrackWriter {
  uint8_t* buffer = nullptr;
  uint32_t capacity = 0;
  uint32_t length = 0;    // bytes written, including the header reserved for the next row
  uint32_t current = 0;   // start of the row being written
  uint32_t previous = 0;  // start of the previous row record
  bool failed = false;    // the buffer could not grow for a row header
};

// Initial-exec: inside the shared library every access would otherwise call __tls_get_addr.
thread_local TrackWriter writer __attribute__((tls_model("initial-exec")));

}  // namespace

int TrackWriterInit() {
  TrackWriterFree();
  writer.buffer = static_cast<uint8_t*>(MemAlloc(kGrowBytes));
  if (writer.buffer == nullptr) return 1;
  writer.capacity = kGrowBytes;
  TrackBegin();
  return 0;
}

void TrackWriterFree() {
  MemFree(writer.buffer);
  writer = TrackWriter{};
}

void TrackBegin() {
  writer.failed = false;
  writer.current = 0;
  writer.previous = 0;
  writer.length = 1;
  if (writer.buffer != nullptr) writer.buffer[0] = 0;
}

namespace {

// Grows the buffer by one step; false when memory fails.
[[gnu::noinline, gnu::cold]] bool Grow() {
  auto* grown = static_cast<uint8_t*>(MemAlloc(writer.capacity + kGrowBytes));
  if (grown == nullptr) return false;
  std::memcpy(grown, writer.buffer, writer.length);
  MemFree(writer.buffer);
  writer.buffer = grown;
  writer.capacity += kGrowBytes;
  return true;
}

// Keeps at least 32 free bytes behind the write position: a whole row record always fits, and so
// does the header that closing a row reserves for the next one.
inline bool KeepRoom() {
  return writer.capacity - 32 >= writer.length || Grow();
}

}  // namespace

int TrackPutByte(uint8_t b) {
  if (writer.buffer == nullptr || !KeepRoom()) return 0;
  writer.buffer[writer.length++] = b;
  return 1;
}

void TrackNote(uint8_t note) {
  TrackPutByte(CMD_NOTE);
  TrackPutByte(note);
}

void TrackInstrument(uint8_t instrument) {
  TrackPutByte(CMD_INSTR);
  TrackPutByte(instrument);
}

void TrackEffect(uint8_t fx, uint8_t param) {
  if (fx == 0 && param == 0) return;
  TrackPutByte(static_cast<uint8_t>(fx + 3));
  TrackPutByte(param);
}

void TrackCommand(uint8_t code, uint8_t param) {
  if (code == 0 && param == 0) return;
  TrackPutByte(code);
  TrackPutByte(param);
}

void TrackEndRow() {
  if (writer.buffer == nullptr) return;
  uint8_t* buf = writer.buffer;
  uint32_t n = writer.length - writer.current;
  // A record holds at most 30 command bytes; longer rows (loaders never make them) are cut there.
  if (n > 31) n = 31;
  uint8_t previousHeader = buf[writer.previous];
  if ((previousHeader >> 5) < 7 && n == (previousHeader & 31u) &&
      (n == 1 || BytesEqual(buf + writer.previous + 1, buf + writer.current + 1, n - 1))) {
    buf[writer.previous] = static_cast<uint8_t>(previousHeader + 32);
  } else {
    buf[writer.current] = static_cast<uint8_t>(n);
    writer.previous = writer.current;
    writer.current += n;
  }
  writer.length = writer.current + 1;
  // Empty rows add a header byte each without a single put; a track that cannot grow is lost whole.
  if (!KeepRoom()) writer.failed = true;
}

uint8_t* TrackFinish() {
  if (writer.buffer == nullptr || writer.failed) return nullptr;
  writer.buffer[writer.current] = 0;
  auto* track = static_cast<uint8_t*>(MemAlloc(writer.length));
  if (track == nullptr) return nullptr;
  std::memcpy(track, writer.buffer, writer.length);
  return track;
}
