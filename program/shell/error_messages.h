// The player's message text for each engine error code (the library itself keeps no texts).
#pragma once

#include <array>
#include <string_view>

// The position in the table is the error code, so a text can't be inserted or removed in the
// middle without shifting the codes after it. The size is fixed: an extra text fails to compile,
// but a missing one would leave an empty text at the end. The views point to string literals and
// stay valid for the whole run.
inline constexpr std::array<std::string_view, 17> errorMessages = {
    "All right",                                                                     // 0
    "Error while allocating memory pages.\n",                                        // 1
    "Module not found.\nTry to find it on the disc.",                                // 2
    "Error while initializing music driver.\nRun setup and select another values.",  // 3
    "Unknown module format.",                                                        // 4
    "Unknows system error.\nPlease report to us.\n",                                 // 5
    "No module loaded or playing.",                                                  // 6
    "Styll some module in memory.",                                                  // 7
    "Module corupted. Can't play them.",                                             // 8
    "Audio device is in use.",                                                       // 9
    "Can't open audio device.",                                                      // 10
    "Error while initializin channel mixer.",                                        // 11
    "Not supported file version.",                                                   // 12
    "STRUCT fail.",                                                                  // 13
    "To many used samples.",                                                         // 14
    "Can't create file.",                                                            // 15
    "Error while loading sample.",                                                   // 16
};

// The text for code; codes outside the table get the text of code 5.
constexpr std::string_view ErrorMessage(int code) {
  // Both ends are checked before the table is read: -1 and 17 each give the text of code 5, while
  // 16 still gives its own. The size is cast to int so that the comparison stays signed.
  return code >= 0 && code < static_cast<int>(errorMessages.size()) ? errorMessages[code]
                                                                    : errorMessages[5];
}
