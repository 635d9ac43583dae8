/*
 * Converts instance numbers to class names and back, and works through a survey of such names to
 * find a free number or to send messages to other instances. Names that do not parse as an
 * instance are skipped in each of these walks, so the survey may contain foreign ones.
 */
#include "instances.h"

#include <array>

namespace {

constexpr std::string_view kClassPrefix = "ZelkoWindowClass";

}  // namespace

// The number must be 0 to 9, as it becomes a single character: 10 would give ':', which
// InstanceNumberOf rejects.
std::string InstanceClassName(int number) {
  return std::string(kClassPrefix) + "(" + static_cast<char>('0' + number) + ")";
}

int InstanceNumberOf(std::string_view className) {
  // The prefix, then the digit at index 17: "ZelkoWindowClass(3)".
  if (className.size() != 19 || className.substr(0, kClassPrefix.size()) != kClassPrefix ||
      className[16] != '(' || className[18] != ')')
    return -1;
  char digit = className[17];
  return digit >= '0' && digit <= '9' ? digit - '0' : -1;
}

int LowestFreeInstance(const std::vector<std::string>& survey) {
  std::array<bool, kMaxInstances> used{};
  for (const std::string& name : survey) {
    int number = InstanceNumberOf(name);
    if (number >= 0) used[number] = true;
  }
  for (int number = 0; number < kMaxInstances; ++number)
    if (!used[number]) return number;
  return -1;
}

bool HandOverFile(ShellPlatform& platform, const std::vector<std::string>& survey,
                  const std::string& path) {
  for (const std::string& name : survey) {
    if (InstanceNumberOf(name) < 0) continue;
    if (platform.SendToInstance(name, InstanceMessage{'P', path})) return true;
  }
  return false;
}

int WakeInstances(ShellPlatform& platform, const std::vector<std::string>& survey, bool all) {
  int woken = 0;
  for (const std::string& name : survey) {
    if (InstanceNumberOf(name) < 0) continue;
    if (platform.SendToInstance(name, InstanceMessage{'R', {}})) ++woken;
    // Without all, the walk ends at the first instance even if it did not take the message,
    // whereas HandOverFile goes on to the next.
    if (!all) break;
  }
  return woken;
}
