/*
 * Connects the controls of four setup pages with the settings. General and the archive check boxes
 * bind straight to the settings' fields, while Visual, Quick dir and the archiver paths edit
 * copies that Init fills and Apply writes back. Init must therefore run before Apply, or the
 * copies' starting values would replace the real settings. Work outside the pages, such as
 * browsing, priorities and zoom, goes through function objects in the context, which are tested
 * before use because they may be unset.
 */
#include "setup/general_pages.h"

#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

template <typename Fn>
void Call(const Fn& fn) {
  if (fn) fn();
}

// Opens the other sheet from a button, which stays disabled until that sheet closes.
void OpenOtherSheet(PageControls* window, int button, const std::function<void()>& open,
                    const uint8_t& otherOpen) {
  if (!open || otherOpen) return;
  if (window != nullptr) window->SetEnabled(button, false);
  open();
  // The flag is a reference, so this reads its value after open() has returned. The button comes
  // back only if the other sheet is closed by then.
  if (window != nullptr) window->SetEnabled(button, otherOpen == 0);
}

// The length is bounded by the array size, so a field filled to its last byte without a terminator
// is not read past its end.
std::string FieldText(const char* text, size_t bytes) {
  return std::string(text, strnlen(text, bytes));
}

}  // namespace

// ---- General ----

GeneralPage::GeneralPage(SetupContext& c)
    : SetupPage(
          "General", 1016,
          {BindSlider(IDC_PRIORITY_SLIDER, BoundField::Of(c.settings->priorityClass), 0, 3, 1, 1,
                      0),
           BindCheckBox(IDC_MULTI_INSTANCES, BoundField::Of(c.settings->multiIns),
                        {IDC_RESTORE_INVISIBLE | DEP_CHECK_WHEN_DISABLED,
                         IDC_RESTORE_ALL_INVISIBLE | DEP_UNCHECK_WHEN_DISABLED}),
           BindCheckBox(IDC_RESTORE_INVISIBLE, BoundField::Of(c.settings->restoreInv), {}),
           BindCheckBox(IDC_RESTORE_ALL_INVISIBLE, BoundField::Of(c.settings->restoreInvAll), {}),
           BindCheckBox(IDC_IGNORE_DEVICE_IN_USE, BoundField::Of(c.settings->ignoreDevInUse), {}),
           BindCheckBox(IDC_SHOW_OPEN_MODULE, BoundField::Of(c.settings->showOpenMod), {}),
           BindCheckBox(IDC_MULTI_USER, BoundField::Of(c.settings->enableMultiUser), {}),
           BindPushButton(IDC_SOUND_SETTINGS, BoundField::Of(c.devicesSetupOpen))}),
      context_(c) {}

// The controls are bound to the settings' own fields, so nothing is copied here; the priorities
// only have to be put into effect.
void GeneralPage::Apply() {
  Call(context_.applyPriorities);
}

void GeneralPage::OnButton(int control) {
  if (control == IDC_SOUND_SETTINGS)
    OpenOtherSheet(window(), control, context_.openDevicesSetup, context_.devicesSetupOpen);
}

// ---- Visual ----

namespace {

// The order follows the boxes, not the bit values: tray icon, tray controls, taskbar. Init and
// Apply both use the index to pair a box with its bit, so this must stay in step with boxes_.
constexpr uint8_t kBoxBits[3] = {kShowTrayIcon, kShowTrayControls, kShowTaskbar};

}  // namespace

VisualPage::VisualPage(SetupContext& c)
    : SetupPage("Visual", 1900,
                {BindSlider(IDC_VISUAL_PRIORITY, BoundField::Of(c.settings->visualPriority), 0, 6,
                            1, 1, 0),
                 BindCheckBox(IDC_SHOWN_TRAY_ICON, BoundField::Of(boxes_[0]), {}),
                 BindCheckBox(IDC_SHOWN_TRAY_CONTROLS, BoundField::Of(boxes_[1]), {}),
                 BindCheckBox(IDC_SHOWN_TASKBAR, BoundField::Of(boxes_[2]), {}),
                 BindCheckBox(IDC_MINIMIZED_TRAY_ICON, BoundField::Of(boxes_[3]), {}),
                 BindCheckBox(IDC_MINIMIZED_TRAY_CONTROLS, BoundField::Of(boxes_[4]), {}),
                 BindCheckBox(IDC_MINIMIZED_TASKBAR, BoundField::Of(boxes_[5]), {}),
                 BindRadioGroup(IDC_ZOOM_AUTO, BoundField::Of(zoom_),
                                {IDC_ZOOM_AUTO, IDC_ZOOM_1, IDC_ZOOM_2, IDC_ZOOM_3})}),
      context_(c) {}

void VisualPage::Init(PageControls& window) {
  (void)window;
  for (int i = 0; i < 3; ++i) {
    // Boxes 0 to 2 come from the normal word and 3 to 5 from the minimized one. A normal word of
    // 0x3 gives 1, 0, 1: icon and taskbar set, controls clear.
    boxes_[i] = (context_.settings->showNormalSw & kBoxBits[i]) != 0;
    boxes_[3 + i] = (context_.settings->showMinimizeSw & kBoxBits[i]) != 0;
  }
  zoom_ = context_.zoom;
}

void VisualPage::Apply() {
  // Only the three known bits are cleared and rebuilt from the boxes; other bits in the word pass
  // through. With 0x13 stored and only the controls ticked, 0x10 remains and the result is 0x14.
  uint8_t shown =
      context_.settings->showNormalSw & ~(kShowTaskbar | kShowTrayIcon | kShowTrayControls);
  uint8_t minimized =
      context_.settings->showMinimizeSw & ~(kShowTaskbar | kShowTrayIcon | kShowTrayControls);
  for (int i = 0; i < 3; ++i) {
    if (boxes_[i]) shown |= kBoxBits[i];
    if (boxes_[3 + i]) minimized |= kBoxBits[i];
  }
  context_.settings->showNormalSw = shown;
  context_.settings->showMinimizeSw = minimized;
  Call(context_.applyDisplayMode);
  Call(context_.applyPriorities);
  // The zoom is applied only when it differs from the current one. The context's value is updated
  // afterwards, so a second Apply with the same choice does nothing, and without a hook it stays
  // unchanged.
  if (zoom_ != context_.zoom && context_.applyZoom) {
    context_.applyZoom(zoom_);
    context_.zoom = zoom_;
  }
}

// ---- Quick dir ----

QuickDirPage::QuickDirPage(SetupContext& c)
    : SetupPage(
          "Quick dir", 1000,
          {BindRadioGroup(kQuickTypeRadios[0], BoundField::Of(type_),
                          {1001, 1003, 1005, 1016, 1002, 1004, 1006}),
           BindRadioGroup(kQuickHomeRadios[0], BoundField::Of(home_), {1007, 1010, 1013}),
           BindPushButton(kQuickBrowseButtons[0], {}), BindPushButton(kQuickBrowseButtons[1], {}),
           BindPushButton(kQuickBrowseButtons[2], {})}),
      context_(c) {}

void QuickDirPage::Init(PageControls& window) {
  (void)window;
  // Edits go to a copy of all types, so the settings stay untouched until Apply.
  working_ = context_.settings->quick;
  type_ = 0;
  home_ = working_[0].home;
  ShowType(0);
}

void QuickDirPage::ShowType(int type) {
  PageControls* w = window();
  if (w == nullptr) return;
  const QuickDirs& dirs = working_[type];
  for (int j = 0; j < kQuickDirsPerCategory; ++j) {
    w->SetText(kQuickDirFields[j], FieldText(dirs.dirs[j], kPathBytes));
    // The radios are set one by one from the stored home, so a home outside the three positions
    // leaves them all clear.
    w->SetChecked(kQuickHomeRadios[j], dirs.home == j);
  }
}

// Copies the visible fields into the entry that type_ selects, so it has to run while type_ still
// names the type on screen. Without a window it changes nothing.
void QuickDirPage::StoreFields() {
  PageControls* w = window();
  if (w == nullptr) return;
  QuickDirs& dirs = working_[type_];
  for (int j = 0; j < kQuickDirsPerCategory; ++j) {
    SetText(dirs.dirs[j], w->Text(kQuickDirFields[j]));
    // If no home radio is checked, the stored home is kept.
    if (w->Checked(kQuickHomeRadios[j])) dirs.home = static_cast<uint8_t>(j);
  }
}

void QuickDirPage::OnRadio(int group, int index) {
  if (group == kQuickTypeRadios[0]) {
    if (index == type_) return;
    // The order is essential. Going from type 0 to type 2 saves the fields into working_[0], then
    // moves type_, then shows working_[2]; moving type_ first would save the old type's folders
    // under the new one.
    StoreFields();
    type_ = index;
    ShowType(index);
  } else if (group == kQuickHomeRadios[0]) {
    working_[type_].home = static_cast<uint8_t>(index);
  }
}

void QuickDirPage::OnButton(int control) {
  for (int j = 0; j < kQuickDirsPerCategory; ++j) {
    if (control != kQuickBrowseButtons[j] || !context_.browseFolder) continue;
    // An empty answer leaves the folder as it was. A chosen one goes into both the copy and the
    // field, because StoreFields later reads the field back over the copy.
    if (std::optional<std::string> folder = context_.browseFolder(kQuickDirBrowseTitle)) {
      SetText(working_[type_].dirs[j], *folder);
      if (PageControls* w = window()) w->SetText(kQuickDirFields[j], *folder);
    }
  }
}

// Only the change is counted here. The text itself is collected by StoreFields when the type
// changes or the page is applied.
void QuickDirPage::OnEdit(const PageMessage& message) {
  for (int field : kQuickDirFields)
    if (message.control == field) CountChange();
}

void QuickDirPage::Apply() {
  // The radios were read into type_ and home_; the fields belong to the type shown.
  StoreFields();
  // Types shown earlier were stored when the user switched away from them, so the whole array is
  // up to date here.
  context_.settings->quick = working_;
}

// ---- Archives ----

ArchivesPage::ArchivesPage(SetupContext& c)
    : SetupPage(
          "Archives", 900,
          {BindCheckBox(IDC_IGNORE_ARCHIVES, BoundField::Of(c.settings->archIgnore),
                        {IDC_ARCHIVE_AS_DIRECTORY | DEP_ENABLED_WHEN_CLEAR,
                         IDC_IGNORE_ARCHIVE_TREE | DEP_ENABLED_WHEN_CLEAR,
                         904 | DEP_ENABLED_WHEN_CLEAR, 905 | DEP_ENABLED_WHEN_CLEAR,
                         906 | DEP_ENABLED_WHEN_CLEAR, 907 | DEP_ENABLED_WHEN_CLEAR,
                         908 | DEP_ENABLED_WHEN_CLEAR, 909 | DEP_ENABLED_WHEN_CLEAR,
                         910 | DEP_ENABLED_WHEN_CLEAR, 911 | DEP_ENABLED_WHEN_CLEAR}),
           BindCheckBox(IDC_ARCHIVE_AS_DIRECTORY, BoundField::Of(c.settings->archViewAsDir), {}),
           BindCheckBox(IDC_IGNORE_ARCHIVE_TREE, BoundField::Of(c.settings->archIgnoreTree), {}),
           BindPushButton(kArchiverButtons[0], {}), BindPushButton(kArchiverButtons[1], {}),
           BindPushButton(kArchiverButtons[2], {}), BindPushButton(kArchiverButtons[3], {})}),
      context_(c) {}

void ArchivesPage::Init(PageControls& window) {
  for (int a = 0; a < kArchiverCount; ++a) {
    SetText(paths_[a], FieldText(context_.settings->archPath[a], kPathBytes));
    window.SetText(kArchiverFields[a], FieldText(paths_[a], kPathBytes));
  }
}

// Unlike Quick dir, each edit is copied into paths_ at once, so Apply can work without reading the
// window.
void ArchivesPage::OnEdit(const PageMessage& message) {
  PageControls* w = window();
  for (int a = 0; a < kArchiverCount; ++a) {
    if (message.control != kArchiverFields[a] || w == nullptr) continue;
    SetText(paths_[a], w->Text(message.control));
    CountChange();
  }
}

void ArchivesPage::OnButton(int control) {
  for (int a = 0; a < kArchiverCount; ++a) {
    if (control != kArchiverButtons[a] || !context_.browseFile) continue;
    // The dialog starts in the folder of the path now entered; an empty answer keeps that path.
    if (std::optional<std::string> file = context_.browseFile(
            kArchiverBrowseTitle, ArchiverStartFolder(FieldText(paths_[a], kPathBytes)),
            ArchiverFilters())) {
      SetText(paths_[a], *file);
      if (PageControls* w = window()) w->SetText(kArchiverFields[a], *file);
    }
  }
}

void ArchivesPage::Apply() {
  for (int a = 0; a < kArchiverCount; ++a)
    SetText(context_.settings->archPath[a], FieldText(paths_[a], kPathBytes));
}

std::string ArchiverStartFolder(const std::string& currentPath) {
  std::error_code error;
  const std::filesystem::path folder = std::filesystem::path(currentPath).parent_path();
  // The error-code overload makes a failed lookup answer false instead of throwing.
  // "/usr/bin/unzip" starts in "/usr/bin" if that folder exists, while a bare "unzip" has no
  // parent folder and gives "/".
  if (!currentPath.empty() && !folder.empty() && std::filesystem::is_directory(folder, error))
    return folder.string();
  return "/";
}

std::vector<std::string> ArchiverFilters() {
  return {"Exe applications (*.exe)", "Dll libralries (*.dll)", "All files (*)"};
}
