// A host's view of the library: only qx.h and libqx.so.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "qx.h"

namespace {

// Gives each test an engine of its own. Tests may leave players in the engine's table; TearDown
// deletes those before it destroys the engine, and skips entries that are null because nothing was
// made there or the test already deleted it.
class Engine : public ::testing::Test {
 protected:
  void SetUp() override {
    engine = qxCreateEngine();
    ASSERT_NE(engine, nullptr);
  }
  void TearDown() override {
    for (cBasePlayer*& p : engine->players)
      if (p != nullptr) p->Delete();
    engine->Destroy();
  }
  cQXEngine* engine = nullptr;
};

TEST(Formats, FillsWhatTheTableHoldsAndCountsThemAll) {
  // A null table with room for 0 only asks for the count, so a host can size its table first.
  const uint32_t count = qxQueryFormats(nullptr, 0);
  EXPECT_EQ(count, 12u);
  MODFORMAT all[16];
  // The filler makes entries the library didn't write recognizable afterwards.
  std::memset(all, 'x', sizeof all);
  ASSERT_EQ(qxQueryFormats(all, 16), count);
  for (uint32_t i = 0; i < count; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(std::strlen(all[i].formatName), 0u);
    // A length below the field's size proves that the terminating NUL lies inside the field.
    EXPECT_LT(std::strlen(all[i].formatName), sizeof all[i].formatName);
    EXPECT_NE(std::string(all[i].loaderName).find(" loader v"), std::string::npos);
  }
  EXPECT_EQ(all[count].formatName[0], 'x');            // nothing written past the last format
  EXPECT_STREQ(all[0].loaderName, "FNK loader v0.4");  // detection order
  EXPECT_STREQ(all[7].formatName, "Standard module");

  MODFORMAT few[4];
  std::memset(few, 'x', sizeof few);
  // There is room for 3 of the 12 formats. The fourth entry of the array is only a guard that must
  // keep its filler.
  EXPECT_EQ(qxQueryFormats(few, 3), count);  // the count, whatever the table holds
  for (int i = 0; i < 3; ++i) EXPECT_STREQ(few[i].loaderName, all[i].loaderName);
  EXPECT_EQ(few[3].formatName[0], 'x');
}

TEST_F(Engine, ReportsTheWaveOutDeviceAtIndexOneOnly) {
  EXPECT_EQ(QX_WAVEOUT_DEVICE, 1u);
  // The outputs start with other values to show that the call clears them for an empty entry and
  // doesn't leave them as they were.
  uint32_t caps = 99;
  char name[256] = "x", description[1024] = "x";
  engine->QueryPCMDevice(0, &caps, name, description);
  EXPECT_EQ(caps, 0u);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(description, "");

  engine->QueryPCMDevice(1, &caps, name, description);
  EXPECT_EQ(caps, 0x50000000u);
  EXPECT_STREQ(name, "ZerOroriz32");
  EXPECT_NE(std::string(description).find("VazIvov32 PCM device v0.5"), std::string::npos);
  EXPECT_EQ(engine->devices[1]->caps, 0x50000000u);

  caps = 5;
  std::strcpy(name, "stale");
  std::strcpy(description, "stale");
  // Index 16 is the first one past the 16 entries. It is answered like an empty entry, without
  // reading outside the table.
  engine->QueryPCMDevice(16, &caps, name, description);
  EXPECT_EQ(caps, 0u);
  EXPECT_STREQ(name, "");
  EXPECT_STREQ(description, "");
  engine->QueryPCMDevice(1, nullptr, nullptr, nullptr);  // any output may be missing

  for (int i = 0; i < 16; ++i) {
    if (i != 1) {
      EXPECT_EQ(engine->devices[i], nullptr) << i;
    }
    EXPECT_EQ(engine->players[i], nullptr) << i;
  }
}

TEST_F(Engine, OnlyPlayerTypeZeroExists) {
  EXPECT_EQ(engine->CreatePlayer(1, 1, 0, nullptr), nullptr);
  for (cBasePlayer* p : engine->players) EXPECT_EQ(p, nullptr);
}

TEST_F(Engine, SixteenPlayersAtMostAndADeletedEntryIsReused) {
  cBasePlayer* made[16];
  for (int i = 0; i < 16; ++i) {
    made[i] = engine->CreatePlayer(0, 1, 0, nullptr);
    ASSERT_NE(made[i], nullptr) << i;
    EXPECT_EQ(engine->players[i], made[i]);
  }
  EXPECT_EQ(engine->CreatePlayer(0, 1, 0, nullptr), nullptr);
  // Delete also clears the player's entry in the engine's table. With all other entries taken, the
  // next creation must land in entry 5.
  made[5]->Delete();
  EXPECT_EQ(engine->players[5], nullptr);
  cBasePlayer* again = engine->CreatePlayer(0, 1, 0, nullptr);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(engine->players[5], again);
}

TEST_F(Engine, AssignmentCopiesBothTables) {
  cBasePlayer* player = engine->CreatePlayer(0, 1, 0, nullptr);
  // The copy holds the same device and player pointers as the original. It goes out of scope
  // before TearDown, so its destructor must leave both alive for the engine that still uses them.
  cQXEngine copy(*engine);
  EXPECT_EQ(copy.devices[1], engine->devices[1]);
  EXPECT_EQ(copy.players[0], player);
  cQXEngine* other = qxCreateEngine();
  *other = *engine;
  EXPECT_EQ(other->players[0], player);
  EXPECT_EQ(other->devices[1], engine->devices[1]);
  other->Destroy();  // releases only the device it made itself
  char name[64];
  // The assignment replaced the other engine's device pointer with this engine's. Asking again
  // after Destroy checks that the shared device still answers.
  engine->QueryPCMDevice(1, nullptr, name, nullptr);
  EXPECT_STREQ(name, "ZerOroriz32");
}

TEST_F(Engine, FailedLoadIsKeptAsTheLastError) {
  cBasePlayer* player = engine->CreatePlayer(0, 1, 0, nullptr);
  ASSERT_NE(player, nullptr);
  int code = player->Load("/nonexistent/file.mod", nullptr, 0);
  EXPECT_NE(code, 0);
  // The code is both returned and kept, so a host that ignored the result can still ask for it.
  EXPECT_EQ(GetMyLastError(), code);
  DPRINT();  // takes no action
}

// Hosts share these records with the library in memory. A changed size would break a host built
// with the earlier header, even though both sides still compile.
TEST(Interface, RecordLayouts) {
  EXPECT_EQ(sizeof(REVERBVALUES), 42u);
  MODINFO info{};
  EXPECT_EQ(sizeof info.formatName, 80u);
  EXPECT_EQ(sizeof info.loaderName, 80u);
  EXPECT_EQ(QX_ERR_SAMPLE_LOAD, 16);
}

}  // namespace
