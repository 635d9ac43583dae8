// The OctaMED (MMD0, MMD1) loader, with fixtures from MedWriter.
#include <gtest/gtest.h>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/med_writer.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Block = MedWriter::Block;
using Cell = MedWriter::Cell;
using Sample = MedWriter::Sample;

class MedLoad : public LoaderFixture {
 protected:
  // Rows the track of a pattern channel spells out (up to its terminator).
  int TrackRows(int pattern, int channel) const {
    // A track is a chain of records that ends with a zero byte. The low five bits of the first
    // byte are the record's size and the high three the number of rows it covers, less one: 0xE1
    // is one byte long and stands for 8 rows. The size must include that first byte, or the loop
    // would not move on. A null track counts as 0 rows.
    const uint8_t* t = Track(pattern, channel);
    int rows = 0;
    for (; t != nullptr && *t != 0; t += *t & 31) rows += (*t >> 5) + 1;
    return rows;
  }
};

TEST_F(MedLoad, SongRecordGivesTheModuleItsShape) {
  // Both formats must give the same module from the same song. Three blocks of four channels make
  // 12 tracks, since no shared empty track is added here.
  for (bool mmd1 : {false, true}) {
    Reset();
    MedWriter w(mmd1);
    w.block({}).block({}).block({}).sequence({2, 0, 1, 1});
    w.sample({{1, 2, 3}}).sample({{4, 5}});
    ASSERT_EQ(Load(w.bytes()), 0) << mmd1;
    EXPECT_EQ(FormatName(), "Octamed tracker v0/v1");
    EXPECT_EQ(LoaderVersion(), "MED loader v0.4");
    EXPECT_STREQ(module.trackerName, "Octamed v0");
    EXPECT_EQ(module.numOrders, 4);
    EXPECT_EQ(Bytes(module.orders, module.orders + 4), Bytes({2, 0, 1, 1}));
    EXPECT_EQ(module.numPatterns, 3);
    EXPECT_EQ(module.numChannels, 4);
    EXPECT_EQ(module.numTracks, 12);
    EXPECT_EQ(module.numSamples, 2);
    EXPECT_EQ(module.numInstruments, 2);
    EXPECT_EQ(module.initSpeed, 6);
    EXPECT_EQ(module.initTempo, 125);
    EXPECT_EQ(module.songFlags, uint32_t{SONG_SLIDES_EVERY_TICK});  // the flags leave ST slides off
    ASSERT_EQ(device.samples.size(), 3u);
    EXPECT_EQ(device.samples[1].bytes, Bytes({1, 2, 3}));
    EXPECT_EQ(device.samples[2].bytes, Bytes({4, 5}));
  }
}

// The tempo keeps its fraction in 1/256 BPM.
TEST_F(MedLoad, DefaultTempoBecomesBeatsPerMinute) {
  // A plain tempo is scaled by 125 / 33: 67 gives 253.78, stored as 253 and 201/256, with the rest
  // cut off. Tempos 1 to 10 give 750 / tempo, so 7 becomes 107.14, or 107 and 36/256. In BPM mode
  // the tempo is multiplied by the lines per beat and divided by 4: flags 0x25 mean 6 lines, and
  // 61 * 6 / 4 = 91.5. Results above 255 are held there with no fraction, 0.25 is raised to 1, and
  // tempo 0 gives 125 in both modes.
  struct Case {
    uint16_t medTempo;
    uint8_t flags2;
    uint8_t bpm, fraction;
  } cases[] = {
      {33, 0, 125, 0},
      {67, 0, 253, 201},
      {68, 0, 255, 0},
      {125, 0, 255, 0},
      {11, 0, 41, 170},
      {20, 0, 75, 193},  // 75.76 BPM
      {0, 0, 125, 0},
      // Tempos 1..10 are the old compatible ones: a tick lasts tempo / 6 of a 50 Hz frame.
      {6, 0, 125, 0},
      {10, 0, 75, 0},
      {3, 0, 250, 0},
      {7, 0, 107, 36},
      {4, 0, 187, 128},
      {1, 0, 255, 0},
      // BPM mode (flags 2 bit 5): beats of (bits 0..4) + 1 lines; 4 lines a beat is the usual tick.
      {125, 0x23, 125, 0},
      {125, 0x27, 250, 0},
      {125, 0x20, 31, 64},
      {61, 0x25, 91, 128},
      {60, 0x23, 60, 0},
      {10, 0x23, 10, 0},
      {200, 0x27, 255, 0},
      {1, 0x20, 1, 0},
      {0, 0x23, 125, 0},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(MedWriter().defaultTempo(c.medTempo).flags2(c.flags2).bytes()), 0);
    EXPECT_EQ(module.initTempo, c.bpm) << c.medTempo << " flags2 " << int(c.flags2);
    // The fraction has its own check because a rounded tempo could match in whole beats and still
    // drift: 75 and 193/256 is close to 75.76.
    EXPECT_EQ(module.initTempoFrac, c.fraction) << c.medTempo << " flags2 " << int(c.flags2);
  }
}

// Song flags: volumes in hex or decimal, SoundTracker slides; the play transpose moves every note.
TEST_F(MedLoad, SongFlagsAndTransposeShapeTheCells) {
  // Flag 0x10 makes volumes hex, so C 0x48 is 72 with it and 48 without. Flag 0x20 clears
  // SONG_SLIDES_EVERY_TICK. Note 13 becomes 48 before the transpose is added: -12 gives 36, 5
  // gives 53. With -49 the result is -1, so the note is left out, but the instrument command
  // stays.
  struct Case {
    uint8_t flags;
    int8_t transpose;
    Bytes volume;  // cell C 0x48
    Bytes note;    // note 13 (C-2), instrument 1
    uint32_t songFlags;
  } cases[] = {
      {0x00, 0, {CMD_SET_VOL, 48}, {CMD_INSTR, 0, CMD_NOTE, 48}, SONG_SLIDES_EVERY_TICK},
      {0x10, 0, {CMD_SET_VOL, 0x48}, {CMD_INSTR, 0, CMD_NOTE, 48}, SONG_SLIDES_EVERY_TICK},
      {0x20, 0, {CMD_SET_VOL, 48}, {CMD_INSTR, 0, CMD_NOTE, 48}, 0},
      {0x30, -12, {CMD_SET_VOL, 0x48}, {CMD_INSTR, 0, CMD_NOTE, 36}, 0},
      {0x20, 5, {CMD_SET_VOL, 48}, {CMD_INSTR, 0, CMD_NOTE, 53}, 0},
      {0x20, -49, {CMD_SET_VOL, 48}, {CMD_INSTR, 0}, 0},  // below the lowest note: not written
  };
  for (const Case& c : cases) {
    for (bool mmd1 : {false, true}) {
      Reset();
      MedWriter w(mmd1);
      w.flags(c.flags).transpose(c.transpose).sample({{1, 2}});
      w.cell(0, 1, 0, {0, 0, 0xC, 0x48}).cell(0, 2, 0, {13, 1, 0, 0});
      ASSERT_EQ(Load(w.bytes()), 0);
      SCOPED_TRACE(testing::Message() << mmd1 << " flags " << int(c.flags));
      EXPECT_EQ(Row(0, 0, 1), c.volume);
      EXPECT_EQ(Row(0, 0, 2), c.note);
      EXPECT_EQ(module.songFlags, c.songFlags);
    }
  }
}

// A sample's own transpose moves the notes its instrument sounds.
TEST_F(MedLoad, SampleTransposeMovesTheSoundedNote) {
  MedWriter w;
  w.sample({.data = {1, 2}, .transpose = 12}).sample({.data = {1, 2}, .transpose = -3});
  ASSERT_EQ(Load(w.bytes()), 0);
  // The sample's transpose goes into the note map of its instrument and leaves the pattern data
  // alone. A result outside the range is held at the nearest end and not dropped as with the
  // song's transpose: 119 + 12 stays 119, and 1 - 3 becomes 0.
  EXPECT_EQ(module.instruments[0].noteMap[48], 60);
  EXPECT_EQ(module.instruments[0].noteMap[119], 119);  // held to the highest note
  EXPECT_EQ(module.instruments[1].noteMap[48], 45);
  EXPECT_EQ(module.instruments[1].noteMap[1], 0);
}

// A hybrid instrument plays the sample its synth program keeps as the first waveform; a synthetic
// one stays silent.
TEST_F(MedLoad, HybridInstrumentsPlayTheirWaveform) {
  MedWriter w;
  w.sample({{1, 2, 3}})
      .sample({.data = {7, 8, 9, 10}, .repeatStart = 1, .repeatLength = 2, .type = -2});
  w.sample({.data = {5, 5}, .type = -1});
  ASSERT_EQ(Load(w.bytes()), 0);
  // The loop is given in units of 2 bytes, so start 1 is byte 2, and length 2 would end at byte 6.
  // It is held to the sample's 4 bytes. The third instrument has data too, but type -1 keeps it at
  // length 0 and off the device.
  EXPECT_EQ(module.samples[1].length, 4u);
  EXPECT_EQ(module.samples[1].loopStart, 2u);
  EXPECT_EQ(module.samples[1].loopEnd, 4u);
  EXPECT_EQ(module.samples[2].length, 0u);
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[2].bytes, Bytes({7, 8, 9, 10}));
  // A waveform offset that leads out of the file leaves the instrument silent.
  std::vector<uint8_t> bytes = MedWriter().sample({.data = {1, 2}, .type = -2}).bytes();
  // Counts back from the end of the file: 2 bytes of data, the 6-byte sample header, the 256-byte
  // waveform table and the 278 bytes of the instrument before that table. The first waveform
  // offset is big-endian, so 0x7F in its top byte points about 2 GB ahead.
  const size_t instrument = bytes.size() - 2 - 6 - 278 - 256;
  bytes[instrument + 278] = 0x7F;
  ASSERT_EQ(Load(bytes), 0);
  EXPECT_EQ(module.samples[0].length, 0u);
}

TEST_F(MedLoad, TempoCommandsCountAsTheSongsTempo) {
  // The parameter goes through the same arithmetic as the song's default tempo: 0x41 with 6 lines
  // a beat is 65 * 6 / 4 = 97.5, sent as 97 with a second command for 128/256. A whole result has
  // no fraction command. 0x00 and 0xFF are not tempos, even in BPM mode: they break the pattern
  // and silence the note.
  struct Case {
    uint8_t flags2;
    uint8_t param;
    Bytes expected;
  } cases[] = {
      {0, 0x21, {CMD_SPEED_TEMPO, 125}},
      {0, 0x06, {CMD_SPEED_TEMPO, 125}},  // compatible tempos set the tick, not the speed
      {0, 0x03, {CMD_SPEED_TEMPO, 250}},
      {0, 0x0A, {CMD_SPEED_TEMPO, 75}},
      {0, 0x0B, {CMD_SPEED_TEMPO, 41, CMD_TEMPO_FRAC, 170}},  // 41.67 BPM
      {0, 0x08, {CMD_SPEED_TEMPO, 93, CMD_TEMPO_FRAC, 192}},  // 93.75 BPM
      {0x25, 0x41, {CMD_SPEED_TEMPO, 97, CMD_TEMPO_FRAC, 128}},
      {0x23, 0x40, {CMD_SPEED_TEMPO, 64}},
      {0x27, 0x40, {CMD_SPEED_TEMPO, 128}},
      {0x23, 0x0A, {CMD_TEMPO, 10}},  // below 32 the combined command would set the speed
      {0x20, 0x40, {CMD_TEMPO, 16}},
      {0x23, 0x00, {CMD_BREAK, 0}},
      {0x23, 0xFF, {CMD_SET_VOL, 0}},
  };
  for (const Case& c : cases) {
    for (bool mmd1 : {false, true}) {
      Reset();
      MedWriter w(mmd1);
      w.flags2(c.flags2).cell(0, 3, 1, {0, 0, 0xF, c.param});
      ASSERT_EQ(Load(w.bytes()), 0);
      EXPECT_EQ(Row(0, 1, 3), c.expected)
          << mmd1 << " flags2 " << int(c.flags2) << " F" << int(c.param);
    }
  }
}

TEST_F(MedLoad, TheSecondaryTempoIsTheStartingSpeed) {
  struct Case {
    uint8_t ticks, speed;
  } cases[] = {{3, 3}, {12, 12}, {0, 6}};
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(MedWriter().secondaryTempo(c.ticks).bytes()), 0);
    EXPECT_EQ(module.initSpeed, c.speed) << int(c.ticks);
  }
}

TEST_F(MedLoad, TheWidestBlockGivesTheChannels) {
  // The 4-track block is widened to the 8 channels of the other one, so the two blocks need 16
  // tracks. Its added channels point to null tracks, and reading a row from one must give an empty
  // row.
  MedWriter w;
  w.block({4, 64}).block({8, 64}).sequence({0, 1});
  w.cell(0, 2, 3, {1, 1}).cell(1, 2, 7, {2, 1});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numChannels, 8);
  EXPECT_EQ(module.numTracks, 16);
  EXPECT_EQ(Row(0, 3, 2), Bytes({CMD_INSTR, 0, CMD_NOTE, 36}));
  EXPECT_EQ(Row(1, 7, 2), Bytes({CMD_INSTR, 0, CMD_NOTE, 37}));
  for (int c = 4; c < 8; ++c) {
    EXPECT_EQ(module.tracks[module.patternTracks[c]], nullptr);  // an empty track
    EXPECT_EQ(Row(0, c, 2), Bytes{});
  }
}

TEST_F(MedLoad, TracksFollowTheBlockLineCount) {
  struct Case {
    bool mmd1;
    int lines;
  } cases[] = {{false, 64}, {false, 16}, {false, 256}, {true, 128}, {true, 3200}};
  for (const Case& c : cases) {
    Reset();
    MedWriter w(c.mmd1);
    // The only note sits on the last line, so the track has to spell out all the empty lines
    // before it. A track ending too early or too late fails the TrackRows check, even where the
    // note itself is found.
    w.block({2, c.lines}).cell(0, c.lines - 1, 1, {12, 3});
    ASSERT_EQ(Load(w.bytes()), 0);
    EXPECT_EQ(module.patternRows[0], c.lines);
    EXPECT_EQ(TrackRows(0, 1), c.lines);
    EXPECT_EQ(Row(0, 1, c.lines - 1), Bytes({CMD_INSTR, 2, CMD_NOTE, 12 + 35}));
  }
}

TEST_F(MedLoad, CellsTranslateInstrumentNoteThenEffect) {
  struct Case {
    bool mmd1;
    Bytes cell;
    Bytes expected;
  } cases[] = {
      {false, {0xD8, 0x13, 0x40}, {CMD_INSTR, 48, CMD_NOTE, 59, CMD_TONE_PORTA, 0x40}},
      // MMD1 numbers notes as MMD0 does: note 13 is the sample's own rate.
      {true, {24, 49, 3, 0x40}, {CMD_INSTR, 48, CMD_NOTE, 59, CMD_TONE_PORTA, 0x40}},
      {true, {13, 1, 0, 0}, {CMD_INSTR, 0, CMD_NOTE, 48}},
      {true, {84, 0, 0, 0}, {CMD_NOTE, 119}},
      {true, {85, 0, 0, 0}, {}},  // beyond the highest note
      {true, {0, 0, 0x0, 0x37}, {CMD_ARPEGGIO, 0x37}},
      {true, {0, 0, 0x1, 0x05}, {CMD_PORTA_UP, 5}},
      {true, {0, 0, 0x2, 0x05}, {CMD_PORTA_DOWN, 5}},
      {true, {0, 0, 0x4, 0x37}, {CMD_VIBRATO, 0x37}},
      {true, {0, 0, 0x5, 0x37}, {CMD_VIBRATO, 0x73}},
      {true, {0, 0, 0x6, 0x37}, {}},
      {true, {0, 0, 0x7, 0x37}, {}},
      {true, {0, 0, 0x8, 0x37}, {}},
      {true, {0, 0, 0x9, 0x1F}, {CMD_SPEED_TEMPO, 0x1F}},
      {true, {0, 0, 0x9, 0x20}, {CMD_SPEED, 0x20}},  // 32 ticks a line, not tempo 32
      {true, {0, 0, 0x9, 0x21}, {}},
      {true, {0, 0, 0xA, 0x21}, {CMD_VOL_SLIDE, 0x21}},
      {true, {0, 0, 0xB, 0x02}, {CMD_JUMP, 2}},
      {true, {0, 0, 0xC, 0x30}, {CMD_SET_VOL, 30}},  // decimal unless the song says hex
      {true, {0, 0, 0xD, 0x04}, {CMD_VOL_SLIDE, 4}},
      {true, {0, 0, 0xE, 0x04}, {}},
      {true, {0, 0, 0xF, 0x00}, {CMD_BREAK, 0}},
      {true, {0, 0, 0xF, 0x21}, {CMD_SPEED_TEMPO, 125}},
      {true, {0, 0, 0xF, 0x78}, {CMD_SPEED_TEMPO, 255}},  // 454 BPM is held at 255
      {true, {0, 0, 0xF, 0xF1}, {}},
      {true, {0, 0, 0xF, 0xFF}, {CMD_SET_VOL, 0}},
      // MMD1 commands 0x10 and up are commands of their own, not MMD0's effects again.
      {true, {0, 0, 0x10, 0x05}, {}},  // MIDI
      {true, {0, 0, 0x11, 0x05}, {CMD_EXTENDED, 0x15}},
      {true, {0, 0, 0x12, 0x25}, {CMD_EXTENDED, 0x2F}},
      {true, {0, 0, 0x14, 0x37}, {CMD_VIBRATO, 0x37}},
      {true, {0, 0, 0x15, 0x03}, {}},  // finetune
      {true, {0, 0, 0x16, 0x03}, {CMD_EXTENDED, 0x63}},
      {true, {0, 0, 0x18, 0x02}, {CMD_EXTENDED, 0xC2}},
      {true, {0, 0, 0x19, 0x05}, {CMD_OFFSET, 5}},
      {true, {0, 0, 0x1A, 0x04}, {CMD_EXTENDED, 0xA4}},
      {true, {0, 0, 0x1B, 0x04}, {CMD_EXTENDED, 0xB4}},
      {true, {0, 0, 0x1D, 0x00}, {CMD_BREAK, 0x00}},
      {true, {0, 0, 0x1D, 0x10}, {CMD_BREAK, 0x16}},  // line 0x10 of the next block
      {true, {0, 0, 0x1E, 0x03}, {CMD_EXTENDED, 0xE3}},
      {true, {0, 0, 0x1E, 0x20}, {CMD_EXTENDED, 0xEF}},
      {true, {0, 0, 0x1F, 0x30}, {CMD_EXTENDED, 0xD3}},
      {true, {0, 0, 0x1F, 0x02}, {CMD_EXTENDED, 0x92}},
      {true, {0, 0, 0x1F, 0x21}, {CMD_EXTENDED, 0xD2, CMD_EXTENDED, 0x91}},
      {true, {0, 0, 0x20, 0x05}, {}},
      {true, {0, 0, 0x2F, 0x05}, {}},
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(MedWriter(c.mmd1).rawCell(0, 9, 2, c.cell).bytes()), 0);
    // The effect is byte 2 of an MMD1 cell and byte 1 of an MMD0 cell, where the upper half of the
    // printed number still belongs to the instrument.
    EXPECT_EQ(Row(0, 2, 9), c.expected)
        << c.mmd1 << ' ' << int(c.cell[c.mmd1 ? 2 : 1]) << ' ' << int(c.cell.back());
  }
}

TEST_F(MedLoad, SamplesTakeLoopsFromTheSongRecord) {
  // Loops are in units of 2 bytes: start 2 and length 4 give bytes 4 to 12. A length of 1 means no
  // loop. Start 10 with length 100 would run to 220 and is held to the sample's 40 bytes, and
  // start 20 falls on the end itself, so the loop is dropped with its flag.
  struct Case {
    Sample sample;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
  } cases[] = {
      {{std::vector<int8_t>(40), 2, 4}, 40, 4, 12, SMP_SIGNED | SMP_LOOP},
      {{std::vector<int8_t>(40), 2, 1}, 40, 0, 0, SMP_SIGNED},
      {{std::vector<int8_t>(40), 10, 100}, 40, 20, 40, SMP_SIGNED | SMP_LOOP},
      {{std::vector<int8_t>(40), 20, 4}, 40, 0, 0, SMP_SIGNED},
      {{std::vector<int8_t>(40), 0, 0, -1}, 0, 0, 0, SMP_SIGNED},  // a synthetic instrument
      {{std::vector<int8_t>(40), 2, 4, -2}, 40, 4, 12, SMP_SIGNED | SMP_LOOP},  // a hybrid one
      {{std::vector<int8_t>(40), 0, 0, 0, 0x4D4D4430}, 0, 0, 0, SMP_SIGNED},
      {{{}, 0, 0, 0, std::nullopt, 0}, 0, 0, 0, SMP_SIGNED},  // offset 0: no sample
  };
  for (const Case& c : cases) {
    Reset();
    ASSERT_EQ(Load(MedWriter().sample(c.sample).bytes()), 0);
    const MODSAMPLE& s = module.samples[0];
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.defaultVol, 64);
    EXPECT_EQ(s.c4Speed, 8363);
    EXPECT_EQ(s.name, nullptr);
    // An empty sample is never uploaded and keeps -1, while the only real sample gets the first
    // handle.
    EXPECT_EQ(s.handle, c.length != 0 ? 1 : -1);
  }
}

TEST_F(MedLoad, TheSongRecordGivesTheDefaultVolume) {
  // Volume 0 is a real setting and stays 0, with no default put in its place; values above 64 are
  // held at 64.
  struct Case {
    uint8_t volume, defaultVol;
  } cases[] = {{64, 64}, {8, 8}, {0, 0}, {100, 64}};
  for (const Case& c : cases) {
    Reset();
    Sample s{std::vector<int8_t>(40)};
    s.volume = c.volume;
    ASSERT_EQ(Load(MedWriter().sample(s).bytes()), 0);
    EXPECT_EQ(module.samples[0].defaultVol, c.defaultVol) << int(c.volume);
  }
}

TEST_F(MedLoad, CountsAreHeldToWhatTheTablesReach) {
  // 70 sample slots claimed, 63 described by the song record.
  MedWriter samples;
  for (int i = 0; i < 63; ++i) samples.sample({{1}});
  ASSERT_EQ(Load(samples.sampleCount(70).bytes()), 0);
  EXPECT_EQ(module.numSamples, 63);

  // 300 blocks: the order list reaches the first 256.
  Reset();
  MedWriter blocks;
  for (int i = 0; i < 300; ++i) blocks.block({1, 1});
  ASSERT_EQ(Load(blocks.sequence({255}).bytes()), 0);
  EXPECT_EQ(module.numPatterns, 256);

  // 70 tracks: the model holds 64 channels.
  Reset();
  MedWriter wide(true);
  // The two notes lie on either side of the limit: track 63 is the last one kept, and track 69
  // must vanish without disturbing it.
  wide.block({70, 2}).cell(0, 1, 63, {1, 1}).cell(0, 1, 69, {2, 1});
  ASSERT_EQ(Load(wide.bytes()), 0);
  EXPECT_EQ(module.numChannels, 64);
  EXPECT_EQ(Row(0, 63, 1), Bytes({CMD_INSTR, 0, CMD_NOTE, 36}));

  // An order naming a block that is not there plays an empty pattern.
  Reset();
  ASSERT_EQ(Load(MedWriter().block({}).sequence({0, 5}).bytes()), 0);
  // Orders count from 0, so naming block 5 needs 6 patterns although the file has one.
  EXPECT_EQ(module.numPatterns, 6);
  EXPECT_EQ(module.patternRows[5], 64);
}

TEST_F(MedLoad, StructuresOutsideTheFileAreRefused) {
  // Each writer describes a structure that the file does not contain in full. The first block, for
  // instance, needs 4 * 64 cells of 3 bytes, 768 in all, and gets 10. A missing block or header
  // fails the whole load, unlike an order without a block, which only gives an empty pattern.
  struct Case {
    const char* what;
    MedWriter writer;
  } cases[] = {
      {"block cells past the end", MedWriter().block({4, 64, {}, std::nullopt, 10})},
      {"block header past the end", MedWriter().block({4, 64, {}, 0x100000})},
      {"huge line count", MedWriter(true).block({4, 65536, {}, std::nullopt, 1})},
      {"block table past the end", MedWriter().blockCount(200)},
      {"sample header past the end", MedWriter().sample({{1}, 0, 0, 0, std::nullopt, 0x100000})},
  };
  for (const Case& c : cases) {
    Reset();
    EXPECT_EQ(Load(c.writer.bytes()), QX_ERR_CORRUPT) << c.what;
  }
  Reset();
  Bytes song = MedWriter().bytes();
  song.resize(300);  // inside the song record
  EXPECT_EQ(Load(song), QX_ERR_CORRUPT);
}

class MedCorpus : public MedLoad {};

TEST_F(MedCorpus, GoodFilesLoadWithTheirHeaderCounts) {
  SKIP_WITHOUT_CORPUS();
  // MED files are big-endian, so the header is read here byte by byte, apart from the loader's own
  // code. The high half is widened to uint32_t before the shift because a 16-bit shift could
  // overflow an int.
  auto be16 = [](const Bytes& b, size_t at) { return b[at] << 8 | b[at + 1]; };
  auto be32 = [&](const Bytes& b, size_t at) {
    return uint32_t(be16(b, at)) << 16 | be16(b, at + 2);
  };
  for (const std::string& path : CorpusFiles("good", "med")) {
    Bytes bytes = ReadWholeFile(path);
    ASSERT_EQ(Load(bytes), 0) << path;
    // The offset of the song record stands at byte 8 of the file. Within the record the block
    // count is at 504, the order count at 506 and the sample count at 787. They match the module
    // only if no limit applies and no order names a block beyond the table, so good files must
    // meet both conditions.
    size_t song = be32(bytes, 8);
    EXPECT_EQ(module.numPatterns, be16(bytes, song + 504)) << path;
    EXPECT_EQ(module.numOrders, be16(bytes, song + 506)) << path;
    EXPECT_EQ(module.numSamples, bytes[song + 787]) << path;
  }
}

TEST_F(MedCorpus, DamagedFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "med")) {
    Bytes bytes = ReadWholeFile(path);
    int result = Load(bytes);
    // Only the corrupt code is accepted as a failure here; a sample load error from this loader
    // would fail the test.
    EXPECT_TRUE(result == 0 || result == QX_ERR_CORRUPT) << path << " gave " << result;
  }
}

}  // namespace
