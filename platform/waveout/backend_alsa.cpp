// The ALSA sink: the only code that knows ALSA. Pieces of one period are written without blocking
// for long, so that a reset or close is noticed within about 50 ms.
#include <alsa/asoundlib.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "waveout/backend.h"

namespace waveout {
namespace {

constexpr unsigned kBufferMicros = 100000;  // ALSA's own ring, behind the caller's buffers
constexpr unsigned kPeriodMicros = 25000;
// An upper bound on one wait for ring space; the stop flag is looked at again after each wait.
constexpr int kWaitMillis = 50;

// Just 8 and 16 bits get through the layer's format check, so whatever is not 8 is 16.
// SND_PCM_FORMAT_S16 is the host's byte order.
snd_pcm_format_t PcmFormat(uint16_t bits) {
  return bits == 8 ? SND_PCM_FORMAT_U8 : SND_PCM_FORMAT_S16;
}

Result OpenResult(int err) {
  return err == -EBUSY ? kAllocated : kError;
}

// pcm_ stays null until Open succeeds. The playing methods use it unchecked, so they may run only
// after Open has returned kOk.
class AlsaBackend final : public Backend {
 public:
  explicit AlsaBackend(std::string device) : device_(std::move(device)) {}
  ~AlsaBackend() override {
    if (pcm_ != nullptr) {
      // Drop stops at once and throws queued audio away; nothing is played out before the close.
      snd_pcm_drop(pcm_);
      snd_pcm_close(pcm_);
    }
  }

  Result Open(const Format& format) override {
    // Non-blocking open: a busy device answers at once instead of waiting to become free.
    int err = snd_pcm_open(&pcm_, device_.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
    if (err < 0) {
      pcm_ = nullptr;
      return OpenResult(err);
    }
    frameBytes_ = format.channels * (format.bitsPerSample / 8);
    Result r = Configure(format);
    if (r != kOk) {
      // Null again after the close, so the destructor does not close the handle a second time.
      snd_pcm_close(pcm_);
      pcm_ = nullptr;
    }
    return r;
  }

  // One period per piece: if ALSA grants 1024 frames, 16-bit stereo (4 bytes a frame) gives 4096
  // bytes.
  uint32_t PieceBytes() const override { return static_cast<uint32_t>(period_) * frameBytes_; }

  void Write(const uint8_t* data, uint32_t bytes, const StopFlag& stop) override {
    // Counted in whole frames, as ALSA does; bytes beyond the last whole frame are ignored, so 10
    // bytes of 4-byte frames write 2 frames.
    snd_pcm_uframes_t left = bytes / frameBytes_;
    while (left > 0 && !stop.Raised()) {
      snd_pcm_sframes_t n = snd_pcm_writei(pcm_, data, left);
      // The ring is full: wait for room, then go through the loop condition so that a raised stop
      // ends the write.
      if (n == -EAGAIN) {
        snd_pcm_wait(pcm_, kWaitMillis);
        continue;
      }
      if (n < 0) {
        // Underrun or suspend: recover and go on; anything else loses this piece.
        if (snd_pcm_recover(pcm_, static_cast<int>(n), 1) < 0) return;
        // data and left have not moved, so the same frames are offered again to the recovered
        // stream.
        continue;
      }
      // ALSA may take fewer frames than offered; the rest goes in the next round.
      data += static_cast<size_t>(n) * frameBytes_;
      left -= static_cast<snd_pcm_uframes_t>(n);
    }
  }

  void Pause(bool paused) override {
    if (paused) {
      // Only a running stream can be paused in hardware. One still below its start threshold is
      // dropped instead, even if the device can pause.
      hardPaused_ =
          canPause_ && snd_pcm_state(pcm_) == SND_PCM_STATE_RUNNING && snd_pcm_pause(pcm_, 1) == 0;
      if (!hardPaused_) snd_pcm_drop(pcm_);  // without hardware pause the queued audio is lost
    } else {
      // A dropped stream accepts no writes until it is prepared. Prepare is also the fallback when
      // the hardware refuses to resume.
      if (!hardPaused_ || snd_pcm_pause(pcm_, 0) < 0) snd_pcm_prepare(pcm_);
      hardPaused_ = false;
    }
  }

  void Discard() override {
    snd_pcm_drop(pcm_);
    snd_pcm_prepare(pcm_);
    // The pause ended with the drop, so a later Pause(false) must prepare the stream, not release
    // a hardware pause.
    hardPaused_ = false;
  }

  uint64_t Delay() override {
    snd_pcm_sframes_t d = 0;
    // An error or a negative delay counts as nothing queued; cast to unsigned, a negative value
    // would become huge.
    if (snd_pcm_delay(pcm_, &d) < 0 || d < 0) return 0;
    return static_cast<uint64_t>(d);
  }

 private:
  // Each setter narrows the configuration space in hw, and snd_pcm_hw_params then installs it.
  // Access, sample format, channels and rate must match exactly; the buffer and period times are
  // only wishes.
  Result Configure(const Format& format) {
    snd_pcm_hw_params_t* hw;
    snd_pcm_hw_params_alloca(&hw);
    if (snd_pcm_hw_params_any(pcm_, hw) < 0) return kError;
    if (snd_pcm_hw_params_set_access(pcm_, hw, SND_PCM_ACCESS_RW_INTERLEAVED) < 0 ||
        snd_pcm_hw_params_set_format(pcm_, hw, PcmFormat(format.bitsPerSample)) < 0 ||
        snd_pcm_hw_params_set_channels(pcm_, hw, format.channels) < 0)
      return kBadFormat;
    // Lets ALSA convert the rate where the device goes through a converting plugin, so the exact
    // rate asked for next is refused less often.
    snd_pcm_hw_params_set_rate_resample(pcm_, hw, 1);
    if (snd_pcm_hw_params_set_rate(pcm_, hw, format.samplesPerSec, 0) < 0) return kBadFormat;
    unsigned bufferMicros = kBufferMicros, periodMicros = kPeriodMicros;
    snd_pcm_hw_params_set_buffer_time_near(pcm_, hw, &bufferMicros, nullptr);
    snd_pcm_hw_params_set_period_time_near(pcm_, hw, &periodMicros, nullptr);
    if (snd_pcm_hw_params(pcm_, hw) < 0) return kBadFormat;
    canPause_ = snd_pcm_hw_params_can_pause(hw) != 0;
    snd_pcm_uframes_t buffer = 0;
    // Read back what was really granted, since the "near" calls may have settled on other sizes.
    snd_pcm_hw_params_get_period_size(hw, &period_, nullptr);
    snd_pcm_hw_params_get_buffer_size(hw, &buffer);
    period_ = std::max<snd_pcm_uframes_t>(period_, 1);

    snd_pcm_sw_params_t* sw;
    snd_pcm_sw_params_alloca(&sw);
    if (snd_pcm_sw_params_current(pcm_, sw) == 0) {
      // Start as soon as one period is queued rather than when the ring is full.
      snd_pcm_sw_params_set_start_threshold(pcm_, sw, std::min(period_, buffer));
      // Makes snd_pcm_wait in Write wake up once a whole period is free.
      snd_pcm_sw_params_set_avail_min(pcm_, sw, period_);
      snd_pcm_sw_params(pcm_, sw);
    }
    return snd_pcm_prepare(pcm_) < 0 ? kError : kOk;
  }

  std::string device_;
  snd_pcm_t* pcm_ = nullptr;
  uint32_t frameBytes_ = 1;
  snd_pcm_uframes_t period_ = 1;
  bool canPause_ = false;
  bool hardPaused_ = false;  // paused with snd_pcm_pause, rather than dropped
};

}  // namespace

std::unique_ptr<Backend> MakeAlsaBackend(const std::string& device) {
  return std::make_unique<AlsaBackend>(device);
}

bool AlsaDeviceExists(const std::string& device) {
  snd_pcm_t* pcm = nullptr;
  int err = snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK);
  if (err < 0) return err == -EBUSY;  // busy still exists
  snd_pcm_close(pcm);
  return true;
}

// Name, stereo and all formats are filled in first, so a device that cannot be opened now, for
// example a busy one, still reports these defaults.
void AlsaDeviceCaps(const std::string& device, Caps* caps) {
  std::snprintf(caps->name, sizeof caps->name, "ALSA %s", device.c_str());
  caps->channels = 2;
  caps->formats = kAllFormats;
  snd_pcm_t* pcm = nullptr;
  if (snd_pcm_open(&pcm, device.c_str(), SND_PCM_STREAM_PLAYBACK, SND_PCM_NONBLOCK) < 0) return;
  snd_pcm_hw_params_t* hw;
  snd_pcm_hw_params_alloca(&hw);
  if (snd_pcm_hw_params_any(pcm, hw) == 0) {
    unsigned maxChannels = 0;
    if (snd_pcm_hw_params_get_channels_max(hw, &maxChannels) == 0 && maxChannels < 2)
      caps->channels = 1;
    uint32_t formats = 0;
    // 0x333 is the 8-bit mono and stereo bits of all three rate classes; the rates themselves are
    // not probed.
    if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_U8) == 0) formats |= 0x333;
    if (snd_pcm_hw_params_test_format(pcm, hw, SND_PCM_FORMAT_S16) == 0) formats |= kAnySixteenBit;
    // A mono device with 8-bit support alone ends up with 0x333 & 0x555 = 0x111.
    if (caps->channels < 2) formats &= 0x555;  // mono formats only
    caps->formats = formats;
  }
  snd_pcm_close(pcm);
}

}  // namespace waveout
