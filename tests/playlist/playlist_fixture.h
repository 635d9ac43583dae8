// What the playlist tests through the window share: short titled modules, list files, the
// player's trace read back, and a test's own world.
#pragma once

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <QApplication>
#include <QTimer>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "player_session.h"
#include "registry/registry.h"
#include "support/mod_writer.h"
#include "when_shown.h"

namespace playlist_test {

// A module of a few rows at speed 1, titled: its title names it in the trace.
inline std::vector<uint8_t> ShortModule(const std::string& title) {
  ModWriter writer;
  writer.channels(4).title(title).sample(1, ModSampleSpec().Length(512).Loop(0, 512));
  writer.row(0, {Note(48, 1) + Fx(0xF, 1)});
  writer.row(3, {Fx(0xD, 0)});
  return writer.bytes();
}

inline void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()),
             static_cast<std::streamsize>(bytes.size()));
}

inline void WriteText(const std::string& path, const std::string& text) {
  std::ofstream(path, std::ios::binary) << text;
}

inline std::string ReadText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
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
  Trace(const Trace&) = delete;
  Trace& operator=(const Trace&) = delete;

  std::string Text() const {
    std::fflush(stderr);
    return ReadText(path_);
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

// A world of its own with three songs in a folder with a blank in its name; the settings store
// opens there, whichever tests ran before in this process.
class PlaylistWorldTest : public ::testing::Test {
 protected:
  void SetUp() override {
    registry::CloseStore();
    world = std::make_unique<PlayerWorld>(
        ::testing::UnitTest::GetInstance()->current_test_info()->name());
    music = world->root + "/my music";
    std::filesystem::create_directories(music);
    for (const char* title : {"first", "second", "third"})
      WriteBytes(Song(title), ShortModule(title));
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

}  // namespace playlist_test
