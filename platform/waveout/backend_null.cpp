// The null sink: nothing is kept; the layer holds every piece for its playing time.
#include <algorithm>

#include "waveout/backend.h"

namespace waveout {
namespace {

class NullBackend final : public Backend {
 public:
  Result Open(const Format& format) override {
    uint32_t frameBytes = format.channels * (format.bitsPerSample / 8);
    // Pieces of about 10 ms keep pause and reset prompt and the position fine-grained.
    piece_ = std::max<uint32_t>(1, format.samplesPerSec / 100) * frameBytes;
    return kOk;
  }
  uint32_t PieceBytes() const override { return piece_; }
  bool RealTime() const override { return true; }
  void Write(const uint8_t*, uint32_t, const StopFlag&) override {}

 private:
  uint32_t piece_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeNullBackend() {
  return std::make_unique<NullBackend>();
}

}  // namespace waveout
