// The loader table in detection order, and the load protocol between player and loaders.
#pragma once

#include <array>
#include <memory>

#include "loaders/mod_loader.h"

constexpr int kLoaderSlots = 21;
using LoaderTable = std::array<std::unique_ptr<ModLoader>, kLoaderSlots>;

// The slots of the formats, in detection order; the slots after them are empty.
enum LoaderSlot : int {
  kSlotFNK,
  kSlot669,
  kSlotULT,
  kSlotFAR,
  kSlotMED,
  kSlotSTM,
  kSlotMTM,
  kSlotMOD,
  kSlotS3M,
  kSlotXM,
  kSlotIT,
  kSlotMDL,
  kSlotsInUse,
};
static_assert(kSlotsInUse <= kLoaderSlots);

// One factory per format, each defined in its loader's unit; a format not built yet yields null.
std::unique_ptr<ModLoader> MakeLoaderFNK(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoader669(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderULT(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderFAR(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderMED(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderSTM(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderMTM(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderMOD(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderS3M(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderXM(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderIT(MODDATA* module);
std::unique_ptr<ModLoader> MakeLoaderMDL(MODDATA* module);

// Every format's loader in its slot.
LoaderTable MakeLoaderTable(MODDATA* module);

// Offers the image to the loaders in table order and lets the first that identifies it fill the
// module (which the caller has preset). Returns QX_OK with *chosen set, QX_ERR_UNKNOWN_MODULE when
// no loader accepts the file, or the code of the failing step. The track writer and the loader's
// work buffers are released on every path.
int DetectAndLoad(const LoaderTable& loaders, ModLoader** chosen);

// Reads every non-empty sample's data (through the loader's hook or the generic read) and uploads
// it with device.LoadSample, storing the handles. Returns QX_OK, QX_ERR_NO_MEMORY,
// QX_ERR_SAMPLE_LOAD (the loader's hook failed) or QX_ERR_TOO_MANY_SAMPLES (the device refused).
int ReadSamples(ModLoader& loader, MODDATA& module, cBasePCMDev& device);
