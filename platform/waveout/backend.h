// What the layer needs of a sound sink. Open and the destructor run on the opener's thread while no
// other call is running; Write, Pause, Discard and Delay run on the layer's worker thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "waveout/audio_target.h"
#include "waveout/waveout.h"

namespace waveout {

// Raised when the bytes being written are no longer wanted (a reset or a close came).
struct StopFlag {
  const std::atomic<uint64_t>* generation;
  uint64_t seen;
  bool Raised() const { return generation->load(std::memory_order_acquire) != seen; }
};

class Backend {
 public:
  virtual ~Backend() = default;
  virtual Result Open(const Format& format) = 0;
  // Largest piece, in bytes of whole frames, that one Write takes.
  virtual uint32_t PieceBytes() const = 0;
  // True when the layer itself must hold each piece for its playing time.
  virtual bool RealTime() const { return false; }
  virtual void Write(const uint8_t* data, uint32_t bytes, const StopFlag& stop) = 0;
  virtual void Pause(bool /*paused*/) {}
  // Drops whatever was written and not heard yet.
  virtual void Discard() {}
  // Frames written but not heard yet.
  virtual uint64_t Delay() { return 0; }
};

std::unique_ptr<Backend> MakeNullBackend();
std::unique_ptr<Backend> MakeWavBackend(const std::string& path);
std::unique_ptr<Backend> MakeAlsaBackend(const std::string& device);

// ALSA device probes for GetNumDevs and GetDevCaps.
bool AlsaDeviceExists(const std::string& device);
void AlsaDeviceCaps(const std::string& device, Caps* caps);

}  // namespace waveout
