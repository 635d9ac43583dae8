// Numbering the running instances and the messages between them.
//
// Every instance is reachable under its class name, "ZelkoWindowClass(N)" with N its instance
// number 0..9. A new instance takes the lowest number not in use.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "shell_platform.h"

inline constexpr int kMaxInstances = 10;

std::string InstanceClassName(int number);
// The instance number a class name stands for, or -1 when it is not one of ours.
int InstanceNumberOf(std::string_view className);
// The lowest number 0..9 that none of the surveyed class names uses, or -1 when all are taken.
int LowestFreeInstance(const std::vector<std::string>& survey);

// Hands the file to the first surveyed instance that takes it ('P'); false when none did.
bool HandOverFile(ShellPlatform& platform, const std::vector<std::string>& survey,
                  const std::string& path);
// Wakes the first surveyed instance ('R'), or every one with all; returns how many were woken.
int WakeInstances(ShellPlatform& platform, const std::vector<std::string>& survey, bool all);
