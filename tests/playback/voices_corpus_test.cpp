// Real modules through the player: every channel whose music has playable notes is heard, and two
// renders of one file give the same voice calls.
#include <gtest/gtest.h>

#include <bitset>

#include "model/track.h"
#include "support/corpus.h"
#include "support/player_harness.h"

namespace {

constexpr int kTicks = 1500;  // 30 s at tempo 125

// Channels with a note whose instrument (in the row or earlier in the channel's tracks) plays a
// sample with frames and volume. Each track is read record by record, once.
std::bitset<64> ChannelsWithNotes(const MODDATA& m) {
  std::bitset<64> with;
  for (int c = 0; c < m.numChannels; ++c) {
    if (m.chanVol[c] == 0) continue;  // a muted channel plays silently
    int instrument = -1;
    for (int o = 0; o < m.numOrders; ++o) {
      const int p = m.orders[o];
      const uint16_t k = m.patternTracks[p * m.numChannels + c];
      if (k >= m.numTracks || m.tracks[k] == nullptr) continue;
      for (const uint8_t* record = m.tracks[k]; *record != 0; record += *record & 31) {
        int note = -1;
        bool silenced = false;  // the row sets the note's volume to 0
        RowCursor cursor = RowBegin(record);
        for (uint8_t code; (code = cursor.Next()) != 0;) {
          const uint8_t param = CommandParams(code) > 0 ? cursor.Next() : 0;
          if (code == CMD_INSTR) instrument = param;
          if (code == CMD_NOTE) note = param;
          if (code == CMD_SET_VOL && param == 0) silenced = true;
        }
        if (note < 0 || silenced || instrument < 0 || instrument >= m.numInstruments) continue;
        const uint8_t s = m.instruments[instrument].noteSample[note < kNotes ? note : 0];
        if (s < m.numSamples && m.samples[s].length > 0 && m.samples[s].defaultVol > 0) with.set(c);
      }
    }
  }
  return with;
}

struct Render {
  std::bitset<64> heard;
  std::vector<RecordingDevice::Call> calls;
};

Render Play(const std::vector<uint8_t>& file) {
  Render out;
  PlayerHarness h;
  if (h.Load(file) != 0) return out;
  h.Play(true);
  const PlayState& s = h.player().State();
  for (int t = 0; t < kTicks; ++t) {
    h.Tick();
    for (int i = 0; i < s.NumRecords(); ++i) {
      const CHANREC& r = s.records[i];
      if (r.voice >= 0 && r.finalVolume > 0 && r.channel < 64) out.heard.set(r.channel);
    }
  }
  out.calls = h.device.calls;
  return out;
}

TEST(VoicesCorpus, EveryChannelWithNotesIsHeard) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good")) {
    const std::vector<uint8_t> file = ReadWholeFile(path);
    PlayerHarness probe;
    if (probe.Load(file) != 0) continue;
    const std::bitset<64> expected = ChannelsWithNotes(probe.player().Module());
    const Render r = Play(file);
    EXPECT_EQ(r.heard & expected, expected)
        << path << " heard " << r.heard << " expected " << expected;
    EXPECT_TRUE(r.heard.any() || expected.none()) << path;
  }
}

TEST(VoicesCorpus, TwoRendersAreIdentical) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good")) {
    const std::vector<uint8_t> file = ReadWholeFile(path);
    const Render a = Play(file);
    const Render b = Play(file);
    ASSERT_EQ(a.calls.size(), b.calls.size()) << path;
    for (size_t i = 0; i < a.calls.size(); ++i) {
      ASSERT_EQ(a.calls[i].op, b.calls[i].op) << path << " call " << i;
      ASSERT_EQ(a.calls[i].voice, b.calls[i].voice) << path << " call " << i;
      ASSERT_EQ(a.calls[i].value, b.calls[i].value) << path << " call " << i;
    }
  }
}

}  // namespace

namespace {

// Damaged files of every format that load at all play a while without a fault (the sanitizer build
// checks the handlers on whatever the loaders let through).
TEST(VoicesCorpus, DamagedFilesPlay) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad")) {
    PlayerHarness h;
    if (h.Load(ReadWholeFile(path)) != 0) continue;
    h.Play(true);
    h.Ticks(300);
  }
}

}  // namespace
