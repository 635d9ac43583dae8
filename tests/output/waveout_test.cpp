// The wave-output layer on its own: backend choice, buffer life cycle, notifications, pause, reset
// and position.
#include "waveout/waveout.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "support/corpus.h"
#include "waveout/audio_target.h"

namespace {

using namespace std::chrono_literals;
using namespace waveout;

// A null value stands for an unset variable. The argument is compared for accepted targets only.
struct TargetCase {
  const char* value;
  AudioTarget::Kind kind;
  const char* argument;
};

class Targets : public ::testing::TestWithParam<TargetCase> {};

TEST_P(Targets, QxAudioNamesTheBackend) {
  const TargetCase& c = GetParam();
  AudioTarget t = ParseAudioTarget(c.value);
  EXPECT_EQ(t.kind, c.kind) << (c.value ? c.value : "(unset)");
  if (c.kind != AudioTarget::kInvalid) {
    EXPECT_EQ(t.argument, c.argument);
  }
}

// Unset and empty both lead to ALSA's "default". Only the first colon separates backend and
// argument, so "hw:1,0" keeps its own colon. A wave target without a path is refused, and names
// are case-sensitive.
INSTANTIATE_TEST_SUITE_P(Table, Targets,
                         ::testing::Values(TargetCase{nullptr, AudioTarget::kAlsa, "default"},
                                           TargetCase{"", AudioTarget::kAlsa, "default"},
                                           TargetCase{"alsa", AudioTarget::kAlsa, "default"},
                                           TargetCase{"alsa:hw:1,0", AudioTarget::kAlsa, "hw:1,0"},
                                           TargetCase{"wav:/tmp/a b.wav", AudioTarget::kWav,
                                                      "/tmp/a b.wav"},
                                           TargetCase{"null", AudioTarget::kNull, ""},
                                           TargetCase{"wav:", AudioTarget::kInvalid, ""},
                                           TargetCase{"Null", AudioTarget::kInvalid, ""},
                                           TargetCase{"pulse", AudioTarget::kInvalid, ""}));

// Collects what an output tells its callback.
struct Listener {
  // The instance is the pointer given to Open. Messages can arrive on another thread than the
  // test's, so the vectors change under the lock, and waiters are woken after all of them are
  // updated.
  static void OnMessage(Output*, Message message, void* instance, Buffer* buffer) {
    auto* self = static_cast<Listener*>(instance);
    std::lock_guard lock(self->lock);
    self->messages.push_back(message);
    if (message == kMsgDone) self->done.push_back(buffer);
    self->threads.push_back(std::this_thread::get_id());
    self->changed.notify_all();
  }
  // The count is a total since the listener was created, not a number of new buffers: a test that
  // already saw one waits for 2. The predicate is tested first, so buffers returned earlier are
  // not missed, and false means the limit ran out.
  bool WaitDone(size_t count, std::chrono::milliseconds limit = 5000ms) {
    std::unique_lock l(lock);
    return changed.wait_for(l, limit, [&] { return done.size() >= count; });
  }
  size_t Done() {
    std::lock_guard l(lock);
    return done.size();
  }

  std::mutex lock;
  std::condition_variable changed;
  std::vector<Message> messages;
  std::vector<Buffer*> done;
  std::vector<std::thread::id> threads;
};

class Layer : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a backend chosen by one test would otherwise
  // carry over to the next.
  void TearDown() override { setenv("QX_AUDIO", "null", 1); }
  // The variable is set before Open because it selects the backend. A failure here does not stop
  // the test, so callers check the result for null before they use it.
  Output* OpenOn(const std::string& audio, Format format = {2, 44100, 16}) {
    setenv("QX_AUDIO", audio.c_str(), 1);
    Output* out = nullptr;
    EXPECT_EQ(Open(&out, 0, format, &Listener::OnMessage, &listener), kOk) << audio;
    return out;
  }
  // The buffer borrows the vector's memory, so the vector must neither be resized nor destroyed
  // while the buffer is in use.
  Buffer Prepared(Output* out, std::vector<uint8_t>& bytes) {
    Buffer b;
    b.data = bytes.data();
    b.length = static_cast<uint32_t>(bytes.size());
    EXPECT_EQ(PrepareHeader(out, &b), kOk);
    return b;
  }

  // Open receives this object's address, so it has to outlive the output. Each test gets a fresh
  // fixture, and with it empty lists.
  Listener listener;
};

TEST_F(Layer, WavBackendAppendsEveryBufferToAValidFile) {
  const std::string path = TempPath("layer.wav");
  Output* out = OpenOn("wav:" + path, {1, 22050, 8});
  ASSERT_NE(out, nullptr);
  // At one channel and 8 bits a frame is one byte, so 100 + 50 bytes give both the position of 150
  // frames and 150 bytes of file data.
  std::vector<uint8_t> a(100, 0x11), b(50, 0x22);
  Buffer ba = Prepared(out, a), bb = Prepared(out, b);
  ASSERT_EQ(Write(out, &ba), kOk);
  ASSERT_EQ(Write(out, &bb), kOk);
  ASSERT_TRUE(listener.WaitDone(2));
  EXPECT_EQ(listener.done, (std::vector<Buffer*>{&ba, &bb}));
  EXPECT_TRUE(ba.flags & kDone);
  EXPECT_FALSE(ba.flags & kInQueue);
  // Notifications come from a thread of the layer, not from inside the calls the test makes.
  for (std::thread::id id : listener.threads) EXPECT_NE(id, std::this_thread::get_id());
  uint64_t position = 0;
  GetPosition(out, &position);
  EXPECT_EQ(position, 150u);
  EXPECT_EQ(UnprepareHeader(out, &ba), kOk);
  EXPECT_EQ(UnprepareHeader(out, &bb), kOk);
  // The close message and the file are examined right after this call, so Close has to deliver the
  // one and complete the other before it returns.
  EXPECT_EQ(Close(out), kOk);
  EXPECT_EQ(listener.messages.front(), kMsgOpen);
  EXPECT_EQ(listener.messages.back(), kMsgClose);

  std::vector<unsigned char> file = ReadWholeFile(path);
  ASSERT_EQ(file.size(), 44u + 150);
  EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
  // The RIFF size leaves out the first 8 bytes of the file: 44 + 150 - 8 = 186. It is stored low
  // byte first, like the rate below.
  EXPECT_EQ(file[4] | file[5] << 8, 36 + 150);
  EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
  EXPECT_EQ(file[22], 1);                      // channels
  EXPECT_EQ(file[24] | file[25] << 8, 22050);  // rate
  EXPECT_EQ(file[32], 1);                      // block align
  EXPECT_EQ(file[34], 8);                      // bits
  EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
  // The size field has four bytes, but 150 fits in the lowest one.
  EXPECT_EQ(file[40], 150);
  EXPECT_EQ(file[44], 0x11);
  EXPECT_EQ(file[44 + 100], 0x22);
}

TEST_F(Layer, BufferRulesFollowTheWaveOutFamily) {
  Output* out = OpenOn("null");
  ASSERT_NE(out, nullptr);
  // A frame takes 4 bytes, so these 17640 bytes are 4410 frames. The refusals below depend on the
  // buffer still being queued when they are tested.
  std::vector<uint8_t> bytes(44100 * 4 / 10);  // 100 ms
  Buffer unprepared;
  unprepared.data = bytes.data();
  unprepared.length = static_cast<uint32_t>(bytes.size());
  EXPECT_EQ(Write(out, &unprepared), kUnprepared);
  Buffer b = Prepared(out, bytes);
  ASSERT_EQ(Write(out, &b), kOk);
  // While the buffer is queued, writing it again, unpreparing it and closing the output are all
  // refused, and the output stays usable for the reset that follows.
  EXPECT_EQ(Write(out, &b), kStillPlaying);
  EXPECT_EQ(UnprepareHeader(out, &b), kStillPlaying);
  EXPECT_EQ(Close(out), kStillPlaying);
  EXPECT_EQ(Reset(out), kOk);  // returns the buffer at once
  ASSERT_TRUE(listener.WaitDone(1));
  // The odd start value shows that GetPosition really writes the 0 which Reset leaves behind.
  uint64_t position = 99;
  GetPosition(out, &position);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(UnprepareHeader(out, &b), kOk);
  EXPECT_EQ(Close(out), kOk);
}

TEST_F(Layer, NullBackendTakesRealTimeAndPauseHoldsIt) {
  Output* out = OpenOn("null", {2, 44100, 16});
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> bytes(4410 * 4);  // 100 ms
  Buffer b = Prepared(out, bytes);
  auto start = std::chrono::steady_clock::now();
  ASSERT_EQ(Write(out, &b), kOk);
  ASSERT_TRUE(listener.WaitDone(1));
  // The buffer lasts 100 ms, and 10 ms of slack allows for timer granularity.
  EXPECT_GE(std::chrono::steady_clock::now() - start, 90ms);
  uint64_t position = 0;
  GetPosition(out, &position);
  EXPECT_EQ(position, 4410u);

  // The pause comes before the write, and the sleep is longer than the buffer. Without the hold,
  // the buffer would be back and the position would have moved by the time they are checked.
  ASSERT_EQ(Pause(out), kOk);
  // A returned buffer stays prepared and can be written again as it is.
  ASSERT_EQ(Write(out, &b), kOk);
  std::this_thread::sleep_for(150ms);
  EXPECT_EQ(listener.Done(), 1u);
  GetPosition(out, &position);
  EXPECT_EQ(position, 4410u);
  ASSERT_EQ(Restart(out), kOk);
  ASSERT_TRUE(listener.WaitDone(2));
  GetPosition(out, &position);
  // The position adds up over buffers and across the pause: 4410 + 4410.
  EXPECT_EQ(position, 8820u);
  EXPECT_EQ(Close(out), kOk);
}

TEST_F(Layer, QueueModePostsOpenDoneAndClose) {
  setenv("QX_AUDIO", ("wav:" + TempPath("layer_queue.wav")).c_str(), 1);
  MessageQueue queue;
  Output* out = nullptr;
  ASSERT_EQ(Open(&out, 0, {2, 44100, 16}, &queue), kOk);
  std::vector<uint8_t> bytes(400);
  Buffer b = Prepared(out, bytes);
  ASSERT_EQ(Write(out, &b), kOk);
  // Entries come out in the order they were posted, so the open message is still first although a
  // buffer was written meanwhile. Nothing else waits for the buffer, so the next Get has to block
  // until it is done.
  MessageQueue::Entry e = queue.Get();
  EXPECT_EQ(e.message, kMsgOpen);
  EXPECT_EQ(e.output, out);
  e = queue.Get();
  EXPECT_EQ(e.message, kMsgDone);
  EXPECT_EQ(e.buffer, &b);
  EXPECT_EQ(Close(out), kOk);
  EXPECT_EQ(queue.Get().message, kMsgClose);
}

TEST_F(Layer, AlsaNullPcmPlaysBuffers) {
  Output* out = OpenOn("alsa:null");
  ASSERT_NE(out, nullptr);
  std::vector<uint8_t> a(8820), b(8820);
  Buffer ba = Prepared(out, a), bb = Prepared(out, b);
  ASSERT_EQ(Write(out, &ba), kOk);
  ASSERT_EQ(Write(out, &bb), kOk);
  // A timeout here does not end the test, so the output is still closed. Reset comes before Close
  // because Close refuses while buffers are queued.
  EXPECT_TRUE(listener.WaitDone(2));
  ASSERT_EQ(Reset(out), kOk);
  EXPECT_EQ(Close(out), kOk);
}

TEST_F(Layer, OpenRefusesWhatItCannotPlay) {
  // A non-null start value makes it visible that a failed Open clears the handle.
  Output* out = reinterpret_cast<Output*>(1);
  setenv("QX_AUDIO", "bogus", 1);
  EXPECT_EQ(Open(&out, 0, {2, 44100, 16}, &Listener::OnMessage, &listener), kError);
  EXPECT_EQ(out, nullptr);
  EXPECT_EQ(GetNumDevs(), 0u);
  Caps caps{};
  EXPECT_EQ(GetDevCaps(0, &caps), kBadDeviceId);

  setenv("QX_AUDIO", "null", 1);
  // The device count follows the variable at the time of the call, so a change takes effect
  // without any restart.
  EXPECT_EQ(GetNumDevs(), 1u);
  EXPECT_EQ(GetDevCaps(0, &caps), kOk);
  EXPECT_EQ(caps.channels, 2);
  // Masking and comparing with the full mask demands every bit of it, not just one.
  EXPECT_EQ(caps.formats & kAnySixteenBit, kAnySixteenBit);
  EXPECT_EQ(Open(&out, 1, {2, 44100, 16}, &Listener::OnMessage, &listener), kBadDeviceId);
  // Each of these three formats has one bad field: the channel count, the rate, then the sample
  // width.
  EXPECT_EQ(Open(&out, 0, {3, 44100, 16}, &Listener::OnMessage, &listener), kBadFormat);
  EXPECT_EQ(Open(&out, 0, {2, 0, 16}, &Listener::OnMessage, &listener), kBadFormat);
  EXPECT_EQ(Open(&out, 0, {2, 44100, 24}, &Listener::OnMessage, &listener), kBadFormat);
  EXPECT_EQ(Close(nullptr), kInvalidHandle);

  setenv("QX_AUDIO", "alsa:null", 1);
  EXPECT_EQ(GetNumDevs(), 1u);
  // For ALSA the count depends on whether the named PCM can be found, not just on the backend's
  // name being valid.
  setenv("QX_AUDIO", "alsa:no-such-pcm", 1);
  EXPECT_EQ(GetNumDevs(), 0u);
}

}  // namespace
