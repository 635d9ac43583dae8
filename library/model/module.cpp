/*
 * Builds, presets and frees the tables behind one MODDATA block. The counts in the block must be
 * set before the matching allocation, because each function sizes its table from them, and they
 * must still fit the tables when ModuleRelease walks them. ModulePresets has to come first, since
 * it zeroes pointers and counts alike. When an allocation fails, what was already made stays in
 * the block for ModuleRelease to free.
 */
#include <cstring>

#include "engine/memory.h"
#include "model/moddata.h"
#include "qx.h"

int AllocPatternTables(MODDATA& module) {
  size_t cells = size_t{module.numPatterns} * module.numChannels;
  module.patternTracks = MemAllocOf<uint16_t>(cells);
  module.patternRows = MemAllocOf<uint16_t>(module.numPatterns);
  if (module.patternTracks == nullptr || module.patternRows == nullptr) return 0;
  // Tracks beyond the 16-bit range cannot be numbered; the loaders keep numPatterns x numChannels
  // within it, so the cut only ever shows on tables they never read.
  for (size_t i = 0; i < cells; ++i) module.patternTracks[i] = static_cast<uint16_t>(i);
  for (uint16_t p = 0; p < module.numPatterns; ++p) module.patternRows[p] = 64;
  return 1;
}

int AllocTrackTable(MODDATA& module) {
  module.tracks = MemAllocOf<uint8_t*>(module.numTracks);
  if (module.tracks == nullptr) return 0;
  // Null marks an empty track, so a load that stops halfway leaves a table that can be read and
  // released.
  for (uint16_t t = 0; t < module.numTracks; ++t) module.tracks[t] = nullptr;
  return 1;
}

// Copies track numbers, not track data, so later changes to the source's cells are not followed.
// With 4 channels, sharing pattern 2 as pattern 5 copies cells 8..11 to cells 20..23.
void SharePattern(MODDATA& module, uint16_t pattern, uint16_t source) {
  module.patternRows[pattern] = module.patternRows[source];
  const size_t channels = module.numChannels;
  for (size_t c = 0; c < channels; ++c)
    module.patternTracks[pattern * channels + c] = module.patternTracks[source * channels + c];
}

MODINSTR* AllocInstruments(MODDATA& module) {
  auto* instruments = MemAllocOf<MODINSTR>(module.numInstruments);
  module.instruments = instruments;
  if (instruments == nullptr) return nullptr;
  std::memset(instruments, 0, sizeof(MODINSTR) * module.numInstruments);
  for (uint16_t i = 0; i < module.numInstruments; ++i) {
    MODINSTR& ins = instruments[i];
    for (int n = 0; n < kNotes; ++n) {
      ins.noteSample[n] = static_cast<uint8_t>(i);
      ins.noteMap[n] = static_cast<uint8_t>(n);
    }
    ins.globalVol = 128;
  }
  return instruments;
}

MODSAMPLE* AllocSamples(MODDATA& module) {
  auto* samples = MemAllocOf<MODSAMPLE>(module.numSamples);
  module.samples = samples;
  if (samples == nullptr) return nullptr;
  std::memset(samples, 0, sizeof(MODSAMPLE) * module.numSamples);
  for (uint16_t i = 0; i < module.numSamples; ++i) {
    samples[i].defaultPan = 128;
    samples[i].handle = -1;
    samples[i].globalVol = 64;
    samples[i].defaultVol = 64;
  }
  return samples;
}

void ModulePresets(MODDATA& module) {
  // Pointers are overwritten without being freed, so the block must not own anything at this
  // point.
  std::memset(&module, 0, sizeof module);
  for (int c = 0; c < kMaxChannels; ++c) {
    module.chanVol[c] = 64;
    // Bit 1 of c + 1 gives the four-channel cycle: c = 0..3 yields 0, 255, 255, 0.
    module.chanPan[c] = ((c + 1) & 2) ? 255 : 0;
  }
}

void ModuleRelease(MODDATA& module, cBasePCMDev* device) {
  MemFree(module.trackerName);
  MemFree(module.patternTracks);
  MemFree(module.patternRows);
  if (module.tracks != nullptr) {
    // The tracks go before the table that holds their only pointers; names of instruments and
    // samples follow the same order below.
    for (uint16_t t = 0; t < module.numTracks; ++t) MemFree(module.tracks[t]);
    MemFree(module.tracks);
  }
  if (module.instruments != nullptr) {
    for (uint16_t i = 0; i < module.numInstruments; ++i) MemFree(module.instruments[i].name);
    MemFree(module.instruments);
  }
  if (module.samples != nullptr) {
    for (uint16_t s = 0; s < module.numSamples; ++s) {
      MODSAMPLE& smp = module.samples[s];
      // A handle of -1 means the sample was never uploaded. With a null device the uploaded
      // samples stay in the mixer.
      if (smp.handle >= 0 && device != nullptr) device->FreeSample(smp.handle);
      MemFree(smp.name);
    }
    MemFree(module.samples);
  }
  MemFree(module.title);
  MemFree(module.message);
  // Clearing pointers and counts together keeps a second release from walking freed tables.
  std::memset(&module, 0, sizeof module);
}
