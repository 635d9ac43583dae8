// The WAV file sink: every buffer is appended at once, so a song renders as fast as the machine
// allows. The header is brought up to date after every buffer, so the file is valid at any time.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <limits>

#include "wavefile/wave_header.h"
#include "waveout/backend.h"

namespace waveout {
namespace {

using wavefile::kHeaderBytes;
using wavefile::PutU32;

// RIFF sizes are 32-bit; the data chunk stops growing before the RIFF size would wrap.
constexpr uint32_t kMaxData = std::numeric_limits<uint32_t>::max() - kHeaderBytes;

bool WriteAt(int fd, const uint8_t* data, size_t bytes, off_t at) {
  while (bytes > 0) {
    ssize_t n = ::pwrite(fd, data, bytes, at);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    bytes -= static_cast<size_t>(n);
    at += n;
  }
  return true;
}

class WavBackend final : public Backend {
 public:
  explicit WavBackend(std::string path) : path_(std::move(path)) {}
  ~WavBackend() override {
    if (fd_ < 0) return;
    uint32_t pad = 0;
    if (dataBytes_ % 2 != 0 && dataBytes_ < kMaxData) {  // chunks are padded to even sizes
      const uint8_t zero = 0;
      if (WriteAt(fd_, &zero, 1, kHeaderBytes + dataBytes_)) pad = 1;
    }
    FixSizes(pad);
    ::close(fd_);
  }

  Result Open(const Format& format) override {
    fd_ = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd_ < 0) return kError;
    const wavefile::PcmHeaderBytes h =
        wavefile::PcmHeader({format.channels, format.samplesPerSec, format.bitsPerSample}, 0);
    if (!WriteAt(fd_, h.data(), h.size(), 0)) {
      ::close(fd_);
      fd_ = -1;
      return kError;
    }
    return kOk;
  }

  uint32_t PieceBytes() const override { return std::numeric_limits<uint32_t>::max(); }

  void Write(const uint8_t* data, uint32_t bytes, const StopFlag&) override {
    if (bytes > kMaxData - dataBytes_) bytes = kMaxData - dataBytes_;
    if (bytes == 0 || !WriteAt(fd_, data, bytes, kHeaderBytes + dataBytes_)) return;
    dataBytes_ += bytes;
    FixSizes(0);
  }

 private:
  void FixSizes(uint32_t pad) {
    uint8_t v[4];
    PutU32(v, kHeaderBytes - 8 + dataBytes_ + pad);
    WriteAt(fd_, v, 4, wavefile::kRiffSizeAt);
    PutU32(v, dataBytes_);
    WriteAt(fd_, v, 4, wavefile::kDataSizeAt);
  }

  std::string path_;
  int fd_ = -1;
  uint32_t dataBytes_ = 0;
};

}  // namespace

std::unique_ptr<Backend> MakeWavBackend(const std::string& path) {
  return std::make_unique<WavBackend>(path);
}

}  // namespace waveout
