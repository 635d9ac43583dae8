// Writes small modules of every format the test writers build into a folder, as fuzzing seeds:
//   qx_fuzz_seeds DIR
// Each shows its format's main structures: several patterns and orders, notes with instruments,
// timing and pitch commands, looping, 16-bit and (where the format has it) packed samples.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/adpcm_writer.h"
#include "support/far_writer.h"
#include "support/fnk_writer.h"
#include "support/it_writer.h"
#include "support/mdl_writer.h"
#include "support/med_writer.h"
#include "support/mod_writer.h"
#include "support/mtm_writer.h"
#include "support/s3m_writer.h"
#include "support/stm_writer.h"
#include "support/ult_writer.h"
#include "support/unis669_writer.h"
#include "support/xm_writer.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A rising ramp that wraps at 256: with step 9, byte 28 is 252 and byte 29 is 5. Loaders that take
// samples as 16-bit read two of these bytes per frame.
Bytes Wave(size_t n, int step = 9) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = static_cast<uint8_t>(i * step);
  return b;
}

// The writer keeps a current pattern: row calls go to the one the last pattern call selected, so
// the order of these lines decides where the rows end up.
Bytes Mod() {
  ModWriter w;
  w.channels(4).title("seed").orders({0, 1, 0});
  w.sample(1, ModSampleSpec().Length(64).Loop(16, 32)).sample(2, ModSampleSpec().Length(40));
  w.pattern(0).row(0, {Note(48, 1), Note(52, 2) + Fx(0x4, 0x44), Fx(0xF, 3), Fx(0xE, 0x60)});
  // E62 here and E60 on row 0 share channel 3, as the loop start is kept per channel; rows 0 and 1
  // play three times in all.
  w.row(1, {Fx(0x1, 2), Fx(0xA, 0x0F), Note(55, 1) + Fx(0x3, 8), Fx(0xE, 0x62)});
  // The break parameter is read as two decimal digits, so 0x16 enters the next pattern at row 16,
  // not 22.
  w.row(3, {Fx(0xE, 0xE2), Fx(0xC, 20), {}, Fx(0xD, 0x16)});
  // Offset 2 means 512 bytes, past the end of sample 2 with its length of 40, so the player has to
  // handle a start outside the sample.
  w.pattern(1).row(0, {Note(60, 2) + Fx(0x9, 2), Fx(0x0, 0x37), Fx(0x7, 0x34), Fx(0xB, 0)});
  return w.bytes();
}

// The 15-sample layout has no tag to recognise it by, so detection must judge the rest of the
// header.
Bytes Mod15() {
  ModWriter w;
  w.fifteenSamples().sample(1, ModSampleSpec().Length(32)).row(0, {Note(40, 1), Fx(0xC, 32)});
  return w.bytes();
}

Bytes Mod8() {
  ModWriter w;
  w.channels(8).sample(3, ModSampleSpec().Length(128).Loop(0, 128)).orders({0, 0});
  // Spreads notes and panning over the channels: channel 7 plays note 57 on row 28 with panning
  // 224.
  for (int c = 0; c < 8; ++c) w.cell(c * 4, c, Note(36 + c * 3, 3) + Fx(0x8, uint8_t(c * 32)));
  // From order 0 this jump goes on to order 1; from order 1 it goes to itself, which gives the
  // song-length scan a loop to notice.
  w.cell(63, 0, Fx(0xB, 1));
  return w.bytes();
}

// 8 channels under "M.K." (told by the size), a packed sample, tempo commands of a song that may
// be timed by the vertical blank.
Bytes ModPacked() {
  ModWriter w;
  w.channels(8).tag("M.K.").restartByte(0).orders({0, 0, 0});
  w.sample(1, ModSampleSpec().Data(AdpcmExactWave(200)).Adpcm().Loop(20, 100));
  w.sample(2, ModSampleSpec().Length(40));
  // 0x1F is the largest value effect F takes as a speed, and 0x20 on the next row the smallest it
  // takes as a tempo. Periods 100, 3088 and 25 lie outside ProTracker's range of 113 to 856.
  w.row(0, {Note(48, 1) + Fx(0xF, 0x1F), Period(100, 2), Period(3088, 1), Period(25, 2)});
  w.row(1, {Fx(0xF, 0x20)}).cell(2, 7, Note(60, 2));
  return w.bytes();
}

// The earliest 15-sample files: effects 1 and 2 only, loop starts in bytes.
Bytes Mod15Early() {
  ModWriter w;
  w.fifteenSamples().sample(1, ModSampleSpec().Length(64).Loop(30, 20));
  w.row(0, {Note(40, 1) + Fx(1, 0x37), Fx(2, 0x30), Fx(2, 0x05)});
  return w.bytes();
}

Bytes Mtm() {
  MtmWriter w;
  w.channels(3).sample({.name = "a", .loopStart = 4, .loopEnd = 20, .data = Wave(32)});
  // Attribute 1 marks 16-bit data, so these 64 bytes are 32 frames.
  w.sample({.name = "wide", .attribute = 1, .data = Wave(64, 3)});
  // Cells belong to tracks, not patterns. The E61 on track 2 has no E60 before it, so the loop
  // goes back to the first row.
  w.cell(1, 0, {25, 1, 0xF, 4}).cell(1, 4, {30, 2, 0x4, 0x35}).cell(2, 8, {0, 0, 0xE, 0x61});
  w.cell(2, 12, {0, 0, 0xD, 0x02});
  // Patterns list track numbers counted from 1, with 0 for an empty track. Both share tracks 1 and
  // 2, and the second uses track 1 on two channels.
  w.orders({0, 1, 0}).pattern({1, 2, 0}).pattern({2, 1, 1}).comment("seed comment");
  return w.Bytes();
}

Bytes Stm() {
  StmWriter w;
  StmInstrument a;
  a.name = "a";
  a.data = Wave(64);
  a.loopStart = 8;
  a.loopEnd = 40;
  w.instrument(0, a).orders({0, 1}).patterns(2);
  w.cell(0, 0, 0, {0x24, 1, 64, 1, 0x40}).cell(0, 2, 1, {0x31, 1, 32, 4, 0x33});
  // Note 0xFF, instrument 0 and volume 65 are the values for nothing set, volumes running from 0
  // to 64; the command still counts.
  w.cell(0, 5, 2, {0xFF, 0, 65, 3, 0x10}).cell(1, 1, 3, {0x40, 1, 40, 2, 1});
  return w.Bytes();
}

Bytes Unis669() {
  Unis669Writer w;
  w.sample({.name = "s", .loopStart = 2, .loopEnd = 30, .data = Wave(48)}).patterns(2);
  // The format stores a tempo and a last row for each pattern in its header; pattern 1 gets 6 and
  // 20.
  w.orders({0, 1}).tempo(1, 6).breakRow(1, 20);
  w.note(0, 0, 0, 24, 0, 15).note(0, 4, 1, 30, 0, 8, 0x12).note(1, 2, 2, 36, 0, 12, 0x51);
  return w.Bytes();
}

Bytes Ult() {
  UltWriter w;
  w.channels(2).patterns(2).orders({0, 1, 0}).message({"seed line one", "two"});
  // Flag 0x08 turns the loop on; 0x04 on the next sample marks 16-bit data.
  w.sample(
      {.name = "s", .loopStart = 4, .loopEnd = 30, .volume = 200, .flags = 0x08, .data = Wave(40)});
  w.sample({.name = "w", .flags = 0x04, .data = Wave(64, 5)});
  // A track must account for 64 rows: one written cell and an empty one repeated 63 times here, a
  // single cell repeated 64 times for the other track.
  Bytes t = UltWriter::Cell(40, 1, 0x0F, 0, 4);
  Bytes rest = UltWriter::Repeat(63, 0);
  t.insert(t.end(), rest.begin(), rest.end());
  w.track(0, 0, t).track(1, 1, UltWriter::Repeat(64, 48, 2, 0x3C, 0x10, 0x20));
  return w.Bytes();
}

Bytes Far() {
  FarWriter w = FarWriter().orders({0, 1, 0}, 3).tempo(4).message("seed");
  w.pattern(0, FarWriter::Pattern{30, 4}).pattern(1, FarWriter::Pattern{14, 6});
  // The last value of a cell holds the command in its high digit and the parameter in its low one:
  // 0x31 is command 3 with 1.
  w.cell(0, 0, 0, {30, 0, 15, 0x00})
      .cell(0, 3, 1, {34, 1, 8, 0x31})
      .cell(1, 2, 2, {40, 0, 4, 0x55});
  w.sample(0, FarWriter::Sample{"a", Wave(64), false, true, 8, 48});
  w.sample(1, FarWriter::Sample{"w", Wave(128, 7), true});
  return w.bytes();
}

Bytes Mdl() {
  using Cell = MdlWriter::Cell;
  MdlWriter w = MdlWriter().speedTempo(5, 130).orders({0, 1, 0}).restart(1);
  // The track strings together the kinds of packed entry: new rows, skipped rows, a repeat of the
  // row before and a copy of an earlier row, here row 0. Unpacking has to keep the rows already
  // written to serve the last two.
  Bytes t1 = MdlWriter::NewRow(Cell{49, 1, 0x80, 0x0F, 6, 0});
  for (const Bytes& part : {MdlWriter::Skip(3), MdlWriter::NewRow(Cell{55, 2, 0, 0x01, 8, 0}),
                            MdlWriter::Repeat(2), MdlWriter::Copy(0)})
    t1.insert(t1.end(), part.begin(), part.end());
  w.track(t1).track(MdlWriter::NewRow(Cell{0, 0, 0, 0x3E, 0x62, 0}));
  // The second number is the last row, so 63 means 64 rows and 31 means 32. The track numbers
  // count from 1 and are swapped in the second pattern.
  w.pattern({4, 63, {1, 2}}).pattern({4, 31, {2, 1}});
  // Each pair gives a sample and the highest note it covers: the lead plays sample 1 up to note 60
  // and sample 2 above it, the pad sample 3 throughout.
  w.instrument({1, "lead", {{1, 60}, {2, 119}}}).instrument({2, "pad", {{3, 119}}});
  w.sample({.number = 1, .data = Wave(64), .loopStart = 8, .loopLength = 32, .name = "raw"});
  w.sample(
      {.number = 2, .data = MdlPack8(Wave(200, 2)), .flags = 0x04, .length = 200, .name = "p8"});
  std::vector<uint16_t> frames(100);
  // The values wrap once: frame 93 is 65100 and frame 94 is 264, a large step for the packer to
  // encode.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint16_t>(i * 700);
  // The length counts unpacked bytes, 100 frames of 2 bytes. Flags 0x09 join 0x01 for 16-bit with
  // 0x08 for the 16-bit packing; 0x04 above is the 8-bit packing.
  w.sample({.number = 3, .data = MdlPack16(frames), .flags = 0x09, .length = 200, .name = "p16"});
  return w.bytes();
}

Bytes Med(bool mmd1) {
  MedWriter w(mmd1);
  // The blocks differ in both tracks and lines, so the loader can't take one size for the whole
  // song.
  w.block({4, 64}).block({6, 32}).sequence({0, 1, 0}).defaultTempo(125).secondaryTempo(5);
  w.cell(0, 0, 0, {13, 1, 0x0F, 0x04}).cell(0, 4, 1, {20, 2, 0x03, 0x08});
  // Track 5 exists only in the second block. Command 0x0B with 0 jumps back to the first order.
  w.cell(1, 2, 5, {25, 1, 0x0C, 0x20}).cell(1, 8, 0, {0, 0, 0x0B, 0x00});
  w.sample({std::vector<int8_t>(64, 30), 4, 16});
  w.sample({std::vector<int8_t>{1, 5, 9, 5, 1, -3}});
  return w.bytes();
}

Bytes Fnk() {
  // 0xFF ends the order list, and the channel count is stored as text digits.
  FnkWriter w = FnkWriter().channelDigits("04").orders({0, 1, 0, 0xFF}).lastRow(1, 31);
  // A loop start of 0xFFFFFFFF means that the second sample has no loop.
  w.sample(0, {"lead", Wave(64), 8, 200}).sample(1, {"pad", Wave(32, 4), 0xFFFFFFFF, 64});
  w.cell(0, 0, 0, FnkWriter::Note(24, 0)).cell(0, 3, 1, FnkWriter::Note(30, 1));
  w.rawCell(0, 5, 2, 0x30, 0x0F, 0x12).rawCell(1, 2, 3, 0x40, 0x1A, 0x34);
  return w.bytes();
}

Bytes S3m() {
  S3mWriter w;
  // 0xFE is a marker the player passes over, not a pattern number; pattern 0 follows it once more.
  w.channels(4).speed(5).tempo(130).orders({0, 1, 0xFE, 0});
  w.instrument({.name = "a", .data = Wave(64), .loopBegin = 8, .loopEnd = 60, .flags = 1});
  // Flag 4 marks 16-bit data, so the 128 bytes hold 64 frames; flag 1 above turns the loop on.
  w.instrument({.name = "w", .data = Wave(128, 5), .flags = 4});
  w.pattern(0).cell(0, 0,
                    {.note = 0x40, .instrument = 1, .volume = 40, .command = 4, .info = 0x0F});
  w.cell(2, 1, {.note = 0x52, .instrument = 2, .command = 7, .info = 0x20});
  // Command 19 is S: SB0 marks row 4 and SB2 on row 7 goes back twice. Both must stay on the same
  // channel for the pair to match.
  w.cell(4, 2, {.command = 19, .info = 0xB0}).cell(7, 2, {.command = 19, .info = 0xB2});
  // Note 0xFE cuts the voice. Command 3 breaks to row 8 of the next pattern, so later rows of this
  // one are not reached.
  w.cell(9, 3, {.note = 0xFE}).cell(12, 0, {.command = 3, .info = 0x08});
  w.pattern(1).cell(0, 0, {.note = 0x35, .instrument = 1, .command = 17, .info = 0x13});
  return w.bytes();
}

Bytes Xm() {
  XmWriter w;
  w.channels(4).orders({0, 1, 0}).speed(5).bpm(130).linear(true).restart(1);
  XmInstrumentSpec lead{.name = "lead"};
  lead.samples.push_back({.data = Wave(64), .loopStart = 8, .loopLength = 48, .type = 1});
  // Type 0x12 joins 0x10 for 16-bit with 0x02 for a ping-pong loop; the relative note raises the
  // sample by an octave.
  lead.samples.push_back({.data = Wave(128, 3), .type = 0x12, .relativeNote = 12});
  // Map entries count from 0 and cell notes from 1: notes 49 and 61 below look up entries 48 and
  // 60 and get the second sample, while note 37 looks up entry 36, below this range.
  for (int n = 48; n < 96; ++n) lead.map[n] = 1;
  // Flags 0x07 turn on the envelope, its sustain point and its loop; the panning envelope's 0x01
  // turns on the envelope alone.
  lead.volume = {{{0, 64}, {10, 32}, {30, 0}}, -1, 1, 0, 1, 0x07};
  lead.panning = {{{0, 32}, {20, 48}}, -1, 0, 0, 1, 0x01};
  lead.vibratoType = 1;
  lead.vibratoDepth = 4;
  lead.vibratoRate = 8;
  lead.fadeout = 512;
  w.instrument(lead);
  w.pattern(64).cell(0, 0,
                     {.note = 49, .instrument = 1, .volume = 0x30, .effect = 0x0F, .parameter = 4});
  w.cell(2, 1, {.note = 61, .instrument = 1, .effect = 0x03, .parameter = 0x10});
  w.cell(4, 2, {.effect = 0x0E, .parameter = 0x60}).cell(6, 2, {.effect = 0x0E, .parameter = 0x62});
  // Note 97 is key off. Volume 0xC8 sets the panning from the volume column, and effect 0x14
  // releases the key at tick 3.
  w.cell(8, 0, {.note = 97}).cell(9, 3, {.volume = 0xC8, .effect = 0x14, .parameter = 3});
  w.pattern(32).cell(0, 0, {.note = 37, .instrument = 1, .effect = 0x0D, .parameter = 0x10});
  return w.bytes();
}

Bytes S3mPacked() {
  const std::vector<int8_t> wave = AdpcmExactWave(99);
  S3mWriter w;
  w.channels(2).orders({0});
  // The length gives unpacked frames, not packed bytes. Two frames share a byte, so the odd 99
  // ends in half a byte.
  w.instrument({.name = "p",
                .data = PackAdpcm(wave),
                .length = 99,
                .loopBegin = 10,
                .loopEnd = 90,
                .flags = 1,
                .pack = 4});
  w.instrument({.name = "r", .data = Wave(32)});
  w.pattern(0)
      .cell(0, 0, {.note = 0x40, .instrument = 1})
      .cell(1, 1, {.note = 0x45, .instrument = 2});
  return w.bytes();
}

// Instruments first (version 1.02), a packed sample, FastTracker 2's E60 rule.
Bytes Xm102() {
  XmWriter w;
  w.version(0x0102).trackerName("FastTracker v2.00").channels(2).orders({0, 1});
  XmInstrumentSpec ins{.name = "p"};
  // The value 0xAD in the reserved byte is what marks the data as packed; the length of 77 again
  // counts unpacked frames.
  ins.samples.push_back({.data = PackAdpcm(AdpcmExactWave(77)),
                         .length = 77,
                         .reserved = 0xAD,
                         .loopLength = 40,
                         .type = 1});
  // Its data comes right after the packed sample, so the loader must move on by the packed size;
  // stepping by 77 would read this sample from the wrong place.
  ins.samples.push_back({.data = Wave(16)});
  // Entry 60 serves note 61, which plays the unpacked sample.
  ins.map[60] = 1;
  w.instrument(ins);
  w.pattern(16)
      .cell(0, 0, {.note = 49, .instrument = 1})
      .cell(3, 1, {.effect = 14, .parameter = 0x60});
  w.cell(6, 1, {.note = 61, .instrument = 1, .effect = 14, .parameter = 0x61});
  // The rule makes this pattern begin at row 3, where E60 stood in the one before, so it needs
  // more than three rows.
  w.pattern(8).cell(0, 0, {.note = 37, .instrument = 1});
  return w.bytes();
}

// Builds the same song twice, with the first sample packed or raw; the second sample is packed in
// both.
Bytes It(bool compressed) {
  ItWriter w;
  w.channels(4).speed(5).tempo(130).orders({0, 1, 0, 0xFF});
  std::vector<int16_t> frames(300);
  // Stays between -100 and 99, so the frames fit the 8-bit packing.
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<int16_t>((i * 37) % 200 - 100);
  ItSampleSpec a{.name = "a", .loopBegin = 10, .loopEnd = 250};
  if (compressed) {
    a.data = It214Compress(frames, false);
    a.length = static_cast<uint32_t>(frames.size());
    // 0x01 says that the sample has data, 0x08 that it is packed and 0x10 that it loops. The raw
    // variant leaves out 0x08, without which the data is read as it stands.
    a.flags = 0x01 | 0x08 | 0x10;
  } else {
    a.data = Wave(300);
    a.flags = 0x01 | 0x10;
  }
  w.sample(a);
  std::vector<int16_t> wide(200);
  // Runs from -30000 to 29700, inside the 16-bit range.
  for (size_t i = 0; i < wide.size(); ++i) wide[i] = static_cast<int16_t>(i * 300 - 30000);
  w.sample({.name = "w",
            .data = It214Compress(wide, true, true),
            .length = 200,
            .flags = 0x01 | 0x02 | 0x08});
  ItInstrumentSpec ins{.name = "inst", .newNoteAction = 2, .fadeout = 256};
  ins.volume = {0x07, {{64, 0}, {32, 10}, {0, 40}}, -1, 1, 2, 1, 1};
  ins.pitch = {0x01, {{0, 0}, {16, 20}}};
  // 0x0D joins stereo (0x01), instruments (0x04) and linear slides (0x08). Without 0x04 the
  // numbers in the cells would name samples and the instrument would go unused.
  w.instrument(ins).flags(0x0D);
  w.pattern(64).cell(0, 0,
                     {.note = 60, .instrument = 1, .volume = 50, .command = 1, .parameter = 5});
  w.cell(2, 1, {.note = 64, .instrument = 1, .command = 7, .parameter = 0x20});
  w.cell(4, 2, {.command = 19, .parameter = 0xB0}).cell(6, 2, {.command = 19, .parameter = 0xB2});
  // Note 255 is note off. Volume 200 lies in the range 193 to 202, which the volume column takes
  // as a slide to the note, here with 7.
  w.cell(8, 0, {.note = 255}).cell(9, 3, {.note = 72, .instrument = 1, .volume = 200});
  // The break row is a plain number here, so 16 means row 16, unlike the decimal digits of MOD and
  // XM.
  w.pattern(32).cell(0, 0, {.note = 48, .instrument = 1, .command = 3, .parameter = 16});
  return w.bytes();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s DIR\n", argv[0]);
    return 2;
  }
  const std::filesystem::path dir(argv[1]);
  std::filesystem::create_directories(dir);
  // All seeds are built before the first is written. The file names must stay distinct, or a later
  // seed would replace an earlier one.
  const struct {
    const char* name;
    Bytes bytes;
  } seeds[] = {
      {"writer.mod", Mod()},       {"writer15.mod", Mod15()},   {"writer8.mod", Mod8()},
      {"writer.mtm", Mtm()},       {"writer.stm", Stm()},       {"writer.669", Unis669()},
      {"writer.ult", Ult()},       {"writer.far", Far()},       {"writer.mdl", Mdl()},
      {"writer0.med", Med(false)}, {"writer1.med", Med(true)},  {"writer.fnk", Fnk()},
      {"writer.s3m", S3m()},       {"writer.xm", Xm()},         {"writer.it", It(false)},
      {"writer214.it", It(true)},  {"packed.mod", ModPacked()}, {"early15.mod", Mod15Early()},
      {"packed.s3m", S3mPacked()}, {"v102.xm", Xm102()},
  };
  for (const auto& seed : seeds) {
    std::ofstream out(dir / seed.name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(seed.bytes.data()),
              static_cast<std::streamsize>(seed.bytes.size()));
    // Also catches a file that could not be opened, since writing to it leaves the stream failed.
    if (!out) {
      std::fprintf(stderr, "cannot write %s\n", (dir / seed.name).c_str());
      return 1;
    }
  }
  return 0;
}
