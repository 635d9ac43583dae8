// The wave-output layer: a small waveOut-style interface over ALSA, a WAV file or a null sink.
//
// A caller opens an output with a PCM format, prepares its buffers, writes them in order and is
// told when each one has been played, either through a callback function (called on the layer's own
// thread) or through messages posted to a MessageQueue that a thread of the caller reads. The
// backend is chosen by the QX_AUDIO environment variable, read at every Open:
//   alsa or alsa:DEVICE  real sound through ALSA (DEVICE defaults to "default")
//   wav:PATH             every buffer is appended at once to the RIFF WAVE file PATH
//   null                 buffers are discarded in real time
// Unset or empty means alsa. Any other value makes Open fail with kError.
#pragma once

#include <array>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <mutex>

namespace waveout {

// Results keep the numbers of the waveOut family.
enum Result : uint32_t {
  kOk = 0,
  kError = 1,        // unspecified failure (also: an unknown QX_AUDIO value)
  kBadDeviceId = 2,  // only device 0 exists
  kAllocated = 4,    // the device is in use by another client
  kInvalidHandle = 5,
  kNoMemory = 7,
  kInvalidParam = 11,
  kBadFormat = 32,     // the device refuses the PCM format
  kStillPlaying = 33,  // buffers are still queued
  kUnprepared = 34,    // the buffer was not prepared
};

enum Message : uint32_t {
  kMsgOpen = 0x3BB,
  kMsgClose = 0x3BC,  // the output closed; the last message it sends
  kMsgDone = 0x3BD,   // a buffer has been played and is the caller's again
};

// PCM only: 1 or 2 channels of 8-bit unsigned or 16-bit signed host-order samples.
struct Format {
  uint16_t channels;
  uint32_t samplesPerSec;
  uint16_t bitsPerSample;
};

// Format bits of Caps::formats (rate class x channels x width, as waveOut counts them).
enum FormatBits : uint32_t {
  k1M08 = 0x001,
  k1S08 = 0x002,
  k1M16 = 0x004,
  k1S16 = 0x008,
  k2M08 = 0x010,
  k2S08 = 0x020,
  k2M16 = 0x040,
  k2S16 = 0x080,
  k4M08 = 0x100,
  k4S08 = 0x200,
  k4M16 = 0x400,
  k4S16 = 0x800,
};
constexpr uint32_t kAnySixteenBit = 0xCCC;
constexpr uint32_t kAllFormats = 0xFFF;

struct Caps {
  char name[32];
  uint32_t formats;   // FormatBits
  uint16_t channels;  // 1 or 2
};

enum BufferFlags : uint32_t {
  kDone = 0x01,
  kPrepared = 0x02,
  kBeginLoop = 0x04,
  kEndLoop = 0x08,
  kInQueue = 0x10,
};

// One output buffer, owned by the caller. The layer reads data while the buffer is queued.
struct Buffer {
  uint8_t* data = nullptr;
  uint32_t length = 0;  // bytes, whole frames
  uint32_t flags = 0;   // BufferFlags
  uint32_t loops = 0;
  uintptr_t user = 0;
  uint32_t played = 0;  // the layer's own: bytes passed on so far
};

class Output;

using Callback = void (*)(Output* output, Message message, void* instance, Buffer* buffer);

// Messages of an output opened with a queue. Post never drops a message (it waits while the queue
// is full); Get waits for the next one.
class MessageQueue {
 public:
  struct Entry {
    Message message;
    Output* output;
    Buffer* buffer;
  };
  void Post(const Entry& entry);
  Entry Get();

 private:
  static constexpr size_t kCapacity = 256;
  std::mutex lock_;
  std::condition_variable changed_;
  std::array<Entry, kCapacity> entries_{};
  size_t head_ = 0, count_ = 0;
};

// Number of devices the QX_AUDIO backend offers: 1, or 0 when it is unknown or unusable.
uint32_t GetNumDevs();
Result GetDevCaps(uint32_t device, Caps* caps);

// Open device 0 with format. Notifications go to callback(output, message, instance, buffer) on the
// layer's thread, or to queue. The callback may call Write, never Close.
Result Open(Output** output, uint32_t device, const Format& format, Callback callback,
            void* instance);
Result Open(Output** output, uint32_t device, const Format& format, MessageQueue* queue);
// kStillPlaying while buffers are queued (Reset returns them).
Result Close(Output* output);

Result PrepareHeader(Output* output, Buffer* buffer);
Result UnprepareHeader(Output* output, Buffer* buffer);  // kStillPlaying while queued
Result Write(Output* output, Buffer* buffer);
Result Pause(Output* output);
Result Restart(Output* output);
// Returns every queued buffer (done notifications follow from the layer's thread) and zeroes the
// position. The pause state stays as it is.
Result Reset(Output* output);
// Sample frames played since Open or the last Reset.
Result GetPosition(Output* output, uint64_t* samples);

}  // namespace waveout
