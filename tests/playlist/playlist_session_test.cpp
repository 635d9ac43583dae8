// The current playlist: loading, dropped files, shuffle, and the editor's load, save and play,
// with the messages they show (on the shell tests' recording desktop).
#include "playlist_session.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "key_map.h"
#include "playlist_text.h"
#include "shell/fake_platform.h"
#include "support/corpus.h"
#include "zelko_menu.h"

namespace {

namespace fs = std::filesystem;
using Entries = std::vector<std::string>;

// A file that cannot be opened reads as empty text, so a comparison fails instead of the read
// throwing.
std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The session runs here without a player or a window: its settings are a plain struct, its desktop
// records the message boxes and file dialogs asked for, and its reload call only notes what it
// would have loaded.
class PlaylistSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The test's name and the process number keep tests and parallel runs apart. Removing the
    // folder first clears what an earlier run with the same number may have left.
    folder = TempPath("session-" +
                      std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()) +
                      "-" + std::to_string(getpid()));
    fs::remove_all(folder);
    fs::create_directories(folder);
    // A known stored path lets a test see whether playing something else has replaced it.
    SetText(settings.musicPath, "/music/stored.mod");
  }
  void TearDown() override { fs::remove_all(folder); }

  // An existing file is replaced, so a test can write the same list again with other content.
  std::string Write(const std::string& name, const std::string& bytes) {
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path;
  }
  std::vector<std::string> MessageTexts() const {
    std::vector<std::string> texts;
    for (const MessageBoxRequest& m : platform.messages) texts.push_back(m.text);
    return texts;
  }

  std::string folder;
  Settings settings;
  FakePlatform platform;
  std::string programPath = "/opt/zelko/bin/zelko";
  std::vector<std::pair<std::string, int>> reloads;  // the file and index each reload saw
  // The session is declared last because the members it is given, and the log its callback fills,
  // must be constructed before it. The callback reads the settings at the moment of the reload,
  // which catches a path that is there only for that long.
  PlaylistSession session{settings, platform, programPath, [this] {
                            reloads.emplace_back(settings.musicPath, settings.playlistIndex);
                          }};
};

TEST_F(PlaylistSessionTest, ALoadedListGivesItsEntriesAndATooLongOneIsRefused) {
  // The blank line adds no entry, since a run of line ends separates only once, and both kinds of
  // line end are taken.
  const std::string list = Write("list.qxp", "/m/a b.mod\n\n/m/c.mod\r\n");
  ASSERT_TRUE(session.Load(list));
  EXPECT_EQ(session.Count(), 2);
  EXPECT_EQ(session.Entry(0), "/m/a b.mod");
  EXPECT_EQ(session.Entry(1), "/m/c.mod");
  EXPECT_EQ(session.Entry(2), "") << "beyond the last";

  // The same path now holds 40960 bytes. The failed load also drops the two entries loaded before.
  Write("list.qxp", std::string(40 * 1024, 'x'));
  EXPECT_FALSE(session.Load(list));
  EXPECT_EQ(session.Count(), 0);
  EXPECT_EQ(MessageTexts(), Entries{kPlaylistTooLong});
  EXPECT_TRUE(session.Refused());
  // This failure clears the refused mark and adds no message, so the caller can tell a list that
  // was turned down from one that is not there.
  EXPECT_FALSE(session.Load(folder + "/missing.qxp"));
  EXPECT_EQ(platform.messages.size(), 1u) << "a missing list is the module load's to report";
  EXPECT_FALSE(session.Refused());

  // The name has 305 characters (1 + 300 + 4). The list itself still loads; only asking for the
  // entry gives nothing.
  Write("long.qxp", "/" + std::string(300, 'a') + ".mod\r\n");
  ASSERT_TRUE(session.Load(folder + "/long.qxp"));
  EXPECT_EQ(session.Entry(0), "") << "a name too long for the module file name";
}

TEST_F(PlaylistSessionTest, OneDroppedFilePlaysWithoutBecomingTheStoredFile) {
  // A list entry is current at first, so the -1 below shows that the drop switches to a single
  // module.
  settings.playlistIndex = 1;
  session.Drop({"/music/dropped one.xm"});
  ASSERT_EQ(reloads.size(), 1u);
  // The reload saw the dropped file as the music path, while after the drop the stored path is
  // back in the settings.
  EXPECT_EQ(reloads[0], (std::pair<std::string, int>{"/music/dropped one.xm", -1}));
  EXPECT_STREQ(settings.musicPath, "/music/stored.mod");
  // The ending is matched in either case, here .LNK and .desktop, and neither drop causes a
  // reload.
  session.Drop({"/desktop/Tune.LNK"});
  session.Drop({"/desktop/zelko.desktop"});
  EXPECT_EQ(reloads.size(), 1u) << "shortcuts are ignored";
}

TEST_F(PlaylistSessionTest, SeveralDroppedFilesBuildTheList) {
  // Two of the five are shortcuts and are left out. The other three become the list in the order
  // dropped, and play starts at entry 0.
  session.Drop({"/m/a.mod", "/m/short.lnk", "/m/b c.it", "/m/player.desktop", "/m/d.xm"});
  ASSERT_EQ(reloads.size(), 1u);
  EXPECT_EQ(reloads[0].second, 0);
  EXPECT_EQ(session.Count(), 3);
  EXPECT_EQ(session.Text(), "/m/a.mod\r\n/m/b c.it\r\n/m/d.xm\r\n");

  session.Drop({"/m/x.lnk", "/m/y.lnk"});
  EXPECT_EQ(session.Count(), 3) << "nothing taken: the list stays";
  // An entry is 41 bytes and 2 for its line end, so 2000 of them make 86000. The refusal comes
  // before the current list is touched: its three entries stay and nothing is reloaded.
  session.Drop(Entries(2000, "/music/a rather long folder name/song.mod"));
  EXPECT_EQ(MessageTexts(), Entries{kPlaylistTooLong});
  EXPECT_EQ(session.Count(), 3);
  EXPECT_EQ(reloads.size(), 1u);
}

TEST_F(PlaylistSessionTest, ShuffleChangesTheOrderNotTheList) {
  Write("list.qxp", "/m/0.mod\r\n/m/1.mod\r\n/m/2.mod\r\n/m/3.mod\r\n/m/4.mod\r\n");
  ASSERT_TRUE(session.Load(folder + "/list.qxp"));
  // Entry 3 is playing when shuffle goes on. The index becomes 0 and the shuffled order puts entry
  // 3 there, so the music need not change.
  settings.playlistIndex = 3;
  session.SetShuffle(true);
  EXPECT_EQ(settings.playlistIndex, 0);
  EXPECT_EQ(session.Entry(0), "/m/3.mod") << "the entry playing stays current";
  // Five different names at the positions 0 to 4 mean that each entry has one place in the order.
  // The text keeps the list's own order.
  std::set<std::string> played;
  for (int i = 0; i < 5; ++i) played.insert(session.Entry(i));
  EXPECT_EQ(played.size(), 5u);
  EXPECT_EQ(session.Entry(5), "");
  EXPECT_EQ(session.Text(), "/m/0.mod\r\n/m/1.mod\r\n/m/2.mod\r\n/m/3.mod\r\n/m/4.mod\r\n");

  settings.playlistIndex = 2;
  // The entry is read first because its place in the order is random. Switching shuffle off has to
  // turn the index back into a list position: if position 2 stands for list entry 4, the index
  // becomes 4.
  const std::string current = session.Entry(2);
  session.SetShuffle(false);
  EXPECT_EQ(session.Entry(settings.playlistIndex), current);
}

TEST_F(PlaylistSessionTest, TheEditorSavesUnderItsNameAndRefusesWhatDoesNotFit) {
  const Entries entries = {"/m/a b.mod", "/m/c.it"};
  // A name without an ending gets .qxp, and the path remembered is the one really written. The
  // .txt below is an ending already and stays.
  ASSERT_TRUE(session.Save(folder + "/list", entries));
  EXPECT_EQ(Read(folder + "/list.qxp"), "/m/a b.mod\r\n/m/c.it\r\n");
  EXPECT_EQ(session.LastPlaylistPath(), folder + "/list.qxp");
  EXPECT_EQ(session.Text(), "/m/a b.mod\r\n/m/c.it\r\n") << "the saved list is the current text";
  ASSERT_TRUE(session.Save(folder + "/list.txt", entries));
  EXPECT_TRUE(fs::exists(folder + "/list.txt"));
  EXPECT_FALSE(fs::exists(folder + "/list.txt.qxp"));

  const Entries huge(2000, "/music/a rather long folder name/song.mod");
  // The length is checked before the file is opened for writing, so both the saved file and the
  // current text outlive the refusal.
  EXPECT_FALSE(session.Save(folder + "/list", huge));
  EXPECT_EQ(Read(folder + "/list.qxp"), "/m/a b.mod\r\n/m/c.it\r\n") << "nothing overwritten";
  EXPECT_EQ(session.Text(), "/m/a b.mod\r\n/m/c.it\r\n");
  EXPECT_FALSE(session.Save(folder + "/no such folder/list", entries));
  // The two saves that worked showed nothing; the two that failed showed one message each, in this
  // order.
  ASSERT_EQ(platform.messages.size(), 2u);
  EXPECT_EQ(platform.messages[0].text, kPlaylistTooLong);
  EXPECT_EQ(platform.messages[1].text, "Error while saving Playlist");
  EXPECT_EQ(platform.messages[1].caption, programPath);
}

TEST_F(PlaylistSessionTest, TheEditorLoadsPlaysOneAndPlaysTheList) {
  // Unlike Load, reading for the editor reports a missing file itself.
  EXPECT_FALSE(session.ReadForEditor(folder + "/missing.qxp").has_value());
  Write("big.qxp", std::string(40 * 1024, 'x'));
  EXPECT_FALSE(session.ReadForEditor(folder + "/big.qxp").has_value());
  EXPECT_EQ(MessageTexts(), (Entries{"Error while loading Playlist", kPlaylistTooLong}));
  Write("list.qxp", "/m/a.mod\r\n/m/b.mod\r\n");
  EXPECT_EQ(session.ReadForEditor(folder + "/list.qxp"), (Entries{"/m/a.mod", "/m/b.mod"}));

  session.PlayOne("/m/b.mod");
  ASSERT_EQ(reloads.size(), 1u);
  // The index -1 marks a module played by itself, as with one dropped file.
  EXPECT_EQ(reloads[0], (std::pair<std::string, int>{"/m/b.mod", -1}));

  // The arguments are the entries, the selected row and the editor's window position, which ends
  // up in the settings.
  ASSERT_TRUE(session.PlayAndExit(Entries{"/m/x.mod", "/m/y.mod", "/m/z.mod"}, 2, {40, 60}));
  EXPECT_EQ(settings.plePos.x, 40);
  EXPECT_EQ(settings.plePos.y, 60);
  EXPECT_EQ(session.Count(), 3);
  EXPECT_EQ(reloads.back().second, 2);
  // Without a selection the row is -1, which as an index would mean a single module, so it has to
  // become 0.
  ASSERT_TRUE(session.PlayAndExit(Entries{"/m/x.mod"}, -1, {0, 0}));
  EXPECT_EQ(reloads.back().second, 0) << "nothing selected: the first entry";
}

TEST_F(PlaylistSessionTest, TheFileDialogStartsAtTheLastListAndRemembersTheChoice) {
  platform.openAnswer = OpenFileResult{folder + "/chosen.m3u", 0};
  EXPECT_EQ(session.ChooseFile(false), folder + "/chosen.m3u");
  // An empty answer stands for a cancelled dialog. It gives no file and leaves the last list's
  // path as it was.
  platform.openAnswer = std::nullopt;
  EXPECT_FALSE(session.ChooseFile(true).has_value());
  ASSERT_EQ(platform.openRequests.size(), 2u);
  EXPECT_EQ(platform.openRequests[0].title, "Load Playlist");
  EXPECT_EQ(platform.openRequests[1].title, "Add Playlist");
  // The second dialog opens in the folder of the first one's choice. That file was never written:
  // only its path counts.
  EXPECT_EQ(platform.openRequests[1].initialDirectory, folder);
  ASSERT_EQ(platform.openRequests[0].filters.size(), 1u);
  EXPECT_EQ(platform.openRequests[0].filters[0].patterns, "*.qxp;*.m3u;*.m3u8");
  EXPECT_EQ(session.LastPlaylistPath(), folder + "/chosen.m3u");
}

}  // namespace

namespace {

TEST(ShuffleMenuItem, FollowsRepeatPlaylistAndCarriesTheCheckMark) {
  for (bool on : {false, true}) {
    ZelkoMenuState state;
    state.shuffle = on;
    MenuModel menu = BuildZelkoMenu(state);
    const MenuEntry* options = nullptr;
    for (const MenuEntry& e : menu.entries)
      if (e.kind == MenuEntry::Kind::kSubmenu && e.text == "Options") options = &e;
    ASSERT_NE(options, nullptr);
    auto at = std::find_if(options->entries.begin(), options->entries.end(),
                           [](const MenuEntry& e) { return e.id == 206; });
    ASSERT_NE(at, options->entries.end());
    // The entry after id 206 is read through at[1], so it must be known to exist first.
    ASSERT_NE(at + 1, options->entries.end());
    EXPECT_EQ(at[1].id, 219);
    EXPECT_EQ(at[1].text, "S&huffle\t Alt+H");
    EXPECT_EQ(at[1].checked, on);
  }
  // The menu entry and the key both lead to the same command, so they cannot drift apart unseen.
  EXPECT_EQ(CommandForMenu(219), std::optional<int>(PC_SHUFFLE));
  EXPECT_EQ(CommandForKey(KeyCode('h', kKeyAlt)), std::optional<int>(PC_SHUFFLE));
}

}  // namespace
