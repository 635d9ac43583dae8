// A shell on the recording platform, with a fresh settings store and the build's default design;
// modules are written by the test.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "design/design_window.h"
#include "fake_platform.h"
#include "registry/registry.h"
#include "shell.h"
#include "support/corpus.h"
#include "support/mod_writer.h"

namespace shell_test {

// The build's default design.
inline std::string BuildDesignPath() {
  return (std::filesystem::path(ZELKO_TEST_PROGRAM).parent_path().parent_path() / "share" /
          "zelko" / "designs" / "zelko.des")
      .string();
}

// A module of `rows` rows of one pattern at speed 1 (about 20 ms a row), a note on the first.
inline std::vector<uint8_t> ShortModule(int rows) {
  ModWriter writer;
  writer.channels(4).sample(1, ModSampleSpec().Length(512).Loop(0, 512));
  writer.row(0, {Note(48, 1) + Fx(0xF, 1)});
  if (rows < 64) writer.row(rows - 1, {Fx(0xD, 0)});
  return writer.bytes();
}

// A module that plays for minutes: `orders` orders of one pattern at normal speed.
inline std::vector<uint8_t> LongModule(int orders) {
  ModWriter writer;
  writer.channels(4).sample(1, ModSampleSpec().Length(512).Loop(0, 512));
  writer.row(0, {Note(48, 1)});
  writer.orders(std::vector<uint8_t>(orders, 0));
  return writer.bytes();
}

// Where the default design's button with a command can be clicked: a solid pixel of it.
struct Spot {
  int button = 0;
  int x = -1, y = -1;
};

class NullPort : public PlayerPort {
 public:
  void IssueCommand(int32_t, int32_t) override {}
  PlayerState State() override { return {}; }
};

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    folder = TempPath(std::string(info->test_suite_name()) + "." + info->name());
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder + "/config");
    std::filesystem::create_directories(folder + "/data");
    // A program folder of the test's own, with the default design in its data folder: an open
    // design file is held by one reader at a time, and tests run side by side.
    std::filesystem::create_directories(folder + "/bin");
    std::filesystem::create_directories(folder + "/share/zelko/designs");
    std::filesystem::copy_file(BuildDesignPath(), DefaultDesignPath(),
                               std::filesystem::copy_options::overwrite_existing);
    setenv("ZELKO_CONFIG_DIR", (folder + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (folder + "/data").c_str(), 1);
    setenv("QX_AUDIO", "null", 1);
    registry::CloseStore();
  }
  void TearDown() override {
    shell.reset();
    registry::CloseStore();
  }

  Shell& NewShell() {
    shell.reset();
    platform = std::make_unique<FakePlatform>();
    shell = std::make_unique<Shell>(*platform);
    platform->shell = shell.get();
    return *shell;
  }
  std::optional<int> Start(const std::vector<std::string>& args = {}) {
    if (!shell) NewShell();
    return shell->Start(args, ProgramPath());
  }
  std::string ProgramPath() const { return folder + "/bin/zelko"; }
  std::string DefaultDesignPath() const { return folder + "/share/zelko/designs/zelko.des"; }
  // Ends a run as the event loop's end would: PC_EXIT, then Finish.
  int Exit() {
    shell->Execute(4);  // PC_EXIT
    return shell->Finish();
  }

  std::string WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::string path = folder + "/" + name;
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return path;
  }

  // Pumps the posted messages until pred holds or the time is up.
  bool WaitFor(const std::function<bool()>& pred, int milliseconds = 5000) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (std::chrono::steady_clock::now() < end) {
      platform->Pump();
      if (pred()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    platform->Pump();
    return pred();
  }

  // The first button of the scheme issuing command, and a solid pixel of it.
  Spot FindSpot(int32_t command, int scheme = 0) const {
    NullPort port;
    DesignWindow window(port);
    Spot spot;
    if (!window.LoadDesign(DefaultDesignPath(), 0, scheme).ok()) return spot;
    for (int i = 1; i < window.ButtonCount(); ++i) {
      const DESBUTTON* b = window.Button(i);
      if (b->command != command) continue;
      spot.button = i;
      if (b->type == BT_ROUNDSLIDER) {  // on the ring, to the left of the centre
        spot.x = b->x - b->w;
        spot.y = b->y;
        return spot;
      }
      ButtonBox box = window.ButtonRect(i);
      for (int y = (box.top + box.bottom) / 2; y <= box.bottom; ++y)
        for (int x = (box.left + box.right) / 2; x <= box.right; ++x)
          if (window.MaskTest(i, x, y) == kMaskSolid || (b->flags & UC_USEMASK) == 0) {
            spot.x = x;
            spot.y = y;
            return spot;
          }
      return spot;
    }
    return spot;
  }

  void Click(const Spot& spot) {
    shell->OnMouseMove(spot.x, spot.y);
    shell->OnButtonDown(MouseButton::kLeft, spot.x, spot.y, false);
    shell->OnButtonUp(MouseButton::kLeft, spot.x, spot.y);
  }

  // A value of the store, read as the registry holds it (0 bytes when missing).
  static std::vector<uint8_t> StoredValue(registry::HKEY root, const std::string& key,
                                          const std::string& name) {
    registry::HKEY handle = nullptr;
    if (registry::OpenKey(root, key, &handle) != registry::kOk) return {};
    std::vector<uint8_t> data(512);
    uint32_t size = static_cast<uint32_t>(data.size());
    uint32_t type = 0;
    registry::Result result = registry::QueryValue(handle, name, &type, data.data(), &size);
    registry::CloseKey(handle);
    if (result != registry::kOk) return {};
    data.resize(size);
    return data;
  }

  std::string folder;
  std::unique_ptr<FakePlatform> platform;
  std::unique_ptr<Shell> shell;
};

}  // namespace shell_test
