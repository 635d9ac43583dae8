/*
 * Fills the text fields of the About pages when they are set up, and maps mouse positions on the
 * Download page to its addresses. LinkAt does the hit test for both moves and clicks.
 */
#include "setup/about_pages.h"

#include <utility>

// LinkAt returns positions in this array, and hovered_ holds one, so drawing code must use the
// same order.
const std::array<DownloadLink, 4> kDownloadLinks = {{
    {"https://github.com/search?q=zelko+player", 19, 178, {19, 180, 178, 188}},
    {"https://modarchive.org/", 19, 218, {19, 220, 131, 228}},
    {"https://lib.openmpt.org/", 19, 233, {19, 234, 126, 243}},
    {"https://www.freedesktop.org/wiki/Specifications/", 19, 248, {19, 250, 202, 258}},
}};

VersionPage::VersionPage() : SetupPage("Version", 100, {}) {}

void VersionPage::Init(PageControls& window) {
  window.SetText(IDC_PROGRAM_BUILD, kProgramBuild);
  window.SetText(IDC_LIBRARY_BUILD, kLibraryBuild);
}

CreditsPage::CreditsPage() : SetupPage("Credits", 4100, {}) {}

void CreditsPage::Init(PageControls& window) {
  window.SetText(kCreditsFields[0], "Player and library: the Zelko developers");
  window.SetText(kCreditsFields[1], "Bug reports: the project's issue tracker");
  window.SetText(kCreditsFields[2], "Designs: their authors, named in each design file");
}

DownloadPage::DownloadPage(std::function<void(const std::string&)> openAddress)
    : SetupPage("Download", 4000, {}), openAddress_(std::move(openAddress)) {}

int DownloadPage::LinkAt(int x, int y) {
  // Right and bottom edges are outside: (177, 187) hits the first link, (178, 187) none.
  for (size_t i = 0; i < kDownloadLinks.size(); ++i)
    if (kDownloadLinks[i].hotArea.Contains(x, y)) return static_cast<int>(i);
  return -1;
}

bool DownloadPage::MouseMoved(int x, int y) {
  const int link = LinkAt(x, y);
  if (link == hovered_) return false;
  hovered_ = link;
  return true;
}

void DownloadPage::Clicked(int x, int y) {
  // Tests the click's own position instead of hovered_, so no earlier MouseMoved is needed.
  const int link = LinkAt(x, y);
  if (link >= 0 && openAddress_) openAddress_(kDownloadLinks[link].address);
}

ThanksPage::ThanksPage() : SetupPage("Thanks", 110, {}) {}
