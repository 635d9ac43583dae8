#include "loaders/loader_table.h"

#include <cstring>

#include "engine/debug.h"
#include "loaders/sample_bounds.h"

LoaderTable MakeLoaderTable(MODDATA* module) {
  LoaderTable table;
  table[kSlotFNK] = MakeLoaderFNK(module);
  table[kSlot669] = MakeLoader669(module);
  table[kSlotULT] = MakeLoaderULT(module);
  table[kSlotFAR] = MakeLoaderFAR(module);
  table[kSlotMED] = MakeLoaderMED(module);
  table[kSlotSTM] = MakeLoaderSTM(module);
  table[kSlotMTM] = MakeLoaderMTM(module);
  table[kSlotMOD] = MakeLoaderMOD(module);
  table[kSlotS3M] = MakeLoaderS3M(module);
  table[kSlotXM] = MakeLoaderXM(module);
  table[kSlotIT] = MakeLoaderIT(module);
  table[kSlotMDL] = MakeLoaderMDL(module);
  return table;
}

int DetectAndLoad(const LoaderTable& loaders, ModLoader** chosen) {
  *chosen = nullptr;
  ModLoader* loader = nullptr;
  for (const auto& slot : loaders) {
    if (!slot) continue;
    ImageRewind();
    if (slot->Identify() == Identity::kMine) {
      loader = slot.get();
      break;
    }
  }
  if (loader == nullptr) return QX_ERR_UNKNOWN_MODULE;
  DebugTrace("C");
  if (TrackWriterInit() != 0) {
    TrackWriterFree();
    return QX_ERR_NO_MEMORY;
  }
  int result = loader->Prepare();
  if (result == 0) {
    ImageRewind();
    result = loader->Load();
  }
  loader->Release();
  TrackWriterFree();
  if (result == 0) *chosen = loader;
  return result;
}

namespace {

// Raw sample data must lie in the image: a sample reaching past the end (a truncated file) is cut
// to the frames that are there. Packed samples are bounded by their loader.
void FitRawSample(MODSAMPLE& smp) {
  if (smp.flags & SMP_PACKING) return;
  int64_t at = smp.fileOffset != 0 ? int64_t{smp.fileOffset} : ImageTell();
  int64_t bytes = at >= 0 && at < ImageSize() ? ImageSize() - at : 0;
  uint32_t width = (smp.flags & SMP_16BIT) ? 2 : 1;
  auto frames = static_cast<uint64_t>(bytes / width);
  if (smp.length <= frames) return;
  DebugTrace("sample cut from %u to %u frames", smp.length, static_cast<uint32_t>(frames));
  CutSample(smp, static_cast<uint32_t>(frames));
}

// All samples of a module together hold at most this many frames per byte of the file. Samples
// may name the same data (every one is still read), but 63 samples over one block must not cost 63
// times the file; IT's compression, the densest form, gives 8 frames per byte.
constexpr uint64_t kFramesPerImageByte = 8;

void FitBudget(MODSAMPLE& smp, uint64_t& framesLeft) {
  if (smp.length > framesLeft) {
    DebugTrace("sample cut from %u to %u frames: the module's samples are too long for the file",
               smp.length, static_cast<uint32_t>(framesLeft));
    CutSample(smp, static_cast<uint32_t>(framesLeft));
  }
  framesLeft -= smp.length;
}

}  // namespace

int ReadSamples(ModLoader& loader, MODDATA& module, cBasePCMDev& device) {
  DebugTrace("D");
  uint64_t framesLeft = kFramesPerImageByte * ImageSize();
  for (uint16_t s = 0; s < module.numSamples; ++s) {
    MODSAMPLE& smp = module.samples[s];
    if (smp.length == 0) continue;
    FitRawSample(smp);
    FitBudget(smp, framesLeft);
    if (smp.length == 0) continue;
    uint32_t width = (smp.flags & SMP_16BIT) ? 2 : 1;
    size_t bytes = (size_t{smp.length} + 64) * width;
    void* buffer = MemAlloc(bytes);
    if (buffer == nullptr) return QX_ERR_NO_MEMORY;
    std::memset(buffer, 0, bytes);
    SampleRead how = loader.ReadSampleData(buffer, smp.flags, smp.length, smp.fileOffset);
    if (how == SampleRead::kFailed) {
      MemFree(buffer);
      return QX_ERR_SAMPLE_LOAD;
    }
    if (how == SampleRead::kGeneric) {
      if (smp.fileOffset != 0) ImageSeek(smp.fileOffset, 0);
      auto* words = static_cast<uint16_t*>(buffer);
      if (width == 1)
        ReadBytes(buffer, smp.length);
      else if (smp.flags & SMP_BIGENDIAN)
        ReadU16BEArray(words, smp.length);
      else
        ReadU16LEArray(words, smp.length);
    }
    smp.handle = device.LoadSample(buffer, smp.length, smp.loopStart, smp.loopEnd, smp.flags);
    MemFree(buffer);
    if (smp.handle < 0) return QX_ERR_TOO_MANY_SAMPLES;
  }
  return QX_OK;
}
