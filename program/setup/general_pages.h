// The General Setup pages that edit plain settings: General (priorities, instances and messages),
// Visual (visualisation priority and where the player shows itself), Quick dir (three folders
// and a home for each file type) and Archives (the archive options and the archivers' paths).
#pragma once

#include <array>
#include <string>

#include "setup/setup_context.h"
#include "setup/setup_page.h"

enum GeneralPageControl : int {
  IDC_PRIORITY_SLIDER = 1017,
  IDC_MULTI_INSTANCES = 1020,
  IDC_RESTORE_INVISIBLE = 1021,
  IDC_RESTORE_ALL_INVISIBLE = 1022,
  IDC_IGNORE_DEVICE_IN_USE = 1023,
  IDC_SHOW_OPEN_MODULE = 1024,
  IDC_SOUND_SETTINGS = 1027,
  IDC_MULTI_USER = 1028,
};

enum VisualPageControl : int {
  IDC_VISUAL_PRIORITY = 1901,
  IDC_SHOWN_TRAY_ICON = 1902,
  IDC_SHOWN_TRAY_CONTROLS = 1903,
  IDC_SHOWN_TASKBAR = 1904,
  IDC_MINIMIZED_TRAY_ICON = 1905,
  IDC_MINIMIZED_TRAY_CONTROLS = 1906,
  IDC_MINIMIZED_TASKBAR = 1907,
  IDC_ZOOM_AUTO = 1908,  // the zoom radios: auto, 1x, 2x, 3x
  IDC_ZOOM_1 = 1909,
  IDC_ZOOM_2 = 1910,
  IDC_ZOOM_3 = 1911,
};

// Quick dir: the type radios in position order, the home radios, the fields and their buttons.
inline constexpr int kQuickTypeRadios[kQuickCategoryCount] = {1001, 1003, 1005, 1016,
                                                              1002, 1004, 1006};
inline constexpr int kQuickHomeRadios[kQuickDirsPerCategory] = {1007, 1010, 1013};
inline constexpr int kQuickDirFields[kQuickDirsPerCategory] = {1009, 1012, 1015};
inline constexpr int kQuickBrowseButtons[kQuickDirsPerCategory] = {1008, 1011, 1014};
inline constexpr const char* kQuickDirBrowseTitle = "Select quick dir";

enum ArchivesPageControl : int {
  IDC_IGNORE_ARCHIVES = 901,
  IDC_ARCHIVE_AS_DIRECTORY = 902,
  IDC_IGNORE_ARCHIVE_TREE = 903,
};
// The archivers' path fields and their "Browse..." buttons, in the settings' order.
inline constexpr int kArchiverFields[kArchiverCount] = {904, 906, 908, 910};
inline constexpr int kArchiverButtons[kArchiverCount] = {905, 907, 909, 911};
inline constexpr const char* kArchiverBrowseTitle = "Select archiver path";

class GeneralPage : public SetupPage {
 public:
  explicit GeneralPage(SetupContext& context);
  void Apply() override;
  void OnButton(int control) override;

 private:
  SetupContext& context_;
};

// The presence option words' bits.
inline constexpr uint8_t kShowTaskbar = 0x1, kShowTrayIcon = 0x2, kShowTrayControls = 0x4;

class VisualPage : public SetupPage {
 public:
  explicit VisualPage(SetupContext& context);
  void Init(PageControls& window) override;
  void Apply() override;

 private:
  SetupContext& context_;
  // The six boxes: shown (tray icon, controls, taskbar), then minimized.
  std::array<uint8_t, 6> boxes_{};
  uint8_t zoom_ = 0;  // the zoom radio group's field (0 auto, 1..3)
};

class QuickDirPage : public SetupPage {
 public:
  explicit QuickDirPage(SetupContext& context);
  void Init(PageControls& window) override;
  void Apply() override;
  void OnRadio(int group, int index) override;
  void OnButton(int control) override;
  void OnEdit(const PageMessage& message) override;

  const std::array<QuickDirs, kQuickCategoryCount>& working() const { return working_; }

 private:
  void StoreFields();
  void ShowType(int type);

  SetupContext& context_;
  std::array<QuickDirs, kQuickCategoryCount> working_{};
  int32_t type_ = 0;  // the type radio group's field
  int32_t home_ = 0;  // the home radio group's field
};

class ArchivesPage : public SetupPage {
 public:
  explicit ArchivesPage(SetupContext& context);
  void Init(PageControls& window) override;
  void Apply() override;
  void OnButton(int control) override;
  void OnEdit(const PageMessage& message) override;

 private:
  SetupContext& context_;
  char paths_[kArchiverCount][kPathBytes] = {};
};

// The folder the archiver dialog starts in: the current path's folder, else "/".
std::string ArchiverStartFolder(const std::string& currentPath);
// Its filters; "All files" also shows the programs without an extension.
std::vector<std::string> ArchiverFilters();
