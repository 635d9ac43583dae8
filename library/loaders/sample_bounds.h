// The rules every loader applies to a sample's extent. The loop lies inside the sample, or the
// sample has none: a dropped loop leaves no trace (points 0, neither SMP_LOOP nor SMP_PINGPONG),
// so that the model and the device see one consistent sample whatever the file said.
#pragma once

#include <cstdint>

#include "model/moddata.h"

// Clears the loop: points 0, no loop flags.
inline void DropLoop(MODSAMPLE& smp) {
  smp.loopStart = smp.loopEnd = 0;
  smp.flags &= static_cast<uint16_t>(~(SMP_LOOP | SMP_PINGPONG));
}

// Ends the loop at the sample's end at the latest; a loop with nothing left in it is dropped.
inline void KeepLoopInside(MODSAMPLE& smp) {
  if (smp.loopEnd > smp.length) smp.loopEnd = smp.length;
  if (smp.loopStart >= smp.loopEnd) DropLoop(smp);
}

// Marks the sample 16-bit: its length and loop points, which the file counts in bytes, become
// frames.
inline void MakeSixteenBit(MODSAMPLE& smp) {
  smp.flags |= SMP_16BIT;
  smp.length /= 2;
  smp.loopStart /= 2;
  smp.loopEnd /= 2;
}

// Shortens the sample to `frames` (a truncated file, a packed block that yields fewer) and keeps
// its loop inside.
inline void CutSample(MODSAMPLE& smp, uint32_t frames) {
  smp.length = frames;
  KeepLoopInside(smp);
}
