/*
 * Hands messages from posting threads to reading threads, oldest first, through a fixed ring
 * guarded by one lock.
 */
#include "waveout/waveout.h"

namespace waveout {

void MessageQueue::Post(const Entry& entry) {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return count_ < kCapacity; });
  entries_[(head_ + count_) % kCapacity] = entry;
  ++count_;
  // Posters and readers wait on the same variable, so waking just one thread could pick the wrong
  // side.
  changed_.notify_all();
}

MessageQueue::Entry MessageQueue::Get() {
  std::unique_lock lock(lock_);
  changed_.wait(lock, [&] { return count_ > 0; });
  Entry entry = entries_[head_];
  head_ = (head_ + 1) % kCapacity;
  --count_;
  changed_.notify_all();
  return entry;
}

}  // namespace waveout
