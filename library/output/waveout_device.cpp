/*
 * Drives the wave output with a ring of buffers that the mixer fills. Open allocates the ring and
 * opens the output, Start renders and queues it whole, and from then on each finished buffer leads
 * to a Refill, from the output's callback or from the device's own thread. control_ serialises
 * configuring, opening, closing, starting, stopping, flushing and pausing; handleLock_ guards the
 * output pointer against GetPosition; queueing_ keeps a refill's write from crossing a stop. The
 * atomic stopping is 0 in normal running and counts returned buffers during a halt.
 */
#include "output/waveout_device.h"

#include <algorithm>
#include <chrono>
#include <new>
#include <system_error>

#include "engine/debug.h"
#include "engine/factories.h"
#include "engine/memory.h"
#include "output/device_options.h"

namespace {
const char kName[] = "ZerOroriz32";
const char kDescription[] =
    "VazIvov32 PCM device v0.5\n"
    "Software mixer for 64 voices on the system's wave output\n"
    "(ALSA, a WAV file or a null sink, chosen by QX_AUDIO)";

constexpr auto kStillPlayingRetry = std::chrono::milliseconds(100);
}  // namespace

cBasePCMDev* CreateWaveOutDevice() {
  return new (std::nothrow) WaveOutDevice();
}

// device must come from CreateWaveOutDevice, since the cast is not checked.
void DestroyWaveOutDevice(cBasePCMDev* device) {
  delete static_cast<WaveOutDevice*>(device);
}

WaveOutDevice::WaveOutDevice() {
  name = kName;
  description = kDescription;
  caps = 0x50000000;
}

WaveOutDevice::~WaveOutDevice() {
  std::lock_guard guard(control_);
  CloseLocked();
}

int WaveOutDevice::Detect() {
  uint32_t devices = waveout::GetNumDevs();
  DebugTrace("----------Winawave devices:%u", devices);
  return devices != 0 ? 1 : 0;
}

// A negative stereo, width or callback option keeps the present value. Buffer length and count are
// only stored here; the ring takes them up at the next Open.
void WaveOutDevice::Configure(uint64_t optionWord, const REVERBVALUES* echo) {
  std::lock_guard guard(control_);
  options = static_cast<uint32_t>(optionWord);
  const DeviceOptions o = DecodeOptions(optionWord);
  const MixerOutput before = mixer.Output();
  bool stereo = o.stereo >= 0 ? o.stereo == 1 : before.stereo;
  bool sixteenBit = o.sixteenBit >= 0 ? o.sixteenBit == 1 : before.sixteenBit;
  if (o.functionCallback >= 0) functionCallback = o.functionCallback;
  bufferMs = o.bufferMs;
  bufferCount = o.bufferCount;
  mixer.SetOutput(o.rate, stereo, sixteenBit, o.interpolation, o.quality);
  mixer.SetupEcho(echo);
}

int WaveOutDevice::Open() {
  std::lock_guard guard(control_);
  if (waveOut != nullptr) CloseLocked();
  playing = 0;
  paused = 0;
  const MixerOutput settings = mixer.Output();
  bool stereo = settings.stereo;
  bool sixteenBit = settings.sixteenBit;
  const uint32_t rate = settings.rate;
  bufferBytes = BufferBytes(bufferMs, rate, stereo, sixteenBit);
  ringBuffers = std::min<uint16_t>(bufferCount, kMaxBuffers - 1);
  if (rate == 0) return QX_ERR_BAD_FORMAT;
  if (bufferBytes == 0 || ringBuffers == 0) return QX_ERR_DEVICE_OPEN;  // nothing could ever play

  bufferMemory = static_cast<uint8_t*>(MemAllocArray(ringBuffers, bufferBytes));
  if (bufferMemory == nullptr) return QX_ERR_NO_MEMORY;
  // One block is cut into equal slices: with 4000-byte buffers, buffer 2 starts at byte 8000.
  for (int i = 0; i < ringBuffers; ++i)
    bufferData[i] = bufferMemory + static_cast<size_t>(i) * bufferBytes;

  waveout::Caps devCaps{};
  if (waveout::GetDevCaps(0, &devCaps) == waveout::kOk) {
    ApplyDeviceCaps(devCaps, stereo, sixteenBit);
    // The mixer is told the format again so that it renders what the output is opened with below.
    mixer.SetOutput(rate, stereo, sixteenBit, settings.interpolation, settings.quality);
  }
  const waveout::Format format{static_cast<uint16_t>(stereo ? 2 : 1), rate,
                               static_cast<uint16_t>(sixteenBit ? 16 : 8)};
  if (mixer.Init() == 0) {
    ReleaseBuffers();
    return QX_ERR_MIXER_INIT;
  }

  waveout::Output* output = nullptr;
  waveout::Result result;
  if (functionCallback) {
    result = waveout::Open(&output, 0, format, &WaveOutDevice::OnWaveOut, this);
    DebugTrace("callback FUNC");
  } else {
    try {
      // The thread starts before the output opens, so a reader is there for the first message.
      outputThread_ = std::thread([this] { OutputThread(); });
    } catch (const std::system_error&) {
      ReleaseBuffers();
      return QX_ERR_DEVICE_OPEN;
    }
    result = waveout::Open(&output, 0, format, &messages_);
    if (result != waveout::kOk) {
      messages_.Post({waveout::kMsgClose, nullptr, nullptr});  // the thread has nothing to wait for
      outputThread_.join();
    }
    DebugTrace("callback thread");
  }
  if (result != waveout::kOk) {
    ReleaseBuffers();
    return OpenErrorCode(result);
  }
  // GetPosition must see the pointer and its rate change together.
  std::unique_lock handle(handleLock_);
  waveOut = output;
  positionRate_ = rate;
  return QX_OK;
}

void WaveOutDevice::Close() {
  std::lock_guard guard(control_);
  CloseLocked();
}

void WaveOutDevice::CloseLocked() {
  if (waveOut == nullptr) return;
  // Closing while playing would wait forever: every returned buffer would be queued again.
  if (playing) StopLocked();
  waveout::Output* output;
  {
    // Waits for GetPosition calls in progress; later ones find null and return 0, so none uses the
    // output while it closes.
    std::unique_lock handle(handleLock_);
    output = waveOut;
    waveOut = nullptr;
  }
  while (waveout::Close(output) == waveout::kStillPlaying)
    std::this_thread::sleep_for(kStillPlayingRetry);
  // The thread may touch the buffers until it has read the close message, so their memory is
  // released only after the join.
  if (outputThread_.joinable()) outputThread_.join();
  ReleaseBuffers();
  mixer.ReleaseOnClose();
}

void WaveOutDevice::ReleaseBuffers() {
  MemFree(bufferMemory);
  bufferMemory = nullptr;
  std::fill(std::begin(bufferData), std::end(bufferData), nullptr);
}

void WaveOutDevice::Start() {
  std::lock_guard guard(control_);
  if (waveOut == nullptr || playing) return;
  // Refills take buffers from nextBuffer, so it begins at 0 to match the order in which the ring
  // is queued. stopping must be 0 as well, or returned buffers would be counted instead of
  // refilled.
  nextBuffer = 0;
  stopping.store(0, std::memory_order_release);
  playing = 1;
  mixer.Prepare();
  for (int i = 0; i < ringBuffers; ++i) {
    headers[i] = waveout::Buffer{};
    headers[i].data = bufferData[i];
    headers[i].length = bufferBytes;
    headers[i].flags = waveout::kBeginLoop | waveout::kEndLoop;
    headers[i].loops = 1;
    waveout::PrepareHeader(waveOut, &headers[i]);
    mixer.Render(bufferData[i], 0, bufferBytes);
  }
  QueueRing();
}

// The ring is queued whole before anything plays: a backend that completes a buffer at once would
// otherwise have it refilled and queued ahead of the buffers not written yet.
void WaveOutDevice::QueueRing() {
  waveout::Pause(waveOut);
  for (int i = 0; i < ringBuffers; ++i) waveout::Write(waveOut, &headers[i]);
  if (!paused) waveout::Restart(waveOut);
}

void WaveOutDevice::Stop() {
  std::lock_guard guard(control_);
  StopLocked();
}

void WaveOutDevice::StopLocked() {
  if (waveOut == nullptr || !playing) return;
  HaltOutput();
  // Every buffer has come back by now, so no refill is still using the headers or the mixer.
  for (int i = 0; i < ringBuffers; ++i) waveout::UnprepareHeader(waveOut, &headers[i]);
  playing = 0;
  paused = 0;
  mixer.ReleaseOnStop();
}

// Returns once the whole ring is back. The count starts at 1, as 0 means running, and each
// returned buffer adds one, so with four buffers the wait ends at 5.
void WaveOutDevice::HaltOutput() {
  {
    std::lock_guard queueing(queueing_);  // a refill past its check has queued its buffer by now
    stopping.store(1, std::memory_order_release);
  }
  if (paused) waveout::Restart(waveOut);
  waveout::Reset(waveOut);
  for (;;) {
    uint32_t returned = stopping.load(std::memory_order_acquire);
    if (returned > ringBuffers) break;
    // This sleeps only while the value still equals the one loaded, so a buffer returned in
    // between is not missed.
    stopping.wait(returned, std::memory_order_acquire);
  }
}

void WaveOutDevice::Flush() {
  std::lock_guard guard(control_);
  if (waveOut == nullptr || !playing) return;
  HaltOutput();
  // With all buffers back, no refill is rendering and the ring can be filled anew; the headers
  // stay prepared. stopping is cleared after this but before queueing, since a buffer may return
  // at once.
  for (int i = 0; i < ringBuffers; ++i) mixer.Render(bufferData[i], 0, bufferBytes);
  nextBuffer = 0;
  stopping.store(0, std::memory_order_release);
  QueueRing();  // paused again when it was
}

void WaveOutDevice::Pause(int pause) {
  std::lock_guard guard(control_);
  const int p = pause != 0;
  // A pause asked for while stopped is dropped, not remembered for the next Start.
  if (p == paused || !playing) return;
  paused = p;
  if (p)
    waveout::Pause(waveOut);
  else
    waveout::Restart(waveOut);
}

uint64_t WaveOutDevice::GetPosition() {
  std::shared_lock handle(handleLock_);
  if (waveOut == nullptr || positionRate_ == 0) return 0;
  uint64_t samples = 0;
  waveout::GetPosition(waveOut, &samples);
  // Multiplying first keeps the fraction of a second: 22050 samples at 44100 Hz give 500 ms, where
  // dividing first would give 0.
  return samples * 1000 / positionRate_;
}

// instance is the device pointer that Open passed along. Only finished buffers need work here;
// other messages are ignored.
void WaveOutDevice::OnWaveOut(waveout::Output* output, waveout::Message message, void* instance,
                              waveout::Buffer*) {
  if (message == waveout::kMsgDone)
    static_cast<WaveOutDevice*>(instance)->Refill(output, kCallbackPiece, false);
}

void WaveOutDevice::OutputThread() {
  for (;;) {
    waveout::MessageQueue::Entry entry = messages_.Get();
    if (entry.message == waveout::kMsgDone) Refill(entry.output, kThreadPiece, true);
    if (entry.message == waveout::kMsgClose) return;
  }
}

// Buffers are refilled in queue order, whichever one the notification names.
void WaveOutDevice::Refill(waveout::Output* output, uint32_t piece, bool yield) {
  if (CountStopReturn()) return;
  const uint16_t i = nextBuffer;
  // The last piece may be short: 1000 bytes in pieces of 400 render as 400, 400 and 200.
  for (uint32_t offset = 0; offset < bufferBytes; offset += piece) {
    mixer.Render(bufferData[i], offset, std::min(piece, bufferBytes - offset));
    if (yield) std::this_thread::yield();
  }
  // A stop that began while this buffer was rendering has discarded the buffers queued before it;
  // written now it would reach the output after them, so it is returned to the stop instead.
  std::lock_guard queueing(queueing_);
  if (CountStopReturn()) return;
  waveout::Write(output, &headers[i]);
  // Moves on only after a write; in a ring of four, 3 is followed by 0. A buffer handed to a stop
  // leaves it unchanged, as Start and Flush reset it.
  nextBuffer = static_cast<uint16_t>((i + 1) % ringBuffers);
}

// During Stop and Flush every returned buffer is counted instead of refilled.
bool WaveOutDevice::CountStopReturn() {
  // Only a nonzero count may be raised: a plain increment would turn 0 into 1 and make a running
  // device look halted. A failed exchange reloads s, so a halt that ended meanwhile is seen as 0
  // and the buffer is refilled.
  uint32_t s = stopping.load(std::memory_order_acquire);
  while (s != 0) {
    if (stopping.compare_exchange_weak(s, s + 1, std::memory_order_acq_rel)) {
      stopping.notify_all();
      return true;
    }
  }
  return false;
}

// From here on the calls go to the mixer without taking control_, so they are not held up by that
// lock while a Stop or Close waits for buffers.
int16_t WaveOutDevice::LoadSample(void* data, uint32_t length, uint32_t loopStart, uint32_t loopEnd,
                                  uint16_t flags) {
  return mixer.LoadSample(data, length, loopStart, loopEnd, flags);
}
void WaveOutDevice::FreeSample(int16_t handle) {
  mixer.FreeSample(handle);
}
void* WaveOutDevice::GetSampleData(int16_t handle) {
  return mixer.GetSampleData(handle);
}
void WaveOutDevice::ClearVoice(uint8_t voice) {
  mixer.ClearVoice(voice);
}
void WaveOutDevice::SetVoiceVolume(uint8_t voice, uint8_t volume) {
  mixer.SetVoiceVolume(voice, volume);
}
void WaveOutDevice::SetVoiceFrequency(uint8_t voice, uint32_t hz) {
  mixer.SetVoiceFrequency(voice, hz);
}
void WaveOutDevice::SetVoicePan(uint8_t voice, uint8_t pan) {
  mixer.SetVoicePan(voice, pan);
}

void WaveOutDevice::SetVoiceFilter(uint8_t voice, uint16_t cutoff, uint8_t resonance) {
  mixer.SetVoiceFilter(voice, cutoff, resonance);
}
void WaveOutDevice::StartVoice(uint8_t voice, int16_t sample, uint32_t startPos, uint32_t length,
                               uint32_t loopStart, uint32_t loopEnd, uint16_t flags) {
  mixer.StartVoice(voice, sample, startPos, length, loopStart, loopEnd, flags);
}
int WaveOutDevice::IsVoiceActive(uint8_t voice) {
  return mixer.IsVoiceActive(voice);
}
int WaveOutDevice::AddTickClient(cBasePlayer* client) {
  return mixer.AddTickClient(client);
}
void WaveOutDevice::RemoveTickClient(cBasePlayer* client) {
  mixer.RemoveTickClient(client);
}
void WaveOutDevice::SetSeparation(int32_t value) {
  mixer.SetSeparation(value);
}
void WaveOutDevice::SetBalance(int32_t value) {
  mixer.SetBalance(value);
}
void WaveOutDevice::SetMasterVolume(int32_t value) {
  mixer.SetMasterVolume(value);
}
