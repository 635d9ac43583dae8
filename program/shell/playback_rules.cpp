#include "playback_rules.h"

#include <algorithm>
#include <array>

namespace {

constexpr std::array<int, 4> kClassNiceness = {19, 0, -10, -20};
constexpr std::array<int, 7> kThreadOffset = {19, 10, 5, 0, -5, -10, -20};

}  // namespace

int ProcessNiceness(int priorityClass) {
  return kClassNiceness[std::clamp(priorityClass, 0, 3)];
}

int MonitorThreadNiceness(int priorityClass, int visualPriority) {
  int offset = kThreadOffset[std::clamp(visualPriority, 0, 6)];
  // Idle and time critical are absolute, as their Windows levels are.
  if (offset == 19 || offset == -20) return offset;
  return std::clamp(ProcessNiceness(priorityClass) + offset, -20, 19);
}
