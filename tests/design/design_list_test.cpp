// Finding the installed designs: the folders, the header fields, the order of the list, the menu
// of designs and the choice of the design at start-up.
#include "design/design_list.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "design_writer.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Each test of this fixture works in an empty folder of its own, named by process and test, and
// removes it afterwards.
class DesignListTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = TempPath("design_list_" + std::to_string(getpid()) + "_" +
                     ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_);
  }
  void TearDown() override { fs::remove_all(root_); }

  std::string Folder(const std::string& name) {
    std::string f = root_ + "/" + name;
    fs::create_directories(f);
    return f;
  }
  // Writes an archive whose comment is a design header with the author, name and schemes lines in
  // that order. It returns nothing because ASSERT needs a void function.
  static void WriteDesign(const std::string& path, const std::string& name,
                          const std::string& schemes = "One",
                          const std::string& author = "Tester") {
    TestDesign d;
    d.comment = "ZelkoPlayer design file\r\nAuthor:" + author + "\r\nName:" + name +
                "\r\nSchemes:" + schemes + "\r\n";
    ASSERT_TRUE(d.Write(path)) << path;
  }

  std::string root_;
};

TEST_F(DesignListTest, SortedByNameWhateverTheFolder) {
  std::string first = Folder("installed"), second = Folder("user");
  WriteDesign(first + "/b.des", "B", "Big,Small");
  WriteDesign(second + "/a.des", "A");
  DesignList list;
  DesignResult r = FindDesigns(list, {first, second, root_ + "/missing"});
  ASSERT_TRUE(r.ok()) << r.message;
  ASSERT_EQ(list.designs.size(), 2u);
  EXPECT_EQ(list.designs[0].name, "A");
  EXPECT_EQ(list.designs[0].fileName, second + "/a.des");
  EXPECT_EQ(list.designs[1].name, "B");
  EXPECT_EQ(list.designs[1].schemeCount, 2);
  EXPECT_EQ(list.designs[1].schemeNames, (std::vector<std::string>{"Big", "Small"}));
  EXPECT_EQ(list.designs[1].author, "Tester");
  EXPECT_EQ(list.designs[1].fileSize, fs::file_size(first + "/b.des"));
  EXPECT_EQ(FindDesignIndex(list, first + "/b.des"), 1);
  EXPECT_EQ(FindDesignIndex(list, first + "/B.DES"), -1) << "paths keep their case";

  // Built once: a later call leaves the list as it is.
  WriteDesign(first + "/c.des", "C");
  EXPECT_TRUE(FindDesigns(list, {first, second}).ok());
  EXPECT_EQ(list.designs.size(), 2u);
}

TEST_F(DesignListTest, FileThatIsNotAnArchiveIsLeftOut) {
  std::string f = Folder("designs");
  // This one has the extension but is not an archive, while the text file below has another
  // extension. The name good.DES shows that the extension may be in capitals.
  std::ofstream(f + "/junk.des") << "not a design at all";
  std::ofstream(f + "/notes.txt") << "ignored";
  WriteDesign(f + "/good.DES", "Good");
  DesignList list;
  ASSERT_TRUE(FindDesigns(list, {f}).ok());
  ASSERT_EQ(list.designs.size(), 1u);
  EXPECT_EQ(list.designs[0].name, "Good");
}

TEST_F(DesignListTest, NoDesignIsFatal) {
  std::string f = Folder("empty");
  std::ofstream(f + "/junk.des") << "x";
  DesignList list;
  DesignResult r = FindDesigns(list, {f, root_ + "/none"});
  EXPECT_TRUE(r.fatal());
  EXPECT_EQ(r.message, kNoDesignsFound);
}

TEST_F(DesignListTest, TheSameFolderTwiceListsEachDesignOnce) {
  std::string f = Folder("designs");
  WriteDesign(f + "/a.des", "A");
  DesignList list;
  // The second spelling names the same folder, and the stored path below is the plain one.
  ASSERT_TRUE(FindDesigns(list, {f, root_ + "/designs/.", f}).ok());
  ASSERT_EQ(list.designs.size(), 1u);
  EXPECT_EQ(list.designs[0].fileName, f + "/a.des");
}

TEST_F(DesignListTest, PathsAreAbsolute) {
  std::string f = Folder("designs");
  WriteDesign(f + "/a.des", "A");
  std::filesystem::path here = std::filesystem::current_path();
  std::filesystem::current_path(root_);
  DesignList list;
  DesignResult r = FindDesigns(list, {"designs"});
  // The working folder is put back before the checks, since a failed ASSERT would otherwise leave
  // the process in a folder that TearDown removes.
  std::filesystem::current_path(here);
  ASSERT_TRUE(r.ok()) << r.message;
  EXPECT_EQ(list.designs.at(0).fileName, f + "/a.des");
}

TEST(DesignHeader, FieldsFollowTheColons) {
  struct Case {
    std::string header, author, name;
    std::vector<std::string> schemes;
  };
  // Fields are found by counting colons, not by their labels: the first colon starts the author,
  // the second the name and the third the schemes, each running to the end of its line. In Ann:Bee
  // the second colon is the author's own, so the name is Bee and the schemes are Neat. Missing
  // scheme text still gives one empty scheme name.
  const Case cases[] = {
      {"ZelkoPlayer design file\r\nAuthor:Ann\r\nName:Neat\r\nSchemes:Big,Small\r\n",
       "Ann",
       "Neat",
       {"Big", "Small"}},
      // An author with a colon shifts the fields by one.
      {"ZelkoPlayer design file\r\nAuthor:Ann:Bee\r\nName:Neat\r\nSchemes:Big\r\n",
       "Ann:Bee",
       "Bee",
       {"Neat"}},
      {"no colons at all", "", "", {""}},
      {"Author:Ann", "Ann", "", {""}},
  };
  for (const Case& c : cases) {
    DESIGNENTRY e;
    ParseDesignHeader(c.header.data(), c.header.size(), e);
    EXPECT_EQ(e.author, c.author) << c.header;
    EXPECT_EQ(e.name, c.name) << c.header;
    EXPECT_EQ(e.schemeNames, c.schemes) << c.header;
    EXPECT_EQ(e.schemeCount, static_cast<int>(c.schemes.size()));
  }
}

TEST(DesignHeader, OnlyTheFirstBytesAreRead) {
  // A header whose scheme text runs on without a control character stops at the read size.
  std::string header = "Author:A\rName:N\rSchemes:" + std::string(2000, 'x');
  DESIGNENTRY e;
  ParseDesignHeader(header.data(), header.size(), e);
  // The scheme text starts at offset 24, so what is kept is the read size less 24 characters.
  EXPECT_EQ(e.schemeNames.at(0).size(), kDesignHeaderBytes - header.find("x"));
}

TEST(DesignFolders, InstalledThenUserThenBuild) {
  const char* saved = std::getenv("XDG_DATA_HOME");
  // Copied, because setenv may invalidate the pointer that getenv returned. The environment
  // belongs to the whole process, so the old value is put back at the end.
  std::string keep = saved ? saved : "";
  setenv("XDG_DATA_HOME", "/home/u/data", 1);
  EXPECT_EQ(DesignFolders("/usr/share/zelko", "/src/build/share/zelko"),
            (std::vector<std::string>{"/usr/share/zelko/designs", "/home/u/data/zelko/designs",
                                      "/src/build/share/zelko/designs"}));
  setenv("XDG_DATA_HOME", "relative/is/ignored", 1);
  std::string home = std::getenv("HOME") ? std::getenv("HOME") : "";
  // An empty build folder adds no entry, so two folders remain; the relative path is passed over
  // for the one under HOME.
  std::vector<std::string> folders = DesignFolders("/usr/share/zelko", "");
  if (!home.empty()) {
    ASSERT_EQ(folders.size(), 2u);
    EXPECT_EQ(folders[1], home + "/.local/share/zelko/designs");
  }
  if (saved)
    setenv("XDG_DATA_HOME", keep.c_str(), 1);
  else
    unsetenv("XDG_DATA_HOME");
}

DesignList MenuList() {
  DesignList list;
  list.found = true;
  DESIGNENTRY one;
  one.name = "Plain";
  one.schemeNames = {"Only"};
  one.schemeCount = 1;
  DESIGNENTRY many;
  many.name = "Many";
  many.schemeNames = {"Big", "Small", "Tiny"};
  many.schemeCount = 3;
  list.designs = {one, many};
  return list;
}

// An id is 2000 + 32 * design + scheme, so 2034 is design 1, scheme 2. A design with one scheme is
// an item itself; one with several is a popup with id -1 whose schemes carry the ids.
TEST(QuickDesignSelect, ItemsAndPopupsWithTheirIds) {
  DesignList list = MenuList();
  std::vector<DesignMenuItem> menu = QuickDesignMenu(list);
  ASSERT_EQ(menu.size(), 2u);
  EXPECT_EQ(menu[0].text, "Plain");
  EXPECT_EQ(menu[0].id, 2000);
  EXPECT_TRUE(menu[0].schemes.empty());
  EXPECT_EQ(menu[1].text, "Many");
  EXPECT_EQ(menu[1].id, -1);
  ASSERT_EQ(menu[1].schemes.size(), 3u);
  EXPECT_EQ(menu[1].schemes[2].text, "Tiny");
  EXPECT_EQ(menu[1].schemes[2].id, 2000 + 32 + 2);

  int d = -1, s = -1;
  EXPECT_TRUE(DesignMenuChoice(list, 2034, d, s));
  EXPECT_EQ(d, 1);
  EXPECT_EQ(s, 2);
  // The refused ids lie just outside the list: 2035 is scheme 3 of design 1, 2001 is scheme 1 of
  // design 0, 2064 is design 2, and 1999 is below the first id.
  EXPECT_FALSE(DesignMenuChoice(list, 2035, d, s)) << "no fourth scheme";
  EXPECT_FALSE(DesignMenuChoice(list, 2001, d, s)) << "Plain has one scheme";
  EXPECT_FALSE(DesignMenuChoice(list, 2064, d, s)) << "no third design";
  EXPECT_FALSE(DesignMenuChoice(list, 1999, d, s));

  EXPECT_TRUE(DesignMenuItemChecked(2000, 0, 0, list));
  EXPECT_FALSE(DesignMenuItemChecked(2000, 1, 0, list));
  // 2033 is design 1, scheme 1, the current pair; 2032 is scheme 0 of the same design, so it stays
  // unchecked.
  EXPECT_TRUE(DesignMenuItemChecked(2033, 1, 1, list));
  EXPECT_FALSE(DesignMenuItemChecked(2032, 1, 1, list));
  EXPECT_TRUE(DesignMenuPopupChecked(1, 1));
}

TEST_F(DesignListTest, StartUpFallsBackToTheFirstDesign) {
  std::string f = Folder("designs");
  WriteDesign(f + "/b.des", "B", "X,Y");
  WriteDesign(f + "/a.des", "A");
  DesignList list;
  ASSERT_TRUE(FindDesigns(list, {f}).ok());
  // Sorting by name puts A first, so b.des has index 1 although it was written first.
  DesignChoice kept = ChooseStartDesign(list, f + "/b.des", 1);
  EXPECT_EQ(kept.design, 1);
  EXPECT_EQ(kept.scheme, 1);
  EXPECT_FALSE(kept.lastMissing);

  // A design that is not listed gives the first one with scheme 0; the remembered scheme 1 is
  // dropped along with the design it belonged to.
  DesignChoice gone = ChooseStartDesign(list, f + "/removed.des", 1);
  EXPECT_EQ(gone.design, 0);
  EXPECT_EQ(gone.scheme, 0);
  EXPECT_TRUE(gone.lastMissing);

  // The list still has the entry, so the choice must look at the file itself.
  fs::remove(f + "/b.des");  // listed, but deleted since
  EXPECT_TRUE(ChooseStartDesign(list, f + "/b.des", 1).lastMissing);
}

}  // namespace
