// Design files with a preview picture per scheme, for the tests of the Designs page.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

struct PreviewScheme {
  std::string name;
  int previewWidth = 0;  // 0: the scheme has no preview (-1)
  int previewHeight = 0;
  bool useMask = false;  // OO_USEMASK on the preview object
};

// Writes a design named name with those schemes. Each preview picture is filled with colour
// 0x7C00 except its top-left pixel (0x0020, see-through) and the one right of it (0x0400, hole).
bool WritePreviewDesign(const std::string& path, const std::string& name,
                        const std::vector<PreviewScheme>& schemes);

inline constexpr uint16_t kPreviewFill = 0x7C00;
