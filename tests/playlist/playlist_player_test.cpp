// Playing through playlists as a person does, in the real window under the offscreen platform,
// the music rendered to a WAV file: which module played when is read from the player's trace.
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <set>

#include "playlist_fixture.h"
#include "playlist_session.h"
#include "playlist_text.h"

namespace {

using namespace playlist_test;
using zelko_qt::QtPlatform;
namespace fs = std::filesystem;

using PlaylistPlay = PlaylistWorldTest;

// The player's debug trace on, before anything in this program prints to it.
const bool kTraceOn = setenv("ZELKO_DEBUG", "1", 1) == 0;

// The list goes in as a command line argument, and the trace has to show its three titles in the
// list's order. The wrong order, a repeat or a fourth module would all fail the last comparison.
TEST_F(PlaylistPlay, AListPlaysEachEntryInTurnAndStopsAtItsEnd) {
  const std::string list = List("three.QXP", {Song("first"), Song("second"), Song("third")});
  // Standard error goes to the file from here until the test ends, so the object has to exist
  // before the run prints its first title and can still be read after the run.
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform&) {
    // The count is needed beside the stopped state, since a moment of silence before the third
    // module would otherwise pass for the end of the list.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 3 && !shell.Playing(); }, 10000));
    // A list that wrongly started again would be playing by the end of this pause.
    QTest::qWait(300);
    EXPECT_FALSE(shell.Playing()) << "the list has ended";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"first", "second", "third"}));
}

TEST_F(PlaylistPlay, WithRepeatPlaylistTheListStartsAgain) {
  const std::string list = List("three.qxp", {Song("first"), Song("second"), Song("third")});
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QTest::keyClick(platform.Window(), Qt::Key_P, Qt::AltModifier);  // repeat playlist
    // Repeat is switched on first, then the list is handed to the running player, which was
    // started without a file.
    shell.OnReceived('P', list);
    // Seven is two rounds of three and one more (3 + 3 + 1), so the step from the last entry to
    // the first is seen twice.
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace.Played().size() >= 7; }, 10000));
    EXPECT_TRUE(shell.Playing());
  });
  EXPECT_EQ(code, 0);
  std::vector<std::string> played = trace.Played();
  // The run may have gone past seven titles by the time it stopped, so the rest is cut off.
  // Without this check resize would pad a shorter list with empty titles.
  ASSERT_GE(played.size(), 7u);
  played.resize(7);
  EXPECT_EQ(played, (std::vector<std::string>{"first", "second", "third", "first", "second",
                                              "third", "first"}));
}

TEST_F(PlaylistPlay, AMissingEntryIsSkippedWithItsErrorInTheTrace) {
  // No file is written under this name, so the entry fails to load between two that play.
  const std::string missing = music + "/gone.mod";
  const std::string list = List("gap.qxp", {Song("first"), missing, Song("third")});
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform&) {
    // Two titles are enough, because the entry that fails prints none.
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 2 && !shell.Playing(); }, 10000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog in the way";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"first", "third"}));
  // The message counts entries from 0, so the middle one of three is entry 1.
  EXPECT_NE(trace.Text().find("Playlist entry 1 skipped: " + missing + ": Module not found."),
            std::string::npos)
      << trace.Text();
}

TEST_F(PlaylistPlay, ShufflePlaysEveryEntryOnce) {
  std::vector<std::string> songs;
  for (int i = 0; i < 6; ++i) {
    // Each song has its own title, so the set below can tell them apart.
    songs.push_back(music + "/song" + std::to_string(i) + ".mod");
    WriteBytes(songs.back(), ShortModule("song" + std::to_string(i)));
  }
  const std::string list = List("six.qxp", songs);
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QTest::keyClick(platform.Window(), Qt::Key_H, Qt::AltModifier);  // shuffle
    EXPECT_TRUE(shell.Playlists().Shuffled());
    shell.Execute(PC_SHUFFLEOFF);
    EXPECT_FALSE(shell.Playlists().Shuffled());
    // The on and off commands set a state and do not toggle: the second one leaves shuffle on.
    shell.Execute(PC_SHUFFLEON);
    shell.Execute(PC_SHUFFLEON);
    EXPECT_TRUE(shell.Playlists().Shuffled());
    shell.OnReceived('P', list);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 6 && !shell.Playing(); }, 10000));
  });
  EXPECT_EQ(code, 0);
  std::vector<std::string> played = trace.Played();
  // The order is random and is not compared. Six titles played and six different ones among them
  // mean that each was played exactly once.
  EXPECT_EQ(played.size(), 6u);
  EXPECT_EQ(std::set<std::string>(played.begin(), played.end()).size(), 6u) << "each once";
}

TEST_F(PlaylistPlay, AnM3uListWithRelativePathsPlays) {
  // The list lies beside the music folder, so its "../my music" paths lead to the songs when taken
  // from the list's own folder. The lines beginning with # and the blank line must give no
  // entries.
  fs::create_directories(world->root + "/lists");
  const std::string list = world->root + "/lists/songs.m3u";
  WriteText(list,
            "#EXTM3U\n#EXTINF:1,First\n../my music/first song.mod\n\n"
            "#EXTINF:1,Third\n../my music/third song.mod\n");
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform&) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 2 && !shell.Playing(); }, 10000));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"first", "third"}));
}

TEST_F(PlaylistPlay, LoadPlaylistOffersTheListsAndPlaysTheChosenOne) {
  const std::string list = List("two.m3u8", {Song("third"), Song("first")});
  Trace trace(world->root + "/trace.txt");
  QStringList filters;
  QString title;
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    // The handler is set up before the key press, because the press may not return until the
    // dialog it opens has closed.
    WhenShown<QFileDialog>([&](QFileDialog* dialog) {
      title = dialog->windowTitle();
      filters = dialog->nameFilters();
      dialog->setDirectory(QString::fromStdString(world->root));
      // The name typed here has no folder, so the directory is set first. The edit is found by the
      // object name it has in Qt's own file dialog.
      dialog->findChild<QLineEdit*>("fileNameEdit")->setText("two.m3u8");
      // QFileDialog makes accept() protected while QDialog has it public. The call is virtual, so
      // the file dialog's version still runs.
      static_cast<QDialog*>(dialog)->accept();  // the OK button
    });
    QTest::keyClick(platform.Window(), 'p');
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 2 && !shell.Playing(); }, 10000));
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(title, "Load Playlist");
  EXPECT_EQ(filters, QStringList{"Playlists (*.qxp, *.m3u, *.m3u8) (*.qxp *.m3u *.m3u8)"});
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"third", "first"}));
}

TEST_F(PlaylistPlay, AListTooLongToPlayShowsOnlyItsOwnMessage) {
  // Even without the test's folder an entry takes 86 bytes: 24 for the song's path, 60 for the x's
  // and 2 for the line end. 400 of them are 34400 bytes.
  std::vector<std::string> entries(400, Song("first") + std::string(60, 'x'));  // over 32 KB
  const std::string list = List("long.qxp", entries);
  ASSERT_GT(fs::file_size(list), 32u * 1024);
  MessageLog messages{{"Zelko Player Error"}, {}};
  int code = RunPlayerScript(
      {list},
      [&](Shell& shell, QtPlatform&) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !messages.shown.empty(); }, 5000));
        QTest::qWait(500);  // room for a second message
        EXPECT_FALSE(shell.Playing());
      },
      &messages);
  EXPECT_EQ(code, 0);
  EXPECT_EQ(messages.shown,
            std::vector<std::string>{std::string("Zelko Player Error: ") + kPlaylistTooLong})
      << "the refused list is not tried as a module";
}

}  // namespace
