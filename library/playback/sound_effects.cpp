// Sound effects: a library-wide table of mono WAV samples played over the music.
//
// The table is shared by all players and unlocked, like the module image FXLoad reads through:
// loads must not overlap. Its handles belong to the mixer of the device that was open at the load.
#include "playback/sound_effects.h"

#include <array>
#include <memory>
#include <mutex>

#include "engine/image.h"
#include "engine/memory.h"
#include "playback/mod_player.h"
#include "playback/voices.h"
#include "playback/wave_file.h"

namespace {

constexpr uint32_t kSlackBytes = 256;  // spare room behind the data
constexpr uint16_t kFlags16Bit = 3;    // 16-bit, signed
constexpr uint8_t kEffectVolume = 255;
constexpr uint8_t kCentre = 128;

std::array<SoundEffect, kEffectEntries> effects{};

bool InUse(uint32_t index) {
  return index > 0 && index < kEffectEntries && effects[index].handle != 0;
}

struct FreeBlock {
  void operator()(void* p) const { MemFree(p); }
};

// Reads the wave file in the image and uploads its frames; the entry on success.
bool LoadWave(cBasePCMDev& device, SoundEffect& entry) {
  WaveSound sound{};
  if (!ReadWaveHeader(sound)) return false;
  uint32_t length = sound.dataBytes;
  std::unique_ptr<uint8_t, FreeBlock> buffer(
      static_cast<uint8_t*>(MemAlloc(size_t{length} + kSlackBytes)));
  if (buffer == nullptr) return false;
  uint16_t flags = 0;
  if (sound.blockAlign == 2) {
    flags = kFlags16Bit;
    length /= 2;
    ReadU16LEArray(reinterpret_cast<uint16_t*>(buffer.get()), length);  // frames in host order
  } else {
    ReadBytes(buffer.get(), length);
  }
  const int16_t handle = device.LoadSample(buffer.get(), length, 0, 0, flags);
  if (handle <= 0) return false;
  entry = SoundEffect{handle, sound.rate, length, flags};
  return true;
}

}  // namespace

SoundEffect EffectEntry(uint32_t index) {
  return index < kEffectEntries ? effects[index] : SoundEffect{};
}

void cPlrMod::FXInit() {
  effects.fill(SoundEffect{});
}

uint32_t cPlrMod::FXLoad(const char* fileName, const void* memory, uint32_t size) {
  uint32_t index = 1;
  while (index < kEffectEntries && effects[index].handle != 0) ++index;
  if (index == kEffectEntries) return 0;
  cBasePCMDev* device = static_cast<ModPlayer*>(this)->State().device;  // every cPlrMod is one
  if (device == nullptr) return 0;

  ImageScope image;  // a file image is released on every path
  if (fileName != nullptr) {
    if (ImageFromFile(fileName) != 0) return 0;
  } else if (memory != nullptr) {
    ImageFromMemory(memory, size);
  } else {
    return 0;
  }
  SoundEffect loaded{};
  if (!LoadWave(*device, loaded)) return 0;
  effects[index] = loaded;
  return index;
}

uint32_t cPlrMod::FXPlay(uint32_t entry, uint32_t) {
  if (!InUse(entry)) return 0;
  const SoundEffect fx = effects[entry];
  auto* player = static_cast<ModPlayer*>(this);
  std::lock_guard<std::mutex> guard(player->Lock());  // the tick works on the same voice table
  PlayState& s = player->MutableState();
  if (s.device == nullptr || s.records == nullptr) return 0;  // no playback set up yet
  CHANREC* r = AllocBackgroundRecord(s);
  if (r == nullptr) return 0;  // every background record holds a voice
  const int v = AllocVoice(s, true);
  if (v < 0) return 0;
  r->state = REC_SOUND_EFFECT;
  r->voice = static_cast<int8_t>(v);
  r->handle = fx.handle;
  s.voiceOwner[v] = r;
  const auto voice = static_cast<uint8_t>(v);
  s.device->StartVoice(voice, fx.handle, 0, fx.length, 0, 0, static_cast<uint16_t>(fx.flags));
  s.device->SetVoiceVolume(voice, kEffectVolume);
  // A released voice is left panned hard left: a mono effect belongs in the middle.
  s.device->SetVoicePan(voice, kCentre);
  s.device->SetVoiceFrequency(voice, fx.rate);
  return 0;
}

void cPlrMod::FXStop(uint32_t, uint32_t) {}

void cPlrMod::FXFree(uint32_t entry) {
  if (!InUse(entry)) return;
  cBasePCMDev* device = static_cast<ModPlayer*>(this)->State().device;
  if (device != nullptr) device->FreeSample(effects[entry].handle);
  effects[entry] = SoundEffect{};
}
