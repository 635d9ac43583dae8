// How loading a design reports what went wrong. Nothing in the design code ends the program: a
// fatal result carries the message the player shows (captioned kFatalCaption) before it exits with
// code 1; a warning is shown (captioned kWarningCaption) and the program goes on.
#pragma once

#include <string>

inline constexpr const char* kFatalCaption = "ZelkoPlayerTermination";
inline constexpr const char* kWarningCaption = "ZelkoPlayer warning";

// Fatal messages of design loading and discovery, as the player shows them.
inline constexpr const char* kOpenDesignFailed = "Error openning DWT design file";
inline constexpr const char* kButtonsFailed = "Error while Loading Buttons.dat";
inline constexpr const char* kObjectsFailed = "Error while Loading Objects.dat";
inline constexpr const char* kObjectSizeFailed = "Loading object";
inline constexpr const char* kObjectReadFailed = "Error Loading objects";
inline constexpr const char* kBadDesignFound = "Found bad design";
inline constexpr const char* kNoDesignsFound = "Coudln't find design file(s) in zelko directory";
// Warnings.
inline constexpr const char* kMissingScheme = "Try to switch on unexisting design.";
inline constexpr const char* kLastDesignMissing = "Couldn't find last used design.\nUsing default.";

enum class DesignStatus { kOk, kWarning, kFatal };

struct DesignResult {
  DesignStatus status = DesignStatus::kOk;
  std::string message;  // empty when kOk

  bool ok() const { return status != DesignStatus::kFatal; }
  bool fatal() const { return status == DesignStatus::kFatal; }
  static DesignResult Fatal(const char* text) { return {DesignStatus::kFatal, text}; }
  static DesignResult Warning(const char* text) { return {DesignStatus::kWarning, text}; }
};
