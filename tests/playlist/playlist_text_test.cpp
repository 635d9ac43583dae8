// The playlist text and files: the separator rule, entries, the buffer's limit, M3U lists, the
// name a list is saved under, writing; the editor's moves and placement; the shuffled order;
// skipping entries that do not load.
#include "playlist_text.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>

#include "error_messages.h"
#include "playlist_editor_list.h"
#include "playlist_file.h"
#include "playlist_session.h"
#include "qx.h"
#include "support/corpus.h"

namespace {

namespace fs = std::filesystem;

// Each test gets an empty folder and removes it at its end. A test that stops early leaves it
// behind, and the next use of the same name clears it.
std::string Folder(const std::string& name) {
  std::string folder = TempPath("playlist-" + name + "-" + std::to_string(getpid()));
  fs::remove_all(folder);
  fs::create_directories(folder);
  return folder;
}

void Write(const std::string& path, const std::string& bytes) {
  std::ofstream(path, std::ios::binary) << bytes;
}

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

using Entries = std::vector<std::string>;

// An entry runs up to the next separator, and a run of separators counts as one. Line ends at the
// end of the text therefore add no entry, while those at its start close an entry before the first
// name.
TEST(PlaylistText, TheSeparatorRuleGivesTheEntries) {
  struct Case {
    std::string text;
    Entries entries;
  } cases[] = {
      {"/music/my song.mod\r\n/music/b.xm\r\n", {"/music/my song.mod", "/music/b.xm"}},
      {"/music/my song.mod\n/music/b.xm\n", {"/music/my song.mod", "/music/b.xm"}},
      {"/music/my song.mod\r\n\r\n\n\r\n/music/b.xm", {"/music/my song.mod", "/music/b.xm"}},
      {"\r\n/a.mod\r\n", {"", "/a.mod"}},                    // separators first: an empty entry 0
      {"/a.mod\t/b.mod", {"/a.mod", "/b.mod"}},              // a tab is a separator
      {" /x y .mod \r\n", {" /x y .mod "}},                  // blanks are not
      {"/m\xC3\xBCsik.mod\x15", {"/m\xC3\xBCsik.mod\x15"}},  // nor bytes 21 and 0x80 up
      {"", {}},
      {"\r\n", {""}},
  };
  // Three ways into the same rule must agree for each text: all entries at once, their number, and
  // one entry by its index.
  for (const Case& c : cases) {
    EXPECT_EQ(PlaylistEntries(c.text), c.entries) << c.text;
    EXPECT_EQ(PlaylistCount(c.text), static_cast<int>(c.entries.size())) << c.text;
    for (size_t n = 0; n < c.entries.size(); ++n) {
      std::string out = "old";
      // False means the entry exists. The old content of the string shows that it is replaced even
      // when the entry has no characters.
      EXPECT_FALSE(PlaylistEntry(c.text, static_cast<int>(n), out));
      EXPECT_EQ(out, c.entries[n]);
    }
  }
}

TEST(PlaylistText, AnEntryBeyondTheLastIsEmptyAndLoadsAsAMissingFile) {
  std::string out = "old";
  // With two entries the last index is 1, so 2 is past the end, and true reports that. A negative
  // index is answered the same way.
  EXPECT_TRUE(PlaylistEntry("/a.mod\r\n/b.mod\r\n", 2, out));
  EXPECT_EQ(out, "");
  EXPECT_TRUE(PlaylistEntry("/a.mod\r\n", -1, out));

  cQXEngine* engine = qxCreateEngine();
  ASSERT_NE(engine, nullptr);
  cBasePlayer* player =
      engine->CreatePlayer(0, QX_WAVEOUT_DEVICE, QX_DEFAULT_DEVICE_OPTIONS, nullptr);
  ASSERT_NE(player, nullptr);
  // A real player is given the name and answers with the error of a file that is not there, so
  // running past the list ends in an ordinary message.
  const int error = player->Load(out.c_str(), nullptr, 0);
  EXPECT_EQ(error, QX_ERR_FILE_NOT_FOUND);
  EXPECT_EQ(ErrorMessage(error), "Module not found.\nTry to find it on the disc.");
  // The player goes before the engine that created it.
  player->Delete();
  engine->Destroy();
}

TEST(PlaylistText, TheListAndItsTextWithinTheBuffer) {
  const Entries entries = {"/music/a b.mod", "", "/music/c.it"};
  // The middle entry leaves two line ends in a row. Read back by the separator rule they count as
  // one, so such an entry does not survive a save and a load.
  std::optional<std::string> text = PlaylistTextOf(entries);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "/music/a b.mod\r\n\r\n/music/c.it\r\n");

  // 32766 bytes of text fit beside the two terminating zeros; one byte more is refused.
  const Entries full = {std::string(kPlaylistTextLimit - 2, 'a')};
  // Each entry is followed by a two-byte line end, so the longest single entry is 32764 bytes,
  // which makes a text of 32766.
  ASSERT_TRUE(PlaylistTextOf(full).has_value());
  EXPECT_EQ(PlaylistTextOf(full)->size(), kPlaylistTextLimit);
  EXPECT_FALSE(PlaylistTextOf(Entries{std::string(kPlaylistTextLimit - 1, 'a')}).has_value());
  // The sum counts and not the single name: 4000 times 21 + 2 bytes is 92000.
  EXPECT_FALSE(PlaylistTextOf(Entries(4000, "/music/0123456789.mod")).has_value());
}

TEST(PlaylistFile, ReadingAListWithinTheBufferAndRefusingOneBeyond) {
  const std::string folder = Folder("read");
  const std::string list = folder + "/list.qxp";
  Write(list, "/music/a b.mod\r\n/music/c.xm\r\n");
  PlaylistRead read = ReadPlaylistFile(list);
  EXPECT_TRUE(read.ok());
  EXPECT_EQ(read.text, "/music/a b.mod\r\n/music/c.xm\r\n");

  // A file of exactly the limit is still read.
  Write(list, std::string(kPlaylistTextLimit, 'x'));
  EXPECT_TRUE(ReadPlaylistFile(list).ok());
  Write(list, std::string(40 * 1024, 'x'));
  read = ReadPlaylistFile(list);
  EXPECT_EQ(read.error, PlaylistReadError::kTooLong);
  // A list that is too long gives no text at all, not its first part.
  EXPECT_EQ(read.text, "");

  EXPECT_EQ(ReadPlaylistFile(folder + "/missing.qxp").error, PlaylistReadError::kCannotOpen);
  // On Linux a folder can be opened for reading and fails only at the read itself, so it is a case
  // apart from the missing file.
  EXPECT_EQ(ReadPlaylistFile(folder).error, PlaylistReadError::kCannotOpen);  // a folder
  fs::remove_all(folder);
}

TEST(PlaylistFile, M3uListsWithCommentsAndRelativePaths) {
  const std::string folder = Folder("m3u");
  const std::string list = folder + "/lists/songs.M3U8";
  fs::create_directories(folder + "/lists");
  // The first three bytes are the UTF-8 byte order mark. Unless it is dropped, the first line does
  // not begin with # and would be taken for a song.
  Write(list,
        "\xEF\xBB\xBF#EXTM3U\r\n"
        "#EXTINF:123,Artist - Title\r\n"
        "first song.mod\r\n"
        "\r\n"
        "  ../other/second.xm  \n"
        "/abs/third.it\n"
        "file:///abs/with%20blank.s3m\n"
        "http://radio.example/stream\n"
        "# the end");
  PlaylistRead read = ReadPlaylistFile(list);
  ASSERT_TRUE(read.ok());
  // The plain name gets the list's folder before it. The second loses its outer blanks, and its
  // ".." is worked out, so lists/../other becomes other. The file address becomes a path with %20
  // as a blank, and the stream address is left out, as are the # lines.
  EXPECT_EQ(PlaylistEntries(read.text),
            (Entries{folder + "/lists/first song.mod", folder + "/other/second.xm", "/abs/third.it",
                     "/abs/with blank.s3m"}));
  EXPECT_TRUE(IsPlaylistPath("a.qxp") && IsPlaylistPath("A.QXP") && IsPlaylistPath("a.m3u") &&
              IsPlaylistPath("a.M3U8"));
  // The whole ending has to match after its dot: "qxp" has no dot, and "m3u9" only begins like a
  // known ending.
  EXPECT_FALSE(IsPlaylistPath("a.mod") || IsPlaylistPath("qxp") || IsPlaylistPath("a.m3u9"));

  // Relative entries made absolute must still fit the buffer.
  std::string many;
  for (int i = 0; i < 3000; ++i) many += "song" + std::to_string(i) + ".mod\n";
  Write(list, many);
  EXPECT_EQ(ReadPlaylistFile(list).error, PlaylistReadError::kTooLong);
  fs::remove_all(folder);
}

TEST(PlaylistFile, TheSaveNameAndWritingTheText) {
  // Only the last part of the path is searched for an ending: the dot in "folder.d" does not
  // count, so that list still gets .qxp.
  for (auto [chosen, saved] : {std::pair{"/m/list", "/m/list.qxp"},
                               {"/m/list.txt", "/m/list.txt"},
                               {"/m/list.qxp", "/m/list.qxp"},
                               {"/m/folder.d/list", "/m/folder.d/list.qxp"}})
    EXPECT_EQ(PlaylistSaveName(chosen), saved) << chosen;

  const std::string folder = Folder("write");
  const std::string path = folder + "/list.qxp";
  ASSERT_EQ(WritePlaylistFile(path, "/a.mod\r\n/b c.mod\r\n"), PlaylistWriteError::kNone);
  EXPECT_EQ(Read(path), "/a.mod\r\n/b c.mod\r\n");  // no terminating zero
  EXPECT_EQ(WritePlaylistFile(path, std::string(40 * 1024, 'x')), PlaylistWriteError::kTooLong);
  EXPECT_EQ(Read(path), "/a.mod\r\n/b c.mod\r\n") << "nothing overwritten";
  // The missing folders are not created. If they were, the count below would find a second entry
  // beside list.qxp.
  EXPECT_EQ(WritePlaylistFile(folder + "/no/such/folder/list.qxp", "x"),
            PlaylistWriteError::kCannotWrite);
  EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1)
      << "no temporary file left";
  fs::remove_all(folder);
}

TEST(PlaylistEditorList, MovesWrapAroundAndKeepTheSelection) {
  // A direction of +1 moves down and -1 moves up. With b and c selected and +1, both go down one
  // place and d comes up in front of them: a, d, b, c. With a and d selected, d wraps to the top
  // and a follows it to the second row.
  struct Case {
    std::vector<bool> selected;
    int direction;
    Entries entries;
    std::vector<bool> selectedAfter;
  } cases[] = {
      {{0, 0, 0, 1}, +1, {"d", "a", "b", "c"}, {1, 0, 0, 0}},  // the last wraps to the top
      {{1, 0, 0, 0}, -1, {"b", "c", "d", "a"}, {0, 0, 0, 1}},  // the first wraps to the end
      {{0, 1, 0, 0}, +1, {"a", "c", "b", "d"}, {0, 0, 1, 0}},
      {{0, 1, 0, 0}, -1, {"b", "a", "c", "d"}, {1, 0, 0, 0}},
      {{0, 1, 1, 0}, +1, {"a", "d", "b", "c"}, {0, 0, 1, 1}},
      {{1, 0, 0, 1}, +1, {"d", "a", "b", "c"}, {1, 1, 0, 0}},
      {{1, 1, 1, 1}, -1, {"b", "c", "d", "a"}, {1, 1, 1, 1}},
      {{0, 0, 0, 0}, +1, {"a", "b", "c", "d"}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    Entries entries = {"a", "b", "c", "d"};
    std::vector<bool> selected = c.selected;
    // Both lists are changed in place and must have the same length, since a selection mark
    // travels with its entry.
    MoveSelectedEntries(entries, selected, c.direction);
    EXPECT_EQ(entries, c.entries);
    EXPECT_EQ(selected, c.selectedAfter);
  }
}

TEST(PlaylistEditorList, TheStoredPositionOrTheCentre) {
  // The window is 345 by 400 on a screen of 1024 by 768. A stored x of 679 ends at 1024, which is
  // not below the width, so the window is centred at 339, 184. An x of 678 ends at 1023 and a y of
  // 367 at 767, and both are kept. One coordinate out of range replaces both.
  struct Case {
    WindowPos stored, placed;
  } cases[] = {
      {{100, 50}, {100, 50}},
      {{-1, -1}, {(1024 - 345) / 2, (768 - 400) / 2}},  // the default centres
      {{0, 0}, {0, 0}},
      {{1024 - 345, 10}, {(1024 - 345) / 2, (768 - 400) / 2}},  // right edge at the width
      {{1024 - 346, 767 - 400}, {1024 - 346, 767 - 400}},
      {{10, -5}, {(1024 - 345) / 2, (768 - 400) / 2}},
  };
  for (const Case& c : cases) {
    WindowPos p = EditorPlacement(c.stored, 345, 400, 1024, 768);
    EXPECT_EQ(p.x, c.placed.x) << c.stored.x << "," << c.stored.y;
    EXPECT_EQ(p.y, c.placed.y) << c.stored.x << "," << c.stored.y;
  }
}

TEST(PlaylistShuffle, EveryEntryOnceWithTheChosenOneFirst) {
  // A fixed seed gives the same orders on each run, so a failure can be repeated.
  std::mt19937 random(7);
  // The value -1 means that no entry is asked to come first; 0 and 9 are the two ends of the list.
  for (int first : {-1, 0, 4, 9}) {
    std::vector<int> order = ShuffledOrder(10, first, random);
    // Ten different whole numbers with 0 as the least and 9 as the greatest can only be 0 to 9,
    // each once.
    EXPECT_EQ(std::set<int>(order.begin(), order.end()).size(), 10u);
    EXPECT_EQ(*std::min_element(order.begin(), order.end()), 0);
    EXPECT_EQ(*std::max_element(order.begin(), order.end()), 9);
    if (first >= 0) {
      EXPECT_EQ(order[0], first);
    }
  }
  // An empty list has no entry 0 to put first, and the result is simply empty.
  EXPECT_TRUE(ShuffledOrder(0, 0, random).empty());
}

TEST(PlaylistSkip, EntriesThatDoNotLoadAreSkipped) {
  // Entries by their load result; the index the load ends on, the loads made, whether the error
  // is shown.
  struct Case {
    // A result of 0 is a load that worked, other numbers are errors. From entry 1 of {0, 2, 2}
    // without repeat, two loads fail and the list ends with index -1 and no report, as entry 0 was
    // not tried. With repeat the third load goes round to entry 0 and works. When all of {2, 4, 8}
    // fail from the start, the last error is reported and the index stays at 2.
    std::vector<int> results;
    int start;
    bool repeat;
    int error, index, loads;
    bool report;
  } cases[] = {
      {{0, 2, 0}, 1, false, 0, 2, 2, true},                     // a missing middle entry
      {{0, 2, 2}, 1, false, 2, -1, 2, false},                   // the rest missing: the end
      {{0, 2, 2}, 1, true, 0, 0, 3, true},                      // with repeat: round again
      {{2, 4, 8}, 0, true, 8, 2, 3, true},                      // nothing loads
      {{2, 4, 8}, 0, false, 8, 2, 3, true},                     // nothing loads
      {{9, 0, 0}, 0, false, QX_ERR_DEVICE_IN_USE, 0, 1, true},  // not the entry's failure
      {{0, 0, 0}, 0, false, 0, 0, 1, true},
  };
  for (const Case& c : cases) {
    Settings settings;
    settings.playlistIndex = c.start;
    settings.repeatPlaylist = c.repeat;
    int loads = 0;
    // The load callback finds its entry through the settings, so the index must already be moved
    // on when it is called again. Counting the calls shows that each entry is tried at most once,
    // even with repeat.
    PlaylistLoad load = LoadSkippingFailedEntries(
        settings, [&] { return static_cast<int>(c.results.size()); },
        [&] {
          ++loads;
          return c.results[settings.playlistIndex];
        });
    EXPECT_EQ(load.error, c.error) << c.start;
    EXPECT_EQ(settings.playlistIndex, c.index) << c.start;
    EXPECT_EQ(loads, c.loads) << c.start;
    EXPECT_EQ(load.report, c.report) << c.start;
  }
  Settings single;  // a single module (index -1) is not skipped
  // The count of 3 makes a list seem present, and still the error comes straight back and is
  // reported.
  PlaylistLoad load = LoadSkippingFailedEntries(
      single, [] { return 3; }, [] { return 2; });
  EXPECT_EQ(load.error, 2);
  EXPECT_TRUE(load.report);
}

}  // namespace
