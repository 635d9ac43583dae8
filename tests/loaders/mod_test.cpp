// The MOD loader, with fixtures written by ModWriter.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "loaders/loader_table.h"
#include "support/corpus.h"
#include "support/loader_fixture.h"
#include "support/mod_writer.h"
#include "support/recording_device.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Loads a file image through the whole loader table and the sample phase, as the player does.
class ModLoad : public LoaderFixture {
 protected:
  // The commands of one row of a track, decoded.
  Bytes RowOf(int pattern, int channel, int row) const {
    // Tracks lie pattern by pattern, so in an 8-channel module pattern 1, channel 7 is track 1 * 8
    // + 7 = 15.
    const uint8_t* track = module.tracks[pattern * module.numChannels + channel];
    Bytes out;
    // A null record leaves the list empty, which is how the tests state that a row of a channel
    // holds nothing.
    if (const uint8_t* record = TrackFindRow(track, static_cast<uint32_t>(row))) {
      RowCursor cursor = RowBegin(record);
      // Zero ends the row only where a command is expected.
      for (uint8_t c; (c = cursor.Next()) != 0;) {
        out.push_back(c);
        // Parameters are copied by count because they may be 0 themselves: in CMD_INSTR, 0 the
        // zero is the first instrument, not the end of the row.
        for (int n = CommandParams(c); n > 0; --n) out.push_back(cursor.Next());
      }
    }
    return out;
  }
};

// The tag alone decides the channel count and the tracker's name. One digit stands before CHN and
// two before CH, and TDZ4 gives a channel count although its tracker stays "Unknown".
TEST_F(ModLoad, TheTagGivesChannelsAndTrackerName) {
  struct Case {
    const char* tag;
    int channels;
    const char* tracker;
  } cases[] = {
      {"M.K.", 4, "ProTracker"},
      {"M!K!", 4, "ProTracker"},
      {"FLT4", 4, "StarTracker"},
      {"CD81", 8, "Oktalyzer"},
      {"OKTA", 8, "Oktalyzer"},
      {"TDZ4", 4, "Unknown"},
      {"1CHN", 1, "FastTracker/TakeTracker"},
      {"6CHN", 6, "FastTracker/TakeTracker"},
      {"12CH", 12, "FastTracker/TakeTracker"},
      {"32CH", 32, "FastTracker/TakeTracker"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tag);
    ModWriter w;
    // The patterns are written with as many channels as the tag states, so the size of the file
    // agrees with its header.
    w.channels(c.channels).tag(c.tag);
    ASSERT_EQ(Load(w.bytes()), 0);
    EXPECT_EQ(module.numChannels, c.channels);
    EXPECT_STREQ(module.trackerName, c.tracker);
    // The writer got no samples here, yet a tagged file always has 31 slots, and each slot counts
    // as an instrument too.
    EXPECT_EQ(module.numSamples, 31);
    EXPECT_EQ(module.numInstruments, 31);
    EXPECT_EQ(FormatName(), "Standard module");
    char version[80] = {};
    loader->GetLoaderVersion(version);
    EXPECT_STREQ(version, "MOD loader v0.4");
  }
}

TEST_F(ModLoad, ModuleFieldsAndChannelPanning) {
  ModWriter w;
  // The highest order is 1, which makes two patterns, and two patterns of 8 channels make 16
  // tracks.
  w.channels(8).title("little song").orders({0, 1, 0});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_STREQ(module.title, "little song");
  EXPECT_EQ(module.initSpeed, 6);
  EXPECT_EQ(module.initTempo, 125);
  EXPECT_EQ(module.numOrders, 3);
  EXPECT_EQ(module.restartOrder, 0);
  EXPECT_EQ(module.songFlags, SONG_PROTRACKER_RULES);
  EXPECT_EQ(module.numPatterns, 2);
  EXPECT_EQ(module.numTracks, 16);
  // The group 0, 255, 255, 0 of the first four channels repeats for the next four.
  const uint8_t pans[8] = {0, 255, 255, 0, 0, 255, 255, 0};
  for (int c = 0; c < 8; ++c) EXPECT_EQ(module.chanPan[c], pans[c]) << c;
  for (int p = 0; p < 2; ++p) EXPECT_EQ(module.patternRows[p], 64);
}

TEST_F(ModLoad, FifteenSampleFilesWithoutTag) {
  ModWriter w;
  w.fifteenSamples().sample(1, ModSampleSpec().Name("bass").Length(8).Loop(2, 4));
  w.row(0, {Note(48, 1)});
  Bytes file = w.bytes();
  // The header is 20 + 15 * 30 + 2 + 128 = 600 bytes, and a pattern is 64 rows * 4 channels * 4
  // bytes = 1024. Checking the size first keeps a slip in the writer from looking like a loader
  // failure.
  ASSERT_EQ(file.size(), 600u + 1024u + 8u);  // patterns start at 600
  ASSERT_EQ(Load(file), 0);
  EXPECT_EQ(module.numSamples, 15);
  EXPECT_EQ(module.numChannels, 4);
  EXPECT_STREQ(module.trackerName, "15 instrument");
  // The flag follows from the kind of file, not from the sample's own loop, so the fourteen empty
  // slots carry it as well.
  for (int i = 0; i < 15; ++i) EXPECT_TRUE(module.samples[i].flags & SMP_LOOPSTART) << i;
  EXPECT_EQ(RowOf(0, 0, 0), (Bytes{CMD_INSTR, 0, CMD_NOTE, 48}));
  // Entry 0 of the device does not come from the file, so one loaded sample makes two entries and
  // its data is at index 1.
  ASSERT_EQ(device.samples.size(), 2u);
  EXPECT_EQ(device.samples[1].bytes, Bytes(file.end() - 8, file.end()));
}

// A full-size file with a strange tag must also fail the test for 15-sample files, which have no
// tag to go by. Otherwise its header would be read with the wrong layout.
TEST_F(ModLoad, FilesOfNoKnownKindAreRefused) {
  ModWriter w;
  w.tag("XXXX");
  EXPECT_EQ(Load(w.bytes()), QX_ERR_UNKNOWN_MODULE);
  EXPECT_EQ(module.numSamples, 0);
  EXPECT_EQ(Load(Bytes(100, 0)), QX_ERR_UNKNOWN_MODULE);  // too short for either test
}

TEST_F(ModLoad, TheOrderTailBeyondTheSongLengthCountsForPatterns) {
  ModWriter w;
  // The 40 stands at position 100, far past the two orders that are played. It still counts,
  // because sample data begins after the last stored pattern: 40 + 1 = 41 patterns and 41 * 4 =
  // 164 tracks, where the song length alone would give only 2 patterns.
  w.orders({0, 1}).orderAt(100, 40);
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(module.numOrders, 2);
  EXPECT_EQ(module.numPatterns, 41);
  EXPECT_EQ(module.numTracks, 164);
  EXPECT_EQ(module.orders[100], 40);
}

// The low nibble of the finetune is signed: 0x0F is -1 and lowers 8363 to 8280, 0xF3 counts as 3
// and gives 8529, and 8 is -8 and gives 7895. A loop is given as start and length, so Loop(10, 4)
// ends at 14, and Loop(80, 40) would end at 120 but stops at 100.
TEST_F(ModLoad, SampleHeaders) {
  struct Case {
    ModSampleSpec fields;
    uint32_t length, loopStart, loopEnd;
    uint16_t flags;
    int32_t c4Speed;
    uint8_t volume;
  } cases[] = {
      {ModSampleSpec().Name("plain").Length(100), 100, 0, 0, SMP_SIGNED, 8363, 64},
      {ModSampleSpec().Length(100).Finetune(0x0F).Volume(70), 100, 0, 0, SMP_SIGNED, 8280, 70},
      {ModSampleSpec().Length(100).Finetune(0xF3), 100, 0, 0, SMP_SIGNED, 8529,
       64},  // high nibble ignored
      {ModSampleSpec().Length(100).Finetune(8).Loop(10, 2), 100, 10, 12, SMP_SIGNED, 7895,
       64},  // one word of loop is no loop
      {ModSampleSpec().Length(100).Loop(10, 4), 100, 10, 14, SMP_SIGNED | SMP_LOOP, 8363, 64},
      {ModSampleSpec().Length(100).Loop(80, 40), 100, 80, 100, SMP_SIGNED | SMP_LOOP, 8363,
       64},  // the loop is cut at the sample's end
  };
  ModWriter w;
  int n = 0;
  // The writer numbers samples from 1 and module.samples from 0, hence the increment before use.
  for (const Case& c : cases) w.sample(++n, c.fields);
  ASSERT_EQ(Load(w.bytes()), 0);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    const MODSAMPLE& s = module.samples[i];
    const Case& c = cases[i];
    EXPECT_EQ(s.length, c.length);
    EXPECT_EQ(s.loopStart, c.loopStart);
    EXPECT_EQ(s.loopEnd, c.loopEnd);
    EXPECT_EQ(s.flags, c.flags);
    EXPECT_EQ(s.c4Speed, c.c4Speed);
    // The volume is taken as stored: 70 stays 70 and is not cut to 64.
    EXPECT_EQ(s.defaultVol, c.volume);
    EXPECT_EQ(s.handle, i + 1);
  }
  ASSERT_NE(module.samples[0].name, nullptr);
  EXPECT_STREQ(module.samples[0].name, "plain");
  EXPECT_STREQ(module.instruments[0].name, "plain");
  // This compares the pointers, not the text: the sample and the instrument must not share one
  // string.
  EXPECT_NE(module.samples[0].name, module.instruments[0].name);  // two copies
  // A blank name is a null pointer, not an empty string, so code that shows names has to test for
  // it.
  EXPECT_EQ(module.samples[1].name, nullptr);
  // With six cases n is 6, and samples[6] is the first slot that was left empty.
  EXPECT_EQ(module.samples[n].handle, -1);  // empty samples never reach the mixer
  EXPECT_EQ(device.samples.size(), size_t(n) + 1);
}

TEST_F(ModLoad, SampleDataFollowsThePatternsInSampleOrder) {
  ModSampleSpec a = ModSampleSpec().Data({1, 2, 3, 4});
  ModSampleSpec b = ModSampleSpec().Data({-1, -2});
  ModWriter w;
  // Sample 2 stays empty and takes no device entry, so sample 3 gets handle 2. Two patterns lie
  // before the data, and a miscounted pattern would shift every byte compared below.
  w.orders({0, 1}).sample(1, a).sample(3, b);
  ASSERT_EQ(Load(w.bytes()), 0);
  ASSERT_EQ(device.samples.size(), 3u);
  EXPECT_EQ(device.samples[1].bytes, (Bytes{1, 2, 3, 4}));
  EXPECT_EQ(device.samples[2].bytes, (Bytes{0xFF, 0xFE}));
  EXPECT_EQ(module.samples[2].handle, 2);
}

// A semitone above 1712 lies near 1616, and the middle of the two on the log scale is about
// 1663.3. So 1664 still goes to note 24 and 1663 already goes to 25, while the plain average,
// 1664, would not separate them this way.
TEST_F(ModLoad, PeriodsBecomeTheNearestNotes) {
  struct Case {
    uint16_t period;
    int note;
  } cases[] = {
      {428, 48}, {856, 36}, {1712, 24}, {113, 71},  {56, 83},  {907, 35}, {906, 35},  // the table
      {430, 48}, {100, 73}, {1664, 24}, {1663, 25},  // between: the nearer on the log scale
      {25, 97},  {55, 83},  {3088, 14}, {2000, 21}, {4095, 9},  // beyond: the notes beyond
      {1, 119},  // clamped to the notes the player plays
  };
  ModWriter w;
  int r = 0;
  // Each period gets a row of its own on channel 0, so the table may not grow past the 64 rows of
  // a pattern.
  for (const Case& c : cases) w.row(r++, {Period(c.period)});
  ASSERT_EQ(Load(w.bytes()), 0);
  r = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.period);
    EXPECT_EQ(RowOf(0, 0, r++), (Bytes{CMD_NOTE, static_cast<uint8_t>(c.note)}));
  }
}

// With two patterns and 300 sample bytes, an 8-channel file is 1084 + 2 * 2048 + 300 = 5480 bytes
// and a 4-channel one 3432. The count becomes 8 only if the size matches the first sum, give or
// take one extra byte at the end, and the restart byte is 0.
TEST_F(ModLoad, AnMKFileOfEightChannelSizeHasEightChannels) {
  struct Case {
    int written;   // channels the patterns are written with
    size_t extra;  // bytes after the sample data
    uint8_t restart;
    int channels;
  } cases[] = {
      {4, 0, 0, 4},    {8, 0, 0, 8},    {8, 1, 0, 8},  // a stray last byte too
      {8, 2, 0, 4},                                    // fits neither: the tag's count
      {4, 1, 0, 4},    {4, 1024, 0, 4},                // 4 channels and a pattern's worth
      {8, 0, 0x7F, 4},                                 // only with the restart byte 0
  };
  for (const Case& c : cases) {
    // The three inputs are packed into one number: 8 channels, 1 extra byte and restart 0 read as
    // 80010.
    SCOPED_TRACE(c.written * 10000 + c.extra * 10 + c.restart);
    ModWriter w;
    w.channels(c.written).tag("M.K.").orders({0, 1}).restartByte(c.restart);
    w.sample(1, ModSampleSpec().Length(300));
    // The notes go into pattern 1 because its place depends on the channel count: it starts at
    // 1084 + 1024 = 2108 with 4 channels and at 1084 + 2048 = 3132 with 8. Pattern 0 starts at
    // 1084 either way.
    w.pattern(1).row(0, {{}, {}, {}, Note(48, 1)});
    if (c.written == 8) w.cell(0, 7, Note(60, 1));
    Bytes file = w.bytes();
    file.resize(file.size() + c.extra, 0);
    ASSERT_EQ(Load(file), 0);
    EXPECT_EQ(module.numChannels, c.channels);
    EXPECT_STREQ(module.trackerName, "ProTracker");
    // The checks below look at channel 7, which a 4-channel module does not have.
    if (c.channels != 8) continue;
    EXPECT_EQ(RowOf(1, 7, 0), (Bytes{CMD_INSTR, 0, CMD_NOTE, 60}));
    EXPECT_EQ(module.chanPan[7], 0);
    // All 300 bytes arrive only if the loader skipped both patterns at their 8-channel size.
    EXPECT_EQ(device.samples.at(1).bytes.size(), 300u);
  }
  ModWriter flt;  // other 4-channel tags keep their count
  flt.channels(8).tag("FLT4").restartByte(0);
  ASSERT_EQ(Load(flt.bytes()), 0);
  EXPECT_EQ(module.numChannels, 4);
}

// A start of 31 is odd and could not be written as a count of words, so it shows that bytes are
// meant. Its loop ends at 31 + 20 = 51.
TEST_F(ModLoad, FifteenSampleLoopStartsAreInBytes) {
  struct Case {
    ModSampleSpec fields;
    uint32_t loopStart, loopEnd;
    uint16_t flags;
  } cases[] = {
      {ModSampleSpec().Length(100).Loop(60, 40), 60, 100, SMP_SIGNED | SMP_LOOP | SMP_LOOPSTART},
      {ModSampleSpec().Length(100).Loop(31, 20), 31, 51, SMP_SIGNED | SMP_LOOP | SMP_LOOPSTART},
      // past the end: no loop, and the note plays from the start
      {ModSampleSpec().Length(100).Loop(120, 10), 0, 0, SMP_SIGNED | SMP_LOOPSTART},
  };
  ModWriter w;
  w.fifteenSamples();
  int n = 0;
  for (const Case& c : cases) w.sample(++n, c.fields);
  ASSERT_EQ(Load(w.bytes()), 0);
  for (int i = 0; i < n; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(module.samples[i].loopStart, cases[i].loopStart);
    EXPECT_EQ(module.samples[i].loopEnd, cases[i].loopEnd);
    EXPECT_EQ(module.samples[i].flags, cases[i].flags);
  }
  ModWriter tagged;  // 31-sample files count words
  // The writer takes bytes for both kinds of file and stores the unit each one uses, so the same
  // Loop(60, 40) must come back as 60.
  tagged.sample(1, ModSampleSpec().Length(100).Loop(60, 40));
  ASSERT_EQ(Load(tagged.bytes()), 0);
  EXPECT_EQ(module.samples[0].loopStart, 60u);
}

// In these files effect 2 goes by its high nibble: 0x30 slides down by 3, 0x05 has none and slides
// up by 5, and 0 becomes a slide down by 0.
TEST_F(ModLoad, TheEarliestFifteenSampleFilesReadEffects1And2AsArpeggioAndSlide) {
  // The writer is passed and returned by value, so every variant below starts from the same row 0
  // and differs in one thing only.
  const auto rows = [](ModWriter w) {
    w.fifteenSamples().sample(1, ModSampleSpec().Length(64));
    w.row(0, {Fx(1, 0x37), Fx(2, 0x30), Fx(2, 0x05), Fx(2, 0)});
    return w;
  };
  ASSERT_EQ(Load(rows(ModWriter()).bytes()), 0);
  EXPECT_EQ(RowOf(0, 0, 0), (Bytes{CMD_ARPEGGIO, 0x37}));
  EXPECT_EQ(RowOf(0, 1, 0), (Bytes{CMD_PORTA_DOWN, 3}));
  EXPECT_EQ(RowOf(0, 2, 0), (Bytes{CMD_PORTA_UP, 5}));
  EXPECT_EQ(RowOf(0, 3, 0), (Bytes{CMD_PORTA_DOWN, 0}));

  // One sign of a later tracker anywhere in the file changes how all of it is read. These signs
  // sit in row 1 or in sample 2, yet row 0 must change its meaning, so the loader has to decide
  // before it translates the first cell.
  struct Case {
    const char* why;
    ModWriter file;
  } later[] = {
      {"another effect", rows(ModWriter()).cell(1, 0, Fx(0xC, 0x20))},
      {"a finetune", rows(ModWriter()).sample(2, ModSampleSpec().Length(8).Finetune(1))},
      {"a longer sample", rows(ModWriter()).sample(2, ModSampleSpec().Length(10000))},
      {"an arpeggio as effect 0", rows(ModWriter()).cell(1, 0, Fx(0, 0x47))},
  };
  for (Case& c : later) {
    SCOPED_TRACE(c.why);
    ASSERT_EQ(Load(c.file.bytes()), 0);
    // Now effect 1 is a slide up, and effect 2 passes its whole parameter on: 0x30 instead of 3.
    EXPECT_EQ(RowOf(0, 0, 0), (Bytes{CMD_PORTA_UP, 0x37}));
    EXPECT_EQ(RowOf(0, 1, 0), (Bytes{CMD_PORTA_DOWN, 0x30}));
  }
}

// Instrument numbers drop by one, 17 to 16 and 31 to 30, because instruments count from 0 in the
// module. Parts missing from a cell write no command at all.
TEST_F(ModLoad, CellsTranslateInstrumentNoteEffectInThatOrder) {
  ModWriter w;
  w.row(0, {Note(48, 17) + Fx(0xC, 0x20), Fx(0xD, 0x16), Fx(0, 0x37), Fx(0xE, 0x62)});
  w.row(1, {Fx(0xF, 0x03), Note(60), ModCell{.instrument = 31}, Fx(0xB, 2)});
  ASSERT_EQ(Load(w.bytes()), 0);
  EXPECT_EQ(RowOf(0, 0, 0), (Bytes{CMD_INSTR, 16, CMD_NOTE, 48, CMD_SET_VOL, 0x20}));
  EXPECT_EQ(RowOf(0, 1, 0), (Bytes{CMD_BREAK, 0x16}));
  EXPECT_EQ(RowOf(0, 2, 0), (Bytes{CMD_ARPEGGIO, 0x37}));
  EXPECT_EQ(RowOf(0, 3, 0), (Bytes{CMD_EXTENDED, 0x62}));
  EXPECT_EQ(RowOf(0, 0, 1), (Bytes{CMD_SPEED_TEMPO, 3}));
  EXPECT_EQ(RowOf(0, 1, 1), (Bytes{CMD_NOTE, 60}));
  EXPECT_EQ(RowOf(0, 2, 1), (Bytes{CMD_INSTR, 30}));
  EXPECT_EQ(RowOf(0, 3, 1), (Bytes{CMD_JUMP, 2}));
  EXPECT_EQ(RowOf(0, 0, 2), Bytes{});
}

// Eight records of eight rows cover the 64 rows of a pattern, and the 0 after them ends the track.
TEST_F(ModLoad, AnEmptyChannelIsEightRecordsOfEightEmptyRows) {
  ASSERT_EQ(Load(ModWriter().bytes()), 0);
  const uint8_t* track = module.tracks[0];
  for (int i = 0; i < 8; ++i) EXPECT_EQ(track[i], 225) << i;
  EXPECT_EQ(track[8], 0);
}

TEST_F(ModLoad, TruncatedFiles) {
  ModWriter w;
  w.orders({0, 1}).sample(1, ModSampleSpec().Length(100));
  // The whole file is 1084 + 2 * 1024 + 100 = 3232 bytes.
  const size_t full = w.bytes().size();
  struct Case {
    size_t keep;  // bytes of the file kept
    int result;
  } cases[] = {
      {1084, 0},                      // header only: patterns read as empty
      {1084 + 1024 + 500, 0},         // part of the second pattern
      {full - 40, 0},                 // short sample data: the sample is cut
      {1083, QX_ERR_UNKNOWN_MODULE},  // the tag itself is cut
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.keep);
    ModWriter t = w;
    // The cases state what is kept while truncate takes what is removed, hence the subtraction.
    t.truncate(full - c.keep);
    EXPECT_EQ(Load(t.bytes()), c.result);
  }
  ModWriter t = w;
  ASSERT_EQ(Load(t.truncate(40).bytes()), 0);
  // The 40 missing bytes come off the only sample: 100 - 40 = 60.
  EXPECT_EQ(module.samples[0].length, 60u);

  ModWriter f;  // 15-sample header cut short
  f.fifteenSamples();
  Bytes shortHeader = f.bytes();
  // This is ten bytes short of the 600-byte header. The kind of file is still recognised, so the
  // error is corrupt and not unknown.
  shortHeader.resize(590);
  EXPECT_EQ(Load(shortHeader), QX_ERR_CORRUPT);
}

// Both loads use the same fixture, so anything left over from the failed one would meet the
// second.
TEST_F(ModLoad, AFailedLoadLeavesNothingAndTheNextLoadWorks) {
  ModWriter f;
  f.fifteenSamples();
  Bytes bad = f.bytes();
  bad.resize(500);
  EXPECT_EQ(Load(bad), QX_ERR_CORRUPT);
  ASSERT_EQ(Load(ModWriter().channels(6).bytes()), 0);
  EXPECT_EQ(module.numChannels, 6);
}

// Counts as the header states them: the song length byte, 1 + the largest order byte, the tag's
// channel count.
struct HeaderCounts {
  // These counts mean something only after ReadTaggedHeader has returned true.
  int channels = 0, orders = 0, patterns = 0;
};

bool ReadTaggedHeader(const Bytes& f, HeaderCounts& out) {
  // This one check covers all the reads below, since the tag at 1080 to 1083 is the furthest.
  if (f.size() < 1084) return false;
  std::string tag(f.begin() + 1080, f.begin() + 1084);
  if (tag == "M.K." || tag == "M!K!" || tag == "FLT4")
    out.channels = 4;
  else if (tag == "CD81" || tag == "OKTA")
    out.channels = 8;
  else if (tag.substr(0, 3) == "TDZ")
    out.channels = tag[3] - '0';
  else if (tag.substr(1) == "CHN")
    out.channels = tag[0] - '0';
  else if (tag.substr(2) == "CH")
    out.channels = std::stoi(tag.substr(0, 2));
  else
    return false;
  out.orders = f[950];
  int highest = 0;
  // All 128 entries count, not just those within the song length. The last one is at 952 + 127 =
  // 1079, right before the tag.
  for (int i = 0; i < 128; ++i) highest = std::max<int>(highest, f[952 + i]);
  out.patterns = highest + 1;
  return true;
}

TEST_F(ModLoad, CorpusFilesLoadWithTheCountsTheirHeadersHold) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("good", "mod")) {
    SCOPED_TRACE(path);
    Bytes file = ReadWholeFile(path);
    ASSERT_EQ(Load(file), 0);
    // A file with this extension may belong to another loader of the table, and its header then
    // has other offsets.
    if (FormatName() != "Standard module") continue;
    HeaderCounts h;
    // Files without a listed tag, such as those with 15 samples, only have to load.
    if (!ReadTaggedHeader(file, h)) continue;
    EXPECT_EQ(module.numChannels, h.channels);
    EXPECT_EQ(module.numOrders, h.orders);
    EXPECT_EQ(module.numPatterns, h.patterns);
  }
}

TEST_F(ModLoad, DamagedCorpusFilesLoadOrFailWithACode) {
  SKIP_WITHOUT_CORPUS();
  for (const std::string& path : CorpusFiles("bad", "mod")) {
    SCOPED_TRACE(path);
    // Either result is accepted for a damaged file, success or an error, as long as the code lies
    // between 0 and 16.
    int r = Load(ReadWholeFile(path));
    EXPECT_GE(r, 0);
    EXPECT_LE(r, 16);
  }
}

}  // namespace
