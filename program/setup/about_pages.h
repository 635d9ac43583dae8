// The About sheet's pages: Version (the build numbers), Credits, Download (four web addresses
// drawn on the page, the one under the mouse highlighted, a click opens it) and Thanks.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "setup/setup_page.h"

inline constexpr int IDC_PROGRAM_BUILD = 102;
inline constexpr int IDC_LIBRARY_BUILD = 103;
inline constexpr const char* kProgramBuild = "1890";
inline constexpr const char* kLibraryBuild = "2172";
inline constexpr int kCreditsFields[3] = {5004, 5005, 5006};

// A rectangle in dialog units: left, top, right, bottom.
struct DialogRect {
  int left, top, right, bottom;
  bool Contains(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }
};

struct DownloadLink {
  const char* address;
  int x, y;            // where the text is drawn (a 250 x 13 box)
  DialogRect hotArea;  // where the mouse is over it
};
inline constexpr int kLinkWidth = 250, kLinkHeight = 13;
extern const std::array<DownloadLink, 4> kDownloadLinks;

class VersionPage : public SetupPage {
 public:
  VersionPage();
  void Init(PageControls& window) override;
};

class CreditsPage : public SetupPage {
 public:
  CreditsPage();
  void Init(PageControls& window) override;
};

class DownloadPage : public SetupPage {
 public:
  explicit DownloadPage(std::function<void(const std::string& address)> openAddress);

  // The mouse moved to (x, y) in dialog units: true when the page is to be painted again (the
  // mouse came onto or left an address).
  bool MouseMoved(int x, int y);
  // A left click at (x, y): opens the address there.
  void Clicked(int x, int y);
  // The address under the mouse (its hand cursor and yellow text), -1 for none.
  int hovered() const { return hovered_; }

 private:
  static int LinkAt(int x, int y);

  std::function<void(const std::string&)> openAddress_;
  int hovered_ = -1;
};

class ThanksPage : public SetupPage {
 public:
  ThanksPage();
};
