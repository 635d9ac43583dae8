// File associations: the classes-root entries, what the page shows, applying and clearing, and the
// desktop's registration with the real xdg tools in temporary XDG folders.
#include "setup/file_associations.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "../registry/store_folder.h"
#include "fake_controls.h"
#include "setup/association_page.h"
#include "setup/desktop_registration.h"

namespace {

// Runs the association page against a registry store and XDG folders made for the test.
// AssociationTest opens a page, sets check boxes in FakeControls, sends kApply and reads the
// classes root back. A page has to be opened before boxes are set, since opening sets them from
// the registry. DesktopRegistrationTest also points the XDG variables at the test's folders and
// asks the xdg tools what they now believe. The remaining cases compare generated values and
// texts, at the end with the installed files.
constexpr char kProgram[] = "/opt/zelko player/bin/zelko";

std::string DefaultOf(const std::string& key) {
  registry::HKEY handle = nullptr;
  if (registry::OpenKey(registry::HKEY_CLASSES_ROOT, key, &handle) != registry::kOk)
    return "<none>";
  registry::OwnedKey owned(handle);
  char text[300] = {};
  // One byte of the zeroed buffer is held back, so the text ends in a zero even if the stored
  // value has none.
  uint32_t size = sizeof text - 1;
  if (registry::QueryValue(handle, "", nullptr, text, &size) != registry::kOk) return "<no value>";
  return std::string(text, strnlen(text, size));
}

// Every key and value under the classes root, as text.
std::string ClassesRoot(registry::HKEY key = registry::HKEY_CLASSES_ROOT, std::string path = "") {
  std::string text;
  std::vector<registry::Value> values;
  registry::EnumValues(key, &values);
  for (const registry::Value& value : values)
    text +=
        path + "[" + value.name + "]=" + std::string(value.data.begin(), value.data.end()) + "\n";
  std::vector<std::string> names;
  registry::EnumKeys(key, &names);
  for (const std::string& name : names) {
    registry::HKEY child = nullptr;
    registry::OpenKey(key, name, &child);
    registry::OwnedKey owned(child);
    // The child's path ends in a backslash, so the default value of .it is listed as .it\[]= and
    // its data. The data keeps its terminating zero, which expected texts must include.
    text += path + name + "\n" + ClassesRoot(child, path + name + "\\");
  }
  return text;
}

// The result refers into the table, so the table must live as long as the row is used. An unknown
// extension gives a zeroed row instead of a failure; Check would then set control 0 and no real
// box.
const ASSOCIATION& Row(const AssociationTable& table, const char* extension) {
  for (const ASSOCIATION& row : table)
    if (std::strcmp(row.extension, extension) == 0) return row;
  static ASSOCIATION none{};
  return none;
}

class AssociationTest : public StoreFolderTest {
 protected:
  void SetUp() override {
    StoreFolderTest::SetUp();
    folders_ = {folder_ + "/data", folder_ + "/config"};
  }
  // Opens the page as the sheet does, without the desktop unless asked.
  AssociationPage& Open(bool desktop = false) {
    page_ = std::make_unique<AssociationPage>(kProgram, folders_);
    // Set before the first message. Left off, the test does not depend on the desktop tools being
    // installed.
    page_->registerWithDesktop = desktop;
    page_->Dispatch(w_, {PageMessage::kInitDialog});
    return *page_;
  }
  void Check(const char* extension, bool checked) {
    // No click message is sent, so the page has to read the boxes when it applies.
    w_[static_cast<int>(Row(DefaultAssociations(), extension).checkBox)].checked = checked;
  }
  void Apply() { page_->Dispatch(w_, {PageMessage::kApply}); }

  DesktopFolders folders_;
  FakeControls w_;
  std::unique_ptr<AssociationPage> page_;
};

TEST(AssociationTable, RowsIconsAndValues) {
  const AssociationTable table = DefaultAssociations();
  EXPECT_EQ(table.size(), 17u);
  // Icon numbers start at 1, not 0: 669 gets 1 and xm gets 17, the size of the table.
  EXPECT_EQ(IconNumber(table, Row(table, "xm")), 17);
  EXPECT_EQ(IconNumber(table, Row(table, "669")), 1);
  EXPECT_EQ(Row(table, "qxp").checkBox, 804u);
  EXPECT_EQ(ClassName(Row(table, "it")), "ZelkoPlayer_it");
  EXPECT_EQ(DefaultIconValue(kProgram, 17), "/opt/zelko player/bin/zelko,17");
  // The program's path has a space in it, so the command must quote it or it would be split after
  // /opt/zelko. The icon value above takes the path without quotes.
  EXPECT_EQ(OpenCommandValue(kProgram), "\"/opt/zelko player/bin/zelko\" %1");
}

TEST_F(AssociationTest, OpeningThePageCreatesNothing) {
  Open();
  EXPECT_EQ(ClassesRoot(), "");
  for (const ASSOCIATION& row : DefaultAssociations())
    EXPECT_FALSE(w_[static_cast<int>(row.checkBox)].checked) << row.extension;
  for (int id : kDisabledAssociationControls) EXPECT_FALSE(w_[id].enabled) << id;
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/data"));
  EXPECT_FALSE(std::filesystem::exists(folder_ + "/config"));
}

TEST_F(AssociationTest, ACheckedBoxWritesTheEntriesAndTheXmIconIs17) {
  Open();
  Check("xm", true);
  Apply();
  // The extension's key only names the class; the description, the icon and the command hang below
  // the class key.
  EXPECT_EQ(DefaultOf(".xm"), "ZelkoPlayer_xm");
  EXPECT_EQ(DefaultOf("ZelkoPlayer_xm"), "Module (c) FastTracker");
  EXPECT_EQ(DefaultOf("ZelkoPlayer_xm\\DefaultIcon"), std::string(kProgram) + ",17");
  EXPECT_EQ(DefaultOf("ZelkoPlayer_xm\\Shell\\Open\\Command"), OpenCommandValue(kProgram));
  EXPECT_TRUE(IsAssociated(Row(DefaultAssociations(), "xm")));
  EXPECT_FALSE(IsAssociated(Row(DefaultAssociations(), "it")));
  EXPECT_TRUE(page_->lastApplyOk());
  // The values are text with their terminating zero.
  registry::HKEY key = nullptr;
  ASSERT_EQ(registry::OpenKey(registry::HKEY_CLASSES_ROOT, ".xm", &key), registry::kOk);
  registry::OwnedKey owned(key);
  uint32_t type = 0, size = 0;
  // Without a buffer the call reports only type and size. The size counts the terminating zero: 14
  // characters and one more make 15.
  registry::QueryValue(key, "", &type, nullptr, &size);
  EXPECT_EQ(type, registry::REG_SZ);
  EXPECT_EQ(size, sizeof("ZelkoPlayer_xm"));
}

TEST_F(AssociationTest, ApplyingTwiceLeavesTheSameEntries) {
  Open();
  Check("xm", true);
  Check("qxp", true);
  Apply();
  const std::string once = ClassesRoot();
  Open();  // shows them checked now
  // 810, 804 and 814 are the boxes of xm, qxp and it.
  EXPECT_TRUE(w_[810].checked);
  EXPECT_TRUE(w_[804].checked);
  EXPECT_FALSE(w_[814].checked);
  Apply();
  // The whole dump is compared, so an added key or an altered value would show as well.
  EXPECT_EQ(ClassesRoot(), once);
}

TEST_F(AssociationTest, ClearingRemovesThePlayersEntriesAndLeavesAnotherProgramsAlone) {
  registry::HKEY key = nullptr;
  // The other program owns .it before the page is first opened. Its box stays clear, and applying
  // with a clear box must not remove the entry.
  ASSERT_EQ(registry::CreateKey(registry::HKEY_CLASSES_ROOT, ".it", &key), registry::kOk);
  registry::SetString(key, "", "OtherPlayer.it");
  registry::CloseKey(key);
  Open();
  EXPECT_FALSE(w_[814].checked);  // another program's
  Check("xm", true);
  Apply();
  Open();
  Check("xm", false);
  Apply();
  EXPECT_EQ(DefaultOf(".xm"), "<none>");
  EXPECT_EQ(DefaultOf("ZelkoPlayer_xm"), "<none>");
  EXPECT_EQ(DefaultOf(".it"), "OtherPlayer.it");
  // The zero is added as a string of its own, because inside the literal it would cut the expected
  // text short.
  EXPECT_EQ(ClassesRoot(), ".it\n.it\\[]=OtherPlayer.it" + std::string(1, '\0') + "\n");
}

TEST_F(AssociationTest, SelectAllAndUnselectAllActOnTheTableBoxes) {
  Open();
  // 805 is not the box of a table row, so selecting all must leave it alone.
  w_[805].checked = false;
  page_->Dispatch(w_, {PageMessage::kClicked, IDC_SELECT_ALL});
  for (const ASSOCIATION& row : DefaultAssociations())
    EXPECT_TRUE(w_[static_cast<int>(row.checkBox)].checked) << row.extension;
  EXPECT_FALSE(w_[805].checked);
  // The whole batch counts as one change, not one for each box.
  EXPECT_EQ(w_.reports, 1);
  page_->Dispatch(w_, {PageMessage::kClicked, IDC_UNSELECT_ALL});
  for (const ASSOCIATION& row : DefaultAssociations())
    EXPECT_FALSE(w_[static_cast<int>(row.checkBox)].checked) << row.extension;
}

// The desktop's registration, with the real tools.
class DesktopRegistrationTest : public AssociationTest {
 protected:
  void SetUp() override {
    AssociationTest::SetUp();
    // Skipping comes before any variable is changed, so saved_ is still empty when TearDown runs.
    if (RunTool({"xdg-mime", "--version"}) != 0 || RunTool({"update-mime-database", "-v"}) != 0 ||
        RunTool({"update-desktop-database", "--help"}) != 0)
      GTEST_SKIP() << "xdg-utils, shared-mime-info or desktop-file-utils missing";
    // The tools run as child processes and inherit these variables, which keeps them off the
    // user's own settings.
    Environment("XDG_DATA_HOME", folders_.dataHome);
    Environment("XDG_CONFIG_HOME", folders_.configHome);
    Environment("XDG_CURRENT_DESKTOP", "");  // xdg-mime's generic way
    Environment("DE", "");
  }
  void TearDown() override {
    // Values go back in the order they were saved, so each name may be passed to Environment only
    // once in a test; a second entry would bring back the test's own value.
    for (auto& [name, value] : saved_) {
      if (value)
        setenv(name.c_str(), value->c_str(), 1);
      else
        unsetenv(name.c_str());
    }
    AssociationTest::TearDown();
  }
  void Environment(const std::string& name, const std::string& value) {
    const char* old = getenv(name.c_str());
    // The old value is copied before the change, as setenv may invalidate the pointer from getenv.
    // An unset variable is kept apart from an empty one.
    saved_.emplace_back(name, old ? std::optional<std::string>(old) : std::nullopt);
    if (value.empty())
      unsetenv(name.c_str());
    else
      setenv(name.c_str(), value.c_str(), 1);
  }
  static std::string QueryDefault(const std::string& type) {
    std::string output;
    RunTool({"xdg-mime", "query", "default", type}, &output);
    while (!output.empty() && output.back() == '\n') output.pop_back();
    return output;
  }
  // A missing file reads as an empty string.
  std::string MimeApps() const {
    std::ifstream in(folders_.configHome + "/mimeapps.list");
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }

  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(DesktopRegistrationTest, TheCheckedTypeNamesThePlayerUntilItsBoxIsCleared) {
  Open(true);
  Check("it", true);
  Apply();
  EXPECT_TRUE(page_->lastApplyOk());
  EXPECT_EQ(QueryDefault("audio/x-it"), kDesktopEntryName);
  EXPECT_TRUE(std::filesystem::exists(folders_.dataHome + "/mime/packages/zelko.xml"));
  Open(true);
  Check("it", false);
  Apply();
  EXPECT_TRUE(page_->lastApplyOk());
  EXPECT_NE(QueryDefault("audio/x-it"), kDesktopEntryName);
  // Clearing the last checked type removes the type package and the launcher too, not just the
  // default.
  EXPECT_FALSE(std::filesystem::exists(folders_.dataHome + "/mime/packages/zelko.xml"));
  EXPECT_FALSE(
      std::filesystem::exists(folders_.dataHome + "/applications/net.korvid.Zelko.desktop"));
}

TEST_F(DesktopRegistrationTest, OwnTypesAreKnownByTheirGlobs) {
  Open(true);
  Check("fnk", true);
  Apply();
  const std::string file = folder_ + "/song.fnk";
  // The temporary stream closes at the end of the statement, so the file is complete before
  // xdg-mime looks at it.
  std::ofstream(file) << "Funk";
  std::string type;
  RunTool({"xdg-mime", "query", "filetype", file}, &type);
  // This is the tool's raw output, so the line break is still there; QueryDefault strips it.
  EXPECT_EQ(type, "audio/x-fnk\n");
  EXPECT_EQ(QueryDefault("audio/x-fnk"), kDesktopEntryName);
}

TEST_F(DesktopRegistrationTest, ASharedTypeStaysWhileAnyOfItsRowsIsChecked) {
  Open(true);
  // mod and ult share the type audio/x-mod. Clearing mod alone must keep it, because the reopened
  // page still finds ult checked in the registry.
  Check("mod", true);
  Check("ult", true);
  Apply();
  EXPECT_EQ(QueryDefault("audio/x-mod"), kDesktopEntryName);
  Open(true);
  Check("mod", false);
  Apply();
  EXPECT_EQ(QueryDefault("audio/x-mod"), kDesktopEntryName);
  Open(true);
  Check("ult", false);
  Apply();
  EXPECT_EQ(MimeApps().find("audio/x-mod"), std::string::npos);
}

TEST_F(DesktopRegistrationTest, AnotherProgramsDefaultStays) {
  std::filesystem::create_directories(folders_.configHome);
  // Three cases: xm belongs to another program alone, s3m lists the player before another program,
  // and stm names the player only under the removed associations.
  std::ofstream(folders_.configHome + "/mimeapps.list")
      << "[Default "
         "Applications]\naudio/x-xm=other.desktop;\naudio/"
         "x-s3m=net.korvid.Zelko.desktop;other.desktop;\n"
         "[Removed Associations]\naudio/x-stm=net.korvid.Zelko.desktop;\n";
  Open(true);
  Apply();  // nothing checked: only the player's entries go
  // Only the player's name leaves the s3m list; the other program moves up, and the removed
  // associations stay as they were.
  EXPECT_EQ(MimeApps(),
            "[Default Applications]\naudio/x-xm=other.desktop;\naudio/x-s3m=other.desktop;\n"
            "[Removed Associations]\naudio/x-stm=net.korvid.Zelko.desktop;\n");
  EXPECT_FALSE(std::filesystem::exists(folders_.dataHome));
}

TEST_F(DesktopRegistrationTest, TheLauncherIsValidAndTheStartMenuItemOutlivesTheTypes) {
  std::string file;
  ASSERT_TRUE(AddStartMenuItem(kProgram, folders_, &file));
  EXPECT_EQ(file, folders_.dataHome + "/applications/net.korvid.Zelko.desktop");
  if (RunTool({"desktop-file-validate", "--help"}) == 0) {
    EXPECT_EQ(RunTool({"desktop-file-validate", file}), 0);
  }
  Open(true);
  Check("s3m", true);
  Apply();
  Open(true);
  Check("s3m", false);
  Apply();
  // Here the launcher was made as a start menu item, so clearing the last type leaves the file and
  // takes out only its MimeType line.
  ASSERT_TRUE(std::filesystem::exists(file));
  std::ifstream in(file);
  const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(text.find("MimeType="), std::string::npos);
  EXPECT_NE(text.find("Exec=\"/opt/zelko player/bin/zelko\" %f"), std::string::npos);
}

TEST_F(DesktopRegistrationTest, TheDesktopIconGoesToTheUsersDesktopFolder) {
  if (RunTool({"xdg-user-dir", "DESKTOP"}) != 0) GTEST_SKIP() << "xdg-user-dirs missing";
  std::filesystem::create_directories(folders_.configHome);
  // The test does not create Bureau, so the folder name has to come from this file and
  // AddDesktopIcon has to make the folder.
  std::ofstream(folders_.configHome + "/user-dirs.dirs")
      << "XDG_DESKTOP_DIR=\"" << folder_ << "/Bureau\"\n";
  std::string file;
  ASSERT_TRUE(AddDesktopIcon(kProgram, folders_, &file));
  EXPECT_EQ(file, folder_ + "/Bureau/net.korvid.Zelko.desktop");
  const auto perms = std::filesystem::status(file).permissions();
  EXPECT_NE(perms & std::filesystem::perms::owner_exec, std::filesystem::perms::none);
  EXPECT_FALSE(
      std::filesystem::exists(folders_.dataHome + "/applications/net.korvid.Zelko.desktop"));
}

TEST(DesktopEntry, TheProgramIsQuotedForExec) {
  // Two layers of escaping: quoting puts a backslash before $, the quote and the backslash, then
  // the entry's string rule doubles each backslash. One backslash thus becomes four, and % becomes
  // %%.
  EXPECT_NE(
      DesktopEntryText("/a/$b\"c\\d%e", {}, false).find("Exec=\"/a/\\\\$b\\\\\"c\\\\\\\\d%%e\" %f"),
      std::string::npos);
  EXPECT_NE(DesktopEntryText("", {"audio/x-it"}, false).find("Exec=zelko %f\n"), std::string::npos);
  // A line break in the path would end the Exec line early, so the plain command name is used, as
  // for an empty path.
  EXPECT_NE(DesktopEntryText("/x\ny", {}, false).find("Exec=zelko %f\n"), std::string::npos);
}

TEST(DesktopEntry, EveryRowHasAType) {
  for (const ASSOCIATION& row : DefaultAssociations())
    EXPECT_FALSE(MimeTypeOf(row).empty()) << row.extension;
  EXPECT_EQ(MimeTypeOf(Row(DefaultAssociations(), "m15")), "audio/x-mod");
  // Shared types count once, so the 17 rows come to 12 types.
  EXPECT_EQ(MimeTypesOf(DefaultAssociations(), false).size(), 12u);
}

}  // namespace

namespace {

// A file that cannot be opened gives an empty string, which then fails the comparison.
std::string SourceFile(const std::string& name) {
  std::ifstream in(std::string(ZELKO_DATA_SOURCE_DIR) + "/" + name);
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// The files installed with the program say what the registration writes.
TEST(DesktopEntry, TheInstalledFilesAreTheOnesTheRegistrationWrites) {
  EXPECT_EQ(SourceFile(kMimePackageName), MimePackageText());
  AssociationTable all = DefaultAssociations();
  // Every row is marked, so the entry lists the types of the whole table.
  for (ASSOCIATION& row : all) row.associate = 1;
  // The empty program gives Exec=zelko, which does not depend on the install folder. A change to
  // the generated text has to be made in the installed file as well.
  EXPECT_EQ(SourceFile(kDesktopEntryName), DesktopEntryText("", MimeTypesOf(all, true), false));
}

}  // namespace
