// MED songs: a tempo that is not a whole BPM times every tick exactly, and the song's SoundTracker
// slide flag decides whether slides act on a line's first tick.
#include <gtest/gtest.h>

#include "output/channel_mixer.h"
#include "playback/play_state.h"
#include "support/med_writer.h"
#include "support/player_harness.h"

namespace {

// MED tempo 20 is 75.76 BPM: a tick lasts 33 ms, where 75 BPM would give 33.3 ms.
TEST(MedRules, ATempoWithAFractionTimesTicksAndTheSongLength) {
  MedWriter w;
  w.defaultTempo(20).sample({{1, 2, 3, 4}}).cell(0, 0, 0, {13, 1, 0, 0});
  PlayerHarness h;
  ASSERT_EQ(h.Load(w.bytes()), 0);
  EXPECT_EQ(h.player().tempo, 75u);  // the exported tempo stays a whole BPM
  EXPECT_EQ(h.player().tempoFraction, 193u);
  EXPECT_EQ(h.TotalMs(), 64u * 6 * 33);  // 12672 ms; 12800 at 75 BPM
  EXPECT_EQ(ChannelMixer::TickFrames(44100, 75, 193), 1455u);
  EXPECT_EQ(ChannelMixer::TickFrames(44100, 75, 0), ChannelMixer::TickFrames(44100, 75));
  // A later whole tempo drops the fraction.
  w.cell(0, 1, 1, {0, 0, 0xF, 33});
  ASSERT_EQ(h.Load(w.bytes()), 0);
  h.Play();
  h.Ticks(2 + 6 + 1);
  EXPECT_EQ(h.player().tempo, 125u);
  EXPECT_EQ(h.player().tempoFraction, 0u);
}

TEST(MedRules, SlidesActOnTheFirstTickUnlessTheSongAsksForSoundTrackerSlides) {
  struct Case {
    uint8_t flags;
    int volumeAfterFirstTick;
  } cases[] = {{0x00, 60}, {0x20, 64}};
  for (const Case& c : cases) {
    MedWriter w;
    w.flags(c.flags).sample({{1, 2, 3, 4}}).cell(0, 0, 0, {13, 1, 0xD, 0x04});
    PlayerHarness h;
    ASSERT_EQ(h.Load(w.bytes()), 0);
    h.Play();
    h.Ticks(3);  // two silent ticks, then line 0's first tick
    EXPECT_EQ(h.player().State().records[0].volume, c.volumeAfterFirstTick) << int(c.flags);
    h.Ticks(1);
    EXPECT_EQ(h.player().State().records[0].volume, c.volumeAfterFirstTick - 4) << int(c.flags);
  }
}

}  // namespace
