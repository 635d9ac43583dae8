// The interface every format loader implements, and what the loaders share.
//
// A load is the strict sequence Identify (on several loaders, in detection order) -> Prepare ->
// Load -> Release -> ReadSampleData per sample. Work buffers exist only between Prepare and
// Release.
#pragma once

#include <cstdint>

#include "engine/image.h"
#include "engine/memory.h"
#include "engine/text.h"
#include "model/moddata.h"
#include "model/track.h"
#include "qx.h"

// Identify's answer.
enum class Identity {
  kMine,     // the image is of this loader's format
  kNotMine,  // it is not: the next loader of the table is asked
};
inline constexpr Identity MineIf(bool matches) {
  return matches ? Identity::kMine : Identity::kNotMine;
}

// What ReadSampleData did with a sample.
enum class SampleRead {
  kFilled,   // the hook filled the buffer
  kGeneric,  // the hook leaves the sample to the generic read of raw frames at fileOffset
  kFailed,   // the data cannot be read: the load fails with QX_ERR_SAMPLE_LOAD
};

class ModLoader {
 public:
  explicit ModLoader(MODDATA* module) : module(module) {}
  virtual ~ModLoader() = default;
  ModLoader(const ModLoader&) = delete;
  ModLoader& operator=(const ModLoader&) = delete;

  // QX_OK, or QX_ERR_NO_MEMORY when a work buffer cannot be allocated.
  virtual int Prepare() = 0;
  // Whether the image (cursor at its start) is of this format. Changes nothing in the module.
  virtual Identity Identify() = 0;
  // Fills the module from the image (cursor at its start); QX_OK or the code of the first failure.
  virtual int Load() = 0;
  // Frees the work buffers; safe after a failed or partial Prepare.
  virtual void Release() = 0;
  // Fills buffer with length frames of the sample, or leaves the sample to the generic read.
  // buffer holds length + 64 frames of the sample's width.
  virtual SampleRead ReadSampleData(void* buffer, uint16_t flags, uint32_t length,
                                    uint32_t fileOffset) {
    (void)buffer, (void)flags, (void)length, (void)fileOffset;
    return SampleRead::kGeneric;
  }
  // Constant texts of at most 21 characters for MODINFO.
  virtual void GetFormatName(char* out) = 0;
  virtual void GetLoaderVersion(char* out) = 0;

 protected:
  // The model's allocation operations on this loader's module.
  int AllocPatternTables() { return ::AllocPatternTables(*module); }
  int AllocTrackTable() { return ::AllocTrackTable(*module); }
  MODINSTR* AllocInstruments() { return ::AllocInstruments(*module); }
  MODSAMPLE* AllocSamples() { return ::AllocSamples(*module); }
  bool ReadSongMessage(uint32_t count, int kind) { return ::ReadSongMessage(*module, count, kind); }
  // trackerName is always a heap copy owned by the module.
  bool SetTrackerName(const char* text);
  // Takes the file's order list (`entries` bytes, at most kMaxOrders) up to its first `endMark`;
  // the song also ends before an entry naming a pattern the module does not have (numPatterns
  // set before).
  void TakeOrders(const uint8_t* orders, int entries, uint8_t endMark);

  MODDATA* const module;
};

// Finetune nibble (8..15 are -8..-1) to middle-C rate, for MOD and MTM.
inline constexpr int32_t finetuneSpeeds[16] = {8363, 8413, 8463, 8529, 8581, 8651, 8723, 8757,
                                               7895, 7941, 7985, 8046, 8107, 8169, 8232, 8280};
