// The layer's core: one worker thread per open output passes queued buffers to the backend in order
// and sends the done notifications. Callers' threads only queue, pause and reset under the lock, so
// no caller ever waits for a callback to finish.
#include "waveout/waveout.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <memory>
#include <system_error>
#include <thread>

#include "waveout/backend.h"

namespace waveout {
namespace {

using Clock = std::chrono::steady_clock;

// Late pieces of the real-time sink are caught up to this much; beyond it the clock restarts.
constexpr auto kCatchUp = std::chrono::milliseconds(20);

// A fixed ring of buffer pointers: queuing never allocates.
class BufferRing {
 public:
  static constexpr size_t kCapacity = 64;
  bool empty() const { return count_ == 0; }
  size_t size() const { return count_; }
  Buffer* front() const { return items_[head_]; }
  // Does not check for room: Output::Write keeps both rings together within kCapacity. With head_
  // 63 and count_ 2 the new item lands in slot 65 % 64 = 1.
  void push(Buffer* b) { items_[(head_ + count_++) % kCapacity] = b; }
  // Like front, needs a ring that is not empty; count_ would wrap below zero.
  Buffer* pop() {
    Buffer* b = items_[head_];
    head_ = (head_ + 1) % kCapacity;
    --count_;
    return b;
  }
  bool contains(const Buffer* b) const {
    for (size_t i = 0; i < count_; ++i)
      if (items_[(head_ + i) % kCapacity] == b) return true;
    return false;
  }

 private:
  std::array<Buffer*, kCapacity> items_{};
  size_t head_ = 0, count_ = 0;
};

// Null for an invalid target, which OpenOutput turns into kError.
std::unique_ptr<Backend> MakeBackend(const AudioTarget& target) {
  switch (target.kind) {
    case AudioTarget::kAlsa:
      return MakeAlsaBackend(target.argument);
    case AudioTarget::kWav:
      return MakeWavBackend(target.argument);
    case AudioTarget::kNull:
      return MakeNullBackend();
    case AudioTarget::kInvalid:
      break;
  }
  return nullptr;
}

// Output relies on these ranges: frameBytes_ becomes 1, 2 or 4 and samplesPerSec is at least 1, so
// neither divides by zero.
bool ValidFormat(const Format& f) {
  return (f.channels == 1 || f.channels == 2) && (f.bitsPerSample == 8 || f.bitsPerSample == 16) &&
         f.samplesPerSec >= 1 && f.samplesPerSec <= 384000;
}

}  // namespace

// A buffer goes from Write into queued_, is passed on piece by piece by PlayPiece, moves to
// returned_ and leaves it when Run sends kMsgDone. Reset moves it to returned_ directly. lock_
// guards both rings, the flags and the state of the buffers, and the worker gives it up around
// every backend call and notification. A change of generation_ tells the worker that what it is
// writing is no longer wanted.
class Output {
 public:
  Output(std::unique_ptr<Backend> backend, const Format& format, Callback callback, void* instance,
         MessageQueue* queue)
      : backend_(std::move(backend)),
        format_(format),
        frameBytes_(format.channels * (format.bitsPerSample / 8)),
        callback_(callback),
        instance_(instance),
        queue_(queue) {}

  Result Start() {
    try {
      worker_ = std::thread([this] { Run(); });
    } catch (const std::system_error&) {
      return kNoMemory;
    }
    return kOk;
  }

  Result Close() {
    {
      std::lock_guard lock(lock_);
      // A callback runs on the worker, and a thread cannot join itself.
      if (std::this_thread::get_id() == worker_.get_id()) return kError;
      // Buffers in returned_ do not hold up the close: Run sends their notifications before it
      // looks at closing_.
      if (!queued_.empty()) return kStillPlaying;
      closing_ = true;
      generation_.fetch_add(1, std::memory_order_acq_rel);
      wake_.notify_all();
    }
    // Joined without the lock, because the worker needs it to reach its end.
    worker_.join();
    return kOk;
  }

  Result Write(Buffer* b) {
    std::lock_guard lock(lock_);
    if (!(b->flags & kPrepared)) return kUnprepared;
    // A played buffer has lost kInQueue but may still await its notification, hence the search in
    // returned_.
    if ((b->flags & kInQueue) || returned_.contains(b)) return kStillPlaying;
    // Both rings count, since each queued buffer later moves to returned_ and must find room
    // there: 40 queued and 24 returned refuse the next one.
    if (queued_.size() + returned_.size() >= BufferRing::kCapacity) return kNoMemory;
    // A buffer coming back with kDone | kPrepared (0x03) becomes kPrepared | kInQueue (0x12).
    b->flags = (b->flags & ~kDone) | kInQueue;
    b->played = 0;
    queued_.push(b);
    wake_.notify_all();
    return kOk;
  }

  Result Unprepare(Buffer* b) {
    std::lock_guard lock(lock_);
    if ((b->flags & kInQueue) || returned_.contains(b)) return kStillPlaying;
    b->flags &= ~kPrepared;
    return kOk;
  }

  Result Prepare(Buffer* b) {
    std::lock_guard lock(lock_);
    // Null data is accepted only with length 0; such a buffer plays nothing but is still notified.
    if (b->data == nullptr && b->length != 0) return kInvalidParam;
    b->flags = (b->flags & ~(kDone | kInQueue)) | kPrepared;
    return kOk;
  }

  // Only records the wish. The worker, woken from an idle or a real-time wait, passes it to the
  // backend.
  void SetPaused(bool paused) {
    std::lock_guard lock(lock_);
    paused_ = paused;
    wake_.notify_all();
  }

  void Reset() {
    std::unique_lock lock(lock_);
    // Raised before anything else, so that a backend write in progress can stop early and
    // PlayPiece leaves the returned buffer and the zeroed counters alone.
    generation_.fetch_add(1, std::memory_order_acq_rel);
    while (!queued_.empty()) {
      Buffer* b = queued_.pop();
      b->flags = (b->flags & ~kInQueue) | kDone;
      returned_.push(b);
    }
    position_.store(0, std::memory_order_relaxed);
    delay_.store(0, std::memory_order_relaxed);
    wake_.notify_all();
    // The caller may refill a returned buffer at once: the worker must be done reading it.
    if (std::this_thread::get_id() != worker_.get_id()) idle_.wait(lock, [&] { return !writing_; });
  }

  // Frames passed on less those still unheard: 4410 with a delay of 1102 gives 3308. The two
  // values are read separately and without the lock, so min keeps a mismatched pair from wrapping
  // below zero.
  uint64_t Position() const {
    uint64_t played = position_.load(std::memory_order_relaxed);
    return played - std::min(played, delay_.load(std::memory_order_relaxed));
  }

 private:
  // Called without lock_: the callback may call Write, which takes it, and Post may block on a
  // full queue without holding up callers of this output.
  void Notify(Message message, Buffer* buffer) {
    if (callback_ != nullptr)
      callback_(this, message, instance_, buffer);
    else
      queue_->Post({message, this, buffer});
  }

  // The order of the checks matters: notifications first, then close, reset, pause and at last
  // playing. After each step that released the lock the loop starts over, because any of the state
  // may have changed meanwhile.
  void Run() {
    Notify(kMsgOpen, nullptr);
    std::unique_lock lock(lock_);
    // A reset that came during kMsgOpen needs no Discard, as nothing has been written to the
    // backend yet.
    uint64_t seen = generation_.load(std::memory_order_relaxed);
    bool backendPaused = false;
    Clock::time_point due{};
    for (;;) {
      if (!returned_.empty()) {
        // Taken out before the notification; otherwise a callback that writes the same buffer
        // again would get kStillPlaying.
        Buffer* b = returned_.pop();
        lock.unlock();
        Notify(kMsgDone, b);
        lock.lock();
        continue;
      }
      if (closing_) break;
      uint64_t generation = generation_.load(std::memory_order_relaxed);
      if (generation != seen) {
        seen = generation;
        lock.unlock();
        backend_->Discard();
        lock.lock();
        continue;
      }
      // backendPaused is what the backend was last told. A pause and restart that both happen
      // before the worker gets here cancel out.
      if (paused_ != backendPaused) {
        backendPaused = paused_;
        lock.unlock();
        backend_->Pause(backendPaused);
        lock.lock();
        continue;
      }
      if (paused_ || queued_.empty()) {
        // Needs no predicate: a wakeup without cause just runs through the checks again.
        wake_.wait(lock);
        continue;
      }
      PlayPiece(lock, seen, due);
    }
    lock.unlock();
    // Close is still waiting in join, so the output exists until this notification has been
    // delivered.
    Notify(kMsgClose, nullptr);
  }

  // Passes the next piece of the first queued buffer on; called and returning with the lock held.
  void PlayPiece(std::unique_lock<std::mutex>& lock, uint64_t seen, Clock::time_point& due) {
    // The buffer stays at the front until all of it is passed on, which keeps Close at
    // kStillPlaying.
    Buffer* b = queued_.front();
    uint32_t piece = std::min(b->length - b->played, backend_->PieceBytes());
    // With 4-byte frames and 10 bytes left, this passes on 8; the next round gets 0 here and takes
    // the last 2 as they are.
    piece -= piece % frameBytes_;
    if (piece == 0) piece = b->length - b->played;  // a ragged tail or an empty buffer
    const uint8_t* data = b->data + b->played;
    // Set before the lock is released, so a Reset from another thread sees that the data is still
    // being read.
    writing_ = true;
    lock.unlock();
    backend_->Write(data, piece, StopFlag{&generation_, seen});
    uint64_t delay = backend_->Delay();
    lock.lock();
    writing_ = false;
    idle_.notify_all();
    // The buffer may already be the caller's again, so neither it nor the counters may be touched.
    if (generation_.load(std::memory_order_relaxed) != seen) return;  // reset meanwhile
    uint32_t frames = piece / frameBytes_;
    if (backend_->RealTime()) {
      Clock::time_point now = Clock::now();
      // due is when the previous piece ended. A worker 5 ms late keeps it and waits 5 ms less, so
      // the average rate holds; after a long idle time, or at the first piece, the clock starts
      // from now.
      if (due < now - kCatchUp) due = now;
      // 441 frames at 44100 per second add 441 * 1000000 / 44100 = 10000 microseconds.
      due += std::chrono::microseconds(uint64_t{frames} * 1000000 / format_.samplesPerSec);
      // The wait releases the lock, so callers can queue, pause or reset meanwhile. A newly queued
      // buffer wakes it too, but the predicate sends it back to waiting.
      bool interrupted = wake_.wait_until(lock, due, [&] {
        return paused_ || closing_ || generation_.load(std::memory_order_relaxed) != seen;
      });
      if (interrupted) {
        due = Clock::time_point{};
        return;  // the piece is played again after a pause; a reset dropped it
      }
    }
    b->played += piece;
    position_.fetch_add(frames, std::memory_order_relaxed);
    delay_.store(delay, std::memory_order_relaxed);
    if (b->played >= b->length) {
      queued_.pop();
      b->flags = (b->flags & ~kInQueue) | kDone;
      // Run sends the notification on its next turn, without the lock.
      returned_.push(b);
    }
  }

  std::unique_ptr<Backend> backend_;
  const Format format_;
  const uint32_t frameBytes_;
  const Callback callback_;
  void* const instance_;
  MessageQueue* const queue_;

  std::mutex lock_;
  std::condition_variable wake_;  // the worker waits for work
  std::condition_variable idle_;  // Reset waits for the worker to leave the backend's Write
  BufferRing queued_;             // written, not played yet
  BufferRing returned_;           // played or reset, notification not sent yet
  bool paused_ = false;
  bool closing_ = false;
  bool writing_ = false;
  std::atomic<uint64_t> generation_{0};  // counts resets and the close
  std::atomic<uint64_t> position_{0};    // frames passed on since open or reset
  std::atomic<uint64_t> delay_{0};       // frames passed on but not heard yet
  // Must be joined before the output is destroyed; Output::Close does so, and the free function
  // Close deletes only after that succeeded.
  std::thread worker_;
};

namespace {

// The backend is opened on the caller's thread before the worker exists. A failure on the way
// frees what was built and leaves *out null.
Result OpenOutput(Output** out, uint32_t device, const Format& format, Callback callback,
                  void* instance, MessageQueue* queue) {
  if (out == nullptr) return kInvalidParam;
  *out = nullptr;
  if (device != 0) return kBadDeviceId;
  if (!ValidFormat(format)) return kBadFormat;
  std::unique_ptr<Backend> backend = MakeBackend(CurrentAudioTarget());
  if (backend == nullptr) return kError;
  Result r = backend->Open(format);
  if (r != kOk) return r;
  auto output = std::make_unique<Output>(std::move(backend), format, callback, instance, queue);
  // From here the worker runs and may send kMsgOpen before *out is set; the notification carries
  // the output itself.
  r = output->Start();
  if (r != kOk) return r;
  *out = output.release();
  return kOk;
}

}  // namespace

uint32_t GetNumDevs() {
  AudioTarget target = CurrentAudioTarget();
  switch (target.kind) {
    case AudioTarget::kAlsa:
      return AlsaDeviceExists(target.argument) ? 1 : 0;
    case AudioTarget::kWav:
    case AudioTarget::kNull:
      return 1;
    case AudioTarget::kInvalid:
      break;
  }
  return 0;
}

Result GetDevCaps(uint32_t device, Caps* caps) {
  if (caps == nullptr) return kInvalidParam;
  *caps = Caps{};
  // caps is already zeroed here, so a wrong device number leaves no old values behind.
  if (device != 0) return kBadDeviceId;
  AudioTarget target = CurrentAudioTarget();
  switch (target.kind) {
    case AudioTarget::kAlsa:
      AlsaDeviceCaps(target.argument, caps);
      return kOk;
    case AudioTarget::kWav:
      std::snprintf(caps->name, sizeof caps->name, "WAV file");
      break;
    case AudioTarget::kNull:
      std::snprintf(caps->name, sizeof caps->name, "Null output");
      break;
    case AudioTarget::kInvalid:
      return kBadDeviceId;
  }
  caps->channels = 2;
  caps->formats = kAllFormats;
  return kOk;
}

Result Open(Output** output, uint32_t device, const Format& format, Callback callback,
            void* instance) {
  // Notify chooses the route by whether callback_ is null, so a null callback would end up at a
  // null queue.
  if (callback == nullptr) return kInvalidParam;
  return OpenOutput(output, device, format, callback, instance, nullptr);
}

Result Open(Output** output, uint32_t device, const Format& format, MessageQueue* queue) {
  if (queue == nullptr) return kInvalidParam;
  return OpenOutput(output, device, format, nullptr, nullptr, queue);
}

Result Close(Output* output) {
  if (output == nullptr) return kInvalidHandle;
  Result r = output->Close();
  // After any other result the output lives on and the handle stays valid.
  if (r == kOk) delete output;
  return r;
}

Result PrepareHeader(Output* output, Buffer* buffer) {
  if (output == nullptr) return kInvalidHandle;
  if (buffer == nullptr) return kInvalidParam;
  return output->Prepare(buffer);
}

Result UnprepareHeader(Output* output, Buffer* buffer) {
  if (output == nullptr) return kInvalidHandle;
  if (buffer == nullptr) return kInvalidParam;
  return output->Unprepare(buffer);
}

Result Write(Output* output, Buffer* buffer) {
  if (output == nullptr) return kInvalidHandle;
  if (buffer == nullptr) return kInvalidParam;
  return output->Write(buffer);
}

Result Pause(Output* output) {
  if (output == nullptr) return kInvalidHandle;
  // Returns before the backend has paused; the worker does that on its next turn.
  output->SetPaused(true);
  return kOk;
}

Result Restart(Output* output) {
  if (output == nullptr) return kInvalidHandle;
  output->SetPaused(false);
  return kOk;
}

Result Reset(Output* output) {
  if (output == nullptr) return kInvalidHandle;
  output->Reset();
  return kOk;
}

Result GetPosition(Output* output, uint64_t* samples) {
  if (output == nullptr) return kInvalidHandle;
  if (samples == nullptr) return kInvalidParam;
  *samples = output->Position();
  return kOk;
}

}  // namespace waveout
