// Playing through playlists as a person does, in the real window under the offscreen platform,
// the music rendered to a WAV file: which module played when is read from the player's trace.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QTest>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>

#include "player_session.h"
#include "registry/registry.h"
#include "support/mod_writer.h"

namespace {

using zelko_qt::QtPlatform;
namespace fs = std::filesystem;

// A module of a few rows at speed 1, titled: its title names it in the trace.
std::vector<uint8_t> ShortModule(const std::string& title) {
  ModWriter writer;
  writer.channels(4).title(title).sample(1, ModSampleSpec().Length(512).Loop(0, 512));
  writer.row(0, {Note(48, 1) + Fx(0xF, 1)});
  writer.row(3, {Fx(0xD, 0)});
  return writer.bytes();
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

// The player's trace (standard error) in a file while it lives.
class Trace {
 public:
  explicit Trace(const std::string& path) : path_(path) {
    std::fflush(stderr);
    saved_ = ::dup(2);
    int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    ::dup2(fd, 2);
    ::close(fd);
  }
  ~Trace() {
    std::fflush(stderr);
    ::dup2(saved_, 2);
    ::close(saved_);
  }
  std::string Text() const {
    std::fflush(stderr);
    std::ifstream in(path_);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  // The titles of the modules played, in order.
  std::vector<std::string> Played() const {
    std::vector<std::string> titles;
    const std::string text = Text();
    static const std::regex name("zelko: Name: ([^\n]*)");
    for (auto it = std::sregex_iterator(text.begin(), text.end(), name);
         it != std::sregex_iterator(); ++it)
      titles.push_back((*it)[1]);
    return titles;
  }

 private:
  std::string path_;
  int saved_ = -1;
};

class PlaylistPlay : public ::testing::Test {
 protected:
  // The settings store opens in the test's own folder, whichever tests ran before in this process.
  void SetUp() override {
    registry::CloseStore();
    world = std::make_unique<PlayerWorld>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    music = world->root + "/my music";
    fs::create_directories(music);
    for (const char* title : {"first", "second", "third"})
      WriteBytes(music + "/" + title + " song.mod", ShortModule(title));
  }
  void TearDown() override { registry::CloseStore(); }
  std::string Song(const std::string& title) const { return music + "/" + title + " song.mod"; }
  std::string List(const std::string& name, const std::vector<std::string>& entries) const {
    std::string text;
    for (const std::string& e : entries) text += e + "\r\n";
    std::string path = world->root + "/" + name;
    WriteText(path, text);
    return path;
  }

  std::unique_ptr<PlayerWorld> world;
  std::string music;
};

TEST_F(PlaylistPlay, AListPlaysEachEntryInTurnAndStopsAtItsEnd) {
  const std::string list = List("three.QXP", {Song("first"), Song("second"), Song("third")});
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform&) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 3 && !shell.Playing(); }, 10000));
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
    shell.OnReceived('P', list);
    EXPECT_TRUE(QTest::qWaitFor([&] { return trace.Played().size() >= 7; }, 10000));
    EXPECT_TRUE(shell.Playing());
  });
  EXPECT_EQ(code, 0);
  std::vector<std::string> played = trace.Played();
  ASSERT_GE(played.size(), 7u);
  played.resize(7);
  EXPECT_EQ(played, (std::vector<std::string>{"first", "second", "third", "first", "second",
                                              "third", "first"}));
}

TEST_F(PlaylistPlay, AMissingEntryIsSkippedWithItsErrorInTheTrace) {
  const std::string missing = music + "/gone.mod";
  const std::string list = List("gap.qxp", {Song("first"), missing, Song("third")});
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({list}, [&](Shell& shell, QtPlatform&) {
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 2 && !shell.Playing(); }, 10000));
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr) << "no dialog in the way";
  });
  EXPECT_EQ(code, 0);
  EXPECT_EQ(trace.Played(), (std::vector<std::string>{"first", "third"}));
  EXPECT_NE(trace.Text().find("Playlist entry 1 skipped: " + missing + ": Module not found."),
            std::string::npos)
      << trace.Text();
}

TEST_F(PlaylistPlay, ShufflePlaysEveryEntryOnce) {
  std::vector<std::string> songs;
  for (int i = 0; i < 6; ++i) {
    songs.push_back(music + "/song" + std::to_string(i) + ".mod");
    WriteBytes(songs.back(), ShortModule("song" + std::to_string(i)));
  }
  const std::string list = List("six.qxp", songs);
  Trace trace(world->root + "/trace.txt");
  int code = RunPlayerScript({}, [&](Shell& shell, QtPlatform& platform) {
    QTest::keyClick(platform.Window(), Qt::Key_H, Qt::AltModifier);  // shuffle
    shell.OnReceived('P', list);
    EXPECT_TRUE(
        QTest::qWaitFor([&] { return trace.Played().size() >= 6 && !shell.Playing(); }, 10000));
  });
  EXPECT_EQ(code, 0);
  std::vector<std::string> played = trace.Played();
  EXPECT_EQ(played.size(), 6u);
  EXPECT_EQ(std::set<std::string>(played.begin(), played.end()).size(), 6u) << "each once";
}

TEST_F(PlaylistPlay, AnM3uListWithRelativePathsPlays) {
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

}  // namespace
