/*
 * Builds small songs in memory as complete module files, one function per format. Wave computes
 * 16-bit frames, the encoders below it turn them into the byte layout a format stores, and a
 * format's writer takes these samples together with an order list and pattern cells and returns
 * the bytes. Effects are placed so that loops, delays, breaks and slides depend on rows before
 * them, so moving a cell can change which rows play. RenderFixtures lists the functions by name
 * without calling them.
 */
#include "support/render_fixtures.h"

#include <cstddef>
#include <span>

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

// --- Waveforms: integer arithmetic only, so that every machine makes the same bytes. ---

enum class Shape { Triangle, Square, Saw, Noise };

// n signed frames of amplitude amp (up to 32767) and period frames; noise decays to silence.
std::vector<int16_t> Wave(size_t n, int period, int amp, Shape shape) {
  std::vector<int16_t> out(n);
  // The seed is local and starts the same on each call, so equal arguments give an equal wave and
  // the order in which songs are built does not matter.
  uint32_t seed = 0x1234567;
  for (size_t i = 0; i < n; ++i) {
    // The position within the current period. Noise ignores it, so the period passed for a noise
    // sample has no effect on the result.
    const int phase = static_cast<int>(i % static_cast<size_t>(period));
    int v = 0;
    switch (shape) {
      case Shape::Triangle: {
        const int q = period / 2;
        // The first half rises and the second falls. With period 64 and amp 28000, phases 0, 16,
        // 32 and 48 give -28000, 0, 28000 and 0. Dividing the fall by period - q lets odd periods
        // work: 37 rises over 18 frames and falls over 19.
        v = phase < q ? -amp + 2 * amp * phase / q : amp - 2 * amp * (phase - q) / (period - q);
        break;
      }
      case Shape::Square:
        // With an odd period the low part is one frame longer than the high part.
        v = phase < period / 2 ? amp : -amp;
        break;
      case Shape::Saw:
        // The ramp starts at -amp and stops one step short of +amp: period 32 and amp 20000 run
        // from -20000 to 18750, and the next frame drops back.
        v = -amp + 2 * amp * phase / period;
        break;
      case Shape::Noise: {
        // Unsigned arithmetic wraps at 32 bits by definition, which keeps the sequence the same on
        // each platform. The upper 16 bits are used below.
        seed = seed * 1103515245u + 12345u;
        const int64_t left = static_cast<int64_t>(n - i);
        // The random value is centred on zero, scaled to amp, then multiplied by the share of
        // frames left. For n = 3000 and amp 30000 the first frame can reach 30000, the middle one
        // 15000 and the last one only 10. The 64-bit product leaves room for long samples.
        v = static_cast<int>((static_cast<int64_t>((seed >> 16) % 65536) - 32768) * amp / 32768 *
                             left / static_cast<int64_t>(n));
        break;
      }
    }
    out[i] = static_cast<int16_t>(v);
  }
  return out;
}

std::vector<int8_t> Signed8(const std::vector<int16_t>& w) {
  std::vector<int8_t> out(w.size());
  // The arithmetic shift keeps the high byte and rounds down, not towards zero: 28000 becomes 109
  // but -28000 becomes -110.
  for (size_t i = 0; i < w.size(); ++i) out[i] = static_cast<int8_t>(w[i] >> 8);
  return out;
}

Bytes Signed8Bytes(const std::vector<int16_t>& w) {
  Bytes out(w.size());
  // The same values as Signed8, held as raw two's complement bytes: -110 is stored as 0x92.
  for (size_t i = 0; i < w.size(); ++i) out[i] = static_cast<uint8_t>(w[i] >> 8);
  return out;
}

Bytes Unsigned8Bytes(const std::vector<int16_t>& w) {
  Bytes out(w.size());
  // Adding 128 moves the signed range to 0..255, so -110 becomes 18, 109 becomes 237 and silence
  // is 128.
  for (size_t i = 0; i < w.size(); ++i) out[i] = static_cast<uint8_t>((w[i] >> 8) + 128);
  return out;
}

Bytes Signed16Bytes(const std::vector<int16_t>& w) {
  Bytes out;
  for (int16_t v : w) {
    out.push_back(static_cast<uint8_t>(v));
    // Low byte first whatever the host order is. -2 is written as FE FF; the cast to unsigned
    // before the shift keeps its bit pattern.
    out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(v) >> 8));
  }
  return out;
}

Bytes Unsigned16Bytes(const std::vector<int16_t>& w) {
  Bytes out;
  for (int16_t v : w) {
    // The sum is made in int and cut back to 16 bits, which flips the top bit: -32768 becomes 0, 0
    // becomes 0x8000 and -1 becomes 0x7FFF.
    const auto u = static_cast<uint16_t>(static_cast<uint16_t>(v) + 0x8000);
    out.push_back(static_cast<uint8_t>(u));
    out.push_back(static_cast<uint8_t>(u >> 8));
  }
  return out;
}

// Differences of consecutive values, as XM stores its samples.
Bytes Delta8Bytes(const std::vector<int16_t>& w) {
  Bytes out(w.size());
  // Starting from 0 makes the first stored byte the first value itself, which gives a decoder its
  // base.
  int8_t last = 0;
  for (size_t i = 0; i < w.size(); ++i) {
    const auto v = static_cast<int8_t>(w[i] >> 8);
    // The difference may leave the 8-bit range, and the wrap is intended. From 100 to -100 is
    // -200, stored as 56; a decoder adds 100 + 56 = 156, which is -100 again in 8 bits.
    out[i] = static_cast<uint8_t>(v - last);
    last = v;
  }
  return out;
}

Bytes Delta16Bytes(const std::vector<int16_t>& w) {
  Bytes out;
  uint16_t last = 0;
  for (int16_t v : w) {
    // The same scheme modulo 65536, on the full 16-bit values. The difference is taken before the
    // split into bytes, so a borrow from the low byte carries into the high one.
    const auto d = static_cast<uint16_t>(static_cast<uint16_t>(v) - last);
    out.push_back(static_cast<uint8_t>(d));
    out.push_back(static_cast<uint8_t>(d >> 8));
    last = static_cast<uint16_t>(v);
  }
  return out;
}

// --- MOD: four channels through most of the classic effects, a break to a row, a loop and a
// delay. ---

Bytes Mod() {
  ModWriter w;
  w.channels(4).title("render mod");
  // The looped part holds whole periods, here 256 / 64 = 4, so the end joins the start without a
  // click. A new length or period should keep that ratio whole.
  w.sample(1, ModSampleSpec().Data(Signed8(Wave(256, 64, 28000, Shape::Triangle))).Loop(0, 256));
  w.sample(2, ModSampleSpec().Data(Signed8(Wave(3000, 7, 30000, Shape::Noise))).Volume(48));
  // Loop takes a start and a length: frames 64 to 127 of 128, which is two periods of 32.
  w.sample(3, ModSampleSpec().Data(Signed8(Wave(128, 32, 20000, Shape::Saw))).Loop(64, 64));
  w.sample(4, ModSampleSpec().Data(Signed8(Wave(2048, 48, 26000, Shape::Square))).Finetune(3));
  w.orders({0, 1, 2});
  w.pattern(0);
  // Effect F below 0x20 sets the speed, here 5 ticks per row. From 0x20 up it sets the tempo, so
  // the 0x96 in row 12 means 150.
  w.row(0, {Note(48, 1), Note(36, 2), Note(60, 3) + Fx(0xC, 0x30), Fx(0xF, 5)});
  // E60 marks the loop start and E62 in row 3 repeats from it twice, so rows 1 to 3 play three
  // times. Both must stand in the same channel because the mark is kept per channel.
  w.row(1, {Fx(0, 0x37), {}, {}, Fx(0xE, 0x60)});
  w.row(2, {Fx(0, 0x37), Note(36, 2), Fx(7, 0x48), {}});
  w.row(3, {Fx(0xA, 0x02), {}, Fx(7, 0), Fx(0xE, 0x62)});
  // With effect 3 the note 43 is a target to slide to, not a new attack, so it needs the note that
  // row 2 started in this channel.
  w.row(4, {Note(52, 1) + Fx(4, 0x46), Note(43, 2) + Fx(3, 0x08), {}, Note(55, 4)});
  // A zero parameter carries on with the last one: vibrato keeps 0x46 and the slide keeps 0x08
  // from the row above.
  w.row(5, {Fx(4, 0), Fx(3, 0), Fx(0xE, 0x12), Fx(0x9, 0x02)});
  // Effects 6 and 5 continue the vibrato and the slide while they change the volume, so they only
  // do so in channels where row 4 set those up.
  w.row(6, {Fx(6, 0x02), Fx(5, 0x01), Fx(8, 0x40), {}});
  w.row(7, {Fx(0xE, 0xA2), {}, {}, Fx(0xE, 0xE1)});
  // Offset 0x04 starts sample 2 at 4 * 256 = 1024, well inside its 3000 frames. The delay in ED2
  // is 2 ticks, less than the speed of 5, so the note still sounds within its row.
  w.row(8, {Fx(1, 0x08), Note(48, 2) + Fx(9, 0x04), Note(62, 3) + Fx(0xE, 0xD2), Fx(0xE, 0xB2)});
  w.row(9, {Fx(2, 0x04), {}, {}, {}});
  w.row(10, {Note(55, 1) + Fx(0xE, 0x93), {}, Fx(0xE, 0xC3), Fx(0xE, 0x21)});
  w.row(11, {Fx(0xE, 0x54), Note(40, 2) + Fx(0xE, 0x4), {}, Note(57, 4) + Fx(0xC, 0x20)});
  w.row(12, {Note(53, 1) + Fx(0xF, 0x96), {}, Fx(0xE, 0x71), {}});
  // The break parameter is read as decimal digits, so 0x32 means row 32 of the next pattern. That
  // is the row where the second pattern has its next speed change.
  w.row(13, {{}, {}, Note(67, 3), Fx(0xD, 0x32)});
  w.pattern(1);
  for (int r = 0; r < 64; r += 4) w.cell(r, 1, Note(36 + (r / 4) % 5, 2));
  w.row(32, {Note(48, 4), {}, Note(60, 1) + Fx(0xF, 3), {}});
  w.row(34, {Fx(0xA, 0x20), {}, Fx(1, 0x02), {}});
  w.row(36, {Note(50, 4) + Fx(0xE, 0x8F), {}, Fx(0xE, 0x32), {}});
  // Jumps to order position 2, so the second pattern is heard from row 32 to row 40.
  w.row(40, {{}, {}, Note(67, 3), Fx(0xB, 0x02)});
  w.pattern(2);
  w.row(0, {Note(48, 1), Note(55, 3), Note(60, 4), Note(36, 2)});
  w.row(6, {Fx(0xD, 0), {}, {}, {}});
  return w.bytes();
}

// --- S3M: unsigned 8-bit and 16-bit samples, the S3M commands and the S effects. ---

Bytes S3m() {
  S3mWriter w;
  w.channels(4).title("render s3m").speed(5).tempo(130);
  // Flag 1 turns the loop on and flag 4 marks 16-bit data. The noise instrument therefore passes
  // 6000 bytes for its 3000 frames.
  w.instrument({.data = Unsigned8Bytes(Wave(400, 50, 26000, Shape::Triangle)),
                .loopBegin = 0,
                .loopEnd = 400,
                .flags = 1});
  // A middleC of 16726 is twice the usual 8363, so this sample sounds an octave higher than the
  // others for the same note.
  w.instrument({.data = Unsigned16Bytes(Wave(3000, 9, 30000, Shape::Noise)),
                .volume = 50,
                .flags = 4,
                .middleC = 16726});
  w.instrument({.data = Unsigned8Bytes(Wave(96, 24, 22000, Shape::Saw)),
                .loopBegin = 32,
                .loopEnd = 96,
                .flags = 1});
  // 0xFF ends the order list. It sits at position 2, where the B command in the second pattern
  // jumps to finish the song.
  w.orders({0, 1, 0xFF});
  w.pattern(0);
  auto note = [](int octave, int semitone, int ins, int volume = -1) {
    // The octave goes into the high four bits and the semitone into the low four: octave 5,
    // semitone 7 is 0x57.
    return S3mCellSpec{.note = octave << 4 | semitone, .instrument = ins, .volume = volume};
  };
  auto fx = [](char letter, int info) {
    // Commands are numbered from A = 1, so D is 4 and V is 22.
    return S3mCellSpec{.command = letter - 'A' + 1, .info = info};
  };
  auto with = [](S3mCellSpec c, char letter, int info) {
    c.command = letter - 'A' + 1;
    c.info = info;
    return c;
  };
  w.cell(0, 0, note(4, 0, 1)).cell(0, 1, note(3, 0, 2)).cell(0, 2, note(5, 7, 3, 40));
  w.cell(0, 3, fx('V', 0x30));
  w.cell(1, 0, fx('J', 0x47)).cell(1, 2, fx('R', 0x46));
  w.cell(2, 0, fx('D', 0x03)).cell(2, 1, with(note(3, 5, 2), 'O', 0x02));
  // SB0 here and SB2 in row 6 of the same channel play rows 3 to 6 three times.
  w.cell(3, 0, fx('D', 0xF2)).cell(3, 3, fx('S', 0xB0));
  w.cell(4, 0, with(note(4, 4, 1), 'H', 0x38)).cell(4, 1, with(note(3, 9, 2), 'G', 0x10));
  // The zero parameters of H and G reuse the values given in row 4, so these cells depend on that
  // row.
  w.cell(5, 0, fx('H', 0)).cell(5, 1, fx('G', 0)).cell(5, 2, fx('I', 0x21));
  w.cell(6, 0, fx('U', 0x6F)).cell(6, 1, fx('L', 0x02)).cell(6, 3, fx('S', 0xB2));
  w.cell(7, 0, fx('K', 0x01)).cell(7, 2, with(note(5, 0, 3), 'Q', 0x13));
  w.cell(8, 0, with(note(4, 7, 1), 'E', 0xF4)).cell(8, 1, with(note(3, 0, 2), 'S', 0xD2));
  w.cell(9, 0, fx('F', 0xE8)).cell(9, 2, fx('S', 0xC2)).cell(9, 3, fx('X', 0x20));
  w.cell(10, 0, fx('E', 0x10)).cell(10, 1, fx('S', 0x8C)).cell(10, 3, fx('S', 0xE1));
  w.cell(11, 0, fx('F', 0x08)).cell(11, 2, with(note(5, 4, 3), 'T', 0x9A));
  w.cell(12, 0, with(note(4, 2, 1), 'A', 0x03)).cell(12, 1, fx('W', 0x02));
  // The break digits are decimal: 0x10 enters the next pattern at row 10, a few empty rows before
  // its notes begin at row 16.
  w.cell(14, 3, fx('C', 0x10));
  w.pattern(1);
  // Notes alternate between channels 1 and 2 while octave, semitone and instrument follow the row.
  // Row 16 gives channel 1, octave 4, semitone 4 and instrument 2.
  for (int r = 16; r < 40; r += 2)
    w.cell(r, r % 4 == 0 ? 1 : 2, note(3 + r % 3, r % 12, 1 + r % 3));
  w.cell(16, 0, with(note(4, 0, 1), 'M', 0x20)).cell(20, 0, fx('N', 0x0F));
  w.cell(24, 3, fx('S', 0x61)).cell(26, 0, fx('P', 0x30));
  w.cell(30, 0, fx('B', 0x02));
  return w.bytes();
}

// --- XM: instruments with envelopes, fade-out and auto-vibrato; delta-coded 8- and 16-bit
// samples with forward and ping-pong loops; the volume column; key off. ---

XmInstrumentSpec XmLead() {
  XmInstrumentSpec ins;
  ins.samples.push_back({.data = Delta8Bytes(Wave(600, 60, 26000, Shape::Triangle)),
                         .loopStart = 100,
                         .loopLength = 400,
                         .type = 2,
                         .panning = 96});
  // Points are tick and level. Type 3 is on plus sustain, so the level holds at point 2, which is
  // 52 at tick 20, until key off lets it fall to 0.
  ins.volume = {.points = {{0, 64}, {8, 40}, {20, 52}, {60, 0}}, .sustain = 2, .type = 3};
  // Type 1 is on without sustain or loop: the sound starts left, moves right of the centre at 32
  // and settles there.
  ins.panning = {.points = {{0, 16}, {30, 48}, {60, 32}}, .type = 1};
  ins.vibratoType = 1;
  ins.vibratoSweep = 8;
  ins.vibratoDepth = 6;
  ins.vibratoRate = 20;
  ins.fadeout = 1200;
  return ins;
}

XmInstrumentSpec XmBass() {
  XmInstrumentSpec ins;
  // XM counts loops in bytes. Start 800 and length 3200 are frames 400 to 1999 of this 16-bit
  // sample, or 16 periods of 100, and end exactly at its 4000 bytes. Type 0x11 combines 16-bit
  // with a forward loop.
  ins.samples.push_back({.data = Delta16Bytes(Wave(2000, 100, 30000, Shape::Saw)),
                         .loopStart = 800,
                         .loopLength = 3200,
                         .volume = 48,
                         .type = 0x11,
                         .relativeNote = -12});
  ins.samples.push_back({.data = Delta8Bytes(Wave(2500, 5, 30000, Shape::Noise)), .volume = 40});
  // The map is indexed from 0 while pattern notes count from 1: note 25 looks up key 24 and gets
  // the saw, and note 73 looks up key 72 and gets the noise.
  for (int n = 0; n < 96; ++n) ins.map[n] = n < 48 ? 0 : 1;
  // Type 5 is on plus loop, so the level runs from 64 to 20 between ticks 10 and 30 again and
  // again.
  ins.volume = {.points = {{0, 64}, {10, 64}, {30, 20}}, .loopStart = 1, .loopEnd = 2, .type = 5};
  ins.fadeout = 600;
  return ins;
}

Bytes XmSong(bool linear) {
  XmWriter w;
  // The flag selects linear or Amiga frequencies. It is the only difference between the two songs,
  // so slides and vibrato can be compared on the same cells.
  w.channels(4).title("render xm").linear(linear).speed(4).bpm(140);
  w.instrument(XmLead()).instrument(XmBass());
  w.orders({0, 1});
  w.pattern(24);
  // Plain levels in the volume column are offset by 0x10: 0x50 is volume 64 and 0x30 is 32.
  // Effects beyond 15 continue through the letters, so 16 is G, the global volume.
  w.cell(0, 0, {.note = 49, .instrument = 1, .volume = 0x50})
      .cell(0, 1, {.note = 25, .instrument = 2})
      .cell(0, 2, {.note = 73, .instrument = 2, .volume = 0x30})
      .cell(0, 3, {.effect = 16, .parameter = 0x30});
  w.cell(2, 0, {.volume = 0x62, .effect = 0, .parameter = 0x47})
      .cell(2, 1, {.effect = 3, .parameter = 0x20})
      .cell(2, 2, {.volume = 0xC4, .effect = 25, .parameter = 0x02});
  w.cell(3, 1, {.note = 32, .effect = 3, .parameter = 0x10})
      .cell(3, 3, {.effect = 14, .parameter = 0x60});
  w.cell(4, 0, {.note = 56, .instrument = 1, .effect = 4, .parameter = 0x58})
      .cell(4, 2, {.note = 61, .instrument = 2, .effect = 27, .parameter = 0x23});
  // Together with the mark in row 3 of channel 3 this plays rows 3 to 5 twice.
  w.cell(5, 0, {.volume = 0xB4, .effect = 4, .parameter = 0})
      .cell(5, 3, {.effect = 14, .parameter = 0x61});
  // Note 97 is key off. It ends the sustain of an envelope and starts the fade-out, so it needs a
  // note still sounding in the channel.
  w.cell(6, 0, {.effect = 33, .parameter = 0x14}).cell(6, 1, {.note = 97});
  w.cell(7, 0, {.effect = 17, .parameter = 0x02}).cell(7, 2, {.effect = 29, .parameter = 0x21});
  // Effect 20 releases the key at tick 3, the last tick of a row at speed 4. At a lower speed that
  // tick would not come.
  w.cell(8, 0, {.note = 52, .instrument = 1, .volume = 0x40, .effect = 20, .parameter = 3})
      .cell(8, 1, {.note = 37, .instrument = 2, .effect = 9, .parameter = 0x08});
  w.cell(10, 0, {.note = 54, .effect = 0xE, .parameter = 0xD2})
      .cell(10, 1, {.effect = 6, .parameter = 0x02})
      .cell(10, 3, {.effect = 8, .parameter = 0x20});
  // Effect 21 moves the volume envelope to tick 12, between its points at 8 and 20.
  w.cell(12, 0, {.note = 57, .instrument = 1, .effect = 21, .parameter = 12})
      .cell(12, 2, {.effect = 0xE, .parameter = 0xC2})
      .cell(12, 3, {.effect = 0xF, .parameter = 0x8C});
  w.cell(14, 0, {.note = 97}).cell(14, 1, {.note = 30, .instrument = 2, .volume = 0x8A});
  w.cell(16, 1, {.effect = 1, .parameter = 0x04}).cell(16, 3, {.effect = 0xE, .parameter = 0xE2});
  w.cell(18, 1, {.effect = 2, .parameter = 0x06}).cell(18, 0, {.note = 61, .instrument = 1});
  w.cell(20, 0, {.effect = 7, .parameter = 0x64})
      .cell(20, 2, {.note = 49, .instrument = 1, .volume = 0x9C});
  // Enters the next pattern at row 4, where the volume slide on channel 0 starts.
  w.cell(22, 3, {.effect = 0xD, .parameter = 0x04});
  w.pattern(16);
  for (int r = 0; r < 16; r += 2) w.cell(r, 1, {.note = 25 + (r % 6), .instrument = 2});
  w.cell(4, 0, {.note = 49, .instrument = 1, .effect = 0xA, .parameter = 0x04});
  w.cell(8, 2, {.note = 85, .instrument = 2, .effect = 0xE, .parameter = 0x92});
  w.cell(12, 0, {.effect = 0xE, .parameter = 0xA4});
  return w.bytes();
}

Bytes Xm() {
  return XmSong(true);
}

Bytes XmAmiga() {
  return XmSong(false);
}

// A 256-row pattern on eight channels at speed 1, with a loop and a delay half-way down and a
// break into the middle of the next pattern: rows far from the start of their tracks.
Bytes XmLong() {
  XmWriter w;
  w.channels(8).title("long rows").speed(1).bpm(255);
  w.instrument(XmLead()).instrument(XmBass());
  w.orders({0, 1, 0});
  w.pattern(256);
  // Row / 3 counts the notes and spreads them over the eight channels. Row 30 gives channel 2,
  // note 37 + 210 % 36 = 67, instrument 1 and volume byte 62, which is level 46. The bytes stay
  // within 0x20 to 0x3F, the plain volume range.
  for (int r = 0; r < 256; r += 3) {
    const int c = (r / 3) % 8;
    w.cell(r, c,
           {.note = 37 + (r * 7) % 36, .instrument = 1 + (r / 3) % 2, .volume = 0x20 + r % 32});
  }
  // Rows 100 to 107 play twice; the mark and the repeat share channel 7.
  w.cell(100, 7, {.effect = 14, .parameter = 0x60}).cell(107, 7, {.effect = 14, .parameter = 0x61});
  w.cell(150, 6, {.effect = 14, .parameter = 0xE3});
  // Decimal digits again: the next pattern starts at row 40.
  w.cell(254, 5, {.effect = 0xD, .parameter = 0x40});
  w.pattern(192);
  for (int r = 0; r < 192; r += 5) w.cell(r, r % 8, {.note = 49 + r % 12, .instrument = 1});
  // Jumps back to order 0, so from here the song repeats.
  w.cell(150, 4, {.effect = 0xB, .parameter = 0x00});
  return w.bytes();
}

// --- IT: instrument mode with new-note actions, envelopes (volume, panning, pitch), a compressed
// sample, an unsigned one, a 16-bit ping-pong one; the IT commands and the volume column. ---

Bytes It() {
  ItWriter w;
  // Flags 0x0D are stereo, instrument mode and linear slides. Without the instrument bit the cells
  // would name samples directly and the envelopes would not apply.
  w.flags(0x0D).channels(6).title("render it").speed(4).tempo(135);
  w.channelPan(0, 0).channelPan(1, 64).channelPan(2, 20).channelPan(3, 44).channelVolume(5, 48);
  const auto tone = Wave(1024, 64, 26000, Shape::Triangle);
  // The length is given in frames because the size of packed data no longer tells it. Flags are
  // present, compressed and looped, and 1024 frames make 16 whole periods.
  w.sample({.data = It214Compress(tone, false),
            .length = 1024,
            .flags = 0x01 | 0x08 | 0x10,
            .loopBegin = 0,
            .loopEnd = 1024,
            .vibratoSpeed = 10,
            .vibratoDepth = 4,
            .vibratoRate = 30});
  // Convert 0 clears the signed bit, which has to match the unsigned bytes passed here.
  w.sample(
      {.data = Unsigned8Bytes(Wave(2500, 6, 28000, Shape::Noise)), .convert = 0, .volume = 50});
  // The flags add 16-bit and ping-pong to a looped sample. Loop points count frames here, not
  // bytes, and 0x80 in defaultPan enables the pan of 40.
  w.sample({.data = Signed16Bytes(Wave(1500, 75, 30000, Shape::Saw)),
            .flags = 0x01 | 0x02 | 0x10 | 0x40,
            .defaultPan = 0x80 | 40,
            .loopBegin = 300,
            .loopEnd = 1400,
            .middleC = 16726});
  ItInstrumentSpec lead;
  lead.newNoteAction = 2;  // note off
  lead.fadeout = 256;
  // Points are level first and tick second, the reverse of the XM ones above. With begin and end
  // both at point 2, the level holds at 48 until the note is released.
  lead.volume = {.flags = 0x05,
                 .points = {{64, 0}, {32, 10}, {48, 20}, {0, 40}},
                 .sustainBegin = 2,
                 .sustainEnd = 2};
  lead.panning = {.flags = 0x01, .points = {{-20, 0}, {20, 30}}};
  lead.pitch = {.flags = 0x01, .points = {{0, 0}, {8, 20}, {-4, 40}}};
  ItInstrumentSpec drum;
  drum.keyboard.resize(120);
  // The low byte is the note to play and the high byte the sample: key 59 is 0x023B for sample 2
  // and key 60 is 0x033C for sample 3.
  for (int n = 0; n < 120; ++n) drum.keyboard[n] = static_cast<uint16_t>(n | (n < 60 ? 2 : 3) << 8);
  drum.newNoteAction = 3;  // fade
  // A repeat of the same note in a channel fades the earlier one, so fast drum notes do not pile
  // up at full level.
  drum.dupCheckType = 1;
  drum.dupCheckAction = 2;
  drum.fadeout = 512;
  ItInstrumentSpec pad;
  pad.keyboard.resize(120);
  for (int n = 0; n < 120; ++n) pad.keyboard[n] = static_cast<uint16_t>(n | 3 << 8);
  pad.newNoteAction = 1;  // continue
  // Flags 3 are on plus loop: the level moves between 64 and 30 from tick 15 to tick 30 and then
  // starts over.
  pad.volume = {
      .flags = 0x03, .points = {{20, 0}, {64, 15}, {30, 30}}, .loopBegin = 1, .loopEnd = 2};
  w.instrument(lead).instrument(drum).instrument(pad);
  w.orders({0, 1, 0xFF});
  auto fx = [](char letter, int parameter) {
    return ItCellSpec{.command = letter - 'A' + 1, .parameter = parameter};
  };
  w.pattern(40);
  w.cell(0, 0, {.note = 60, .instrument = 1, .volume = 64})
      .cell(0, 1, {.note = 48, .instrument = 2})
      .cell(0, 2, {.note = 72, .instrument = 3, .volume = 40})
      .cell(0, 5, fx('V', 0x60));
  // Volume bytes above 64 are commands. 200 slides to the note, 205 in row 8 is vibrato, 90 in row
  // 3 slides the volume up, and 140 in row 4 sets panning to 140 - 128 = 12.
  w.cell(1, 0, fx('J', 0x37)).cell(1, 3, {.note = 67, .instrument = 3, .volume = 200});
  w.cell(2, 0, {.note = 64, .instrument = 1}).cell(2, 1, {.note = 50, .instrument = 2});
  w.cell(3, 0, fx('H', 0x48)).cell(3, 2, {.volume = 90}).cell(3, 4, fx('S', 0xB0));
  w.cell(4, 0, {.note = 62, .instrument = 1, .command = 7, .parameter = 0x18})
      .cell(4, 1, {.note = 49, .instrument = 2, .volume = 140})
      .cell(4, 3, {.note = 70, .command = 'O' - 'A' + 1, .parameter = 0x02});
  // SB1 closes the loop marked in row 3 on channel 4, so rows 3 to 5 play twice.
  w.cell(5, 0, fx('G', 0)).cell(5, 2, fx('D', 0x0F)).cell(5, 4, fx('S', 0xB1));
  // Note 255 is a key off, which lets the lead's envelope leave its sustain point; 254 in row 11
  // cuts the note at once.
  w.cell(6, 0, {.note = 255}).cell(6, 2, fx('N', 0x02)).cell(6, 3, fx('Q', 0x24));
  w.cell(7, 1, {.note = 48, .instrument = 2, .command = 'S' - 'A' + 1, .parameter = 0xD2})
      .cell(7, 5, fx('W', 0x0F));
  w.cell(8, 0, {.note = 65, .instrument = 1, .volume = 205}).cell(8, 2, fx('P', 0xF2));
  w.cell(9, 0, fx('U', 0x84)).cell(9, 3, fx('R', 0x64)).cell(9, 4, fx('S', 0xE1));
  // S73 makes the next new note cut this one, in place of the instrument's own note-off action.
  // S71 and S72 further down release or fade notes already pushed to the background, so they need
  // earlier notes still sounding.
  w.cell(10, 0, {.note = 67, .instrument = 1, .command = 'S' - 'A' + 1, .parameter = 0x73})
      .cell(10, 2, {.note = 74, .instrument = 3, .command = 'X' - 'A' + 1, .parameter = 0xC0});
  w.cell(11, 0, fx('E', 0xF2)).cell(11, 3, fx('I', 0x32)).cell(11, 1, {.note = 254});
  w.cell(12, 0, {.note = 60, .instrument = 1, .command = 'S' - 'A' + 1, .parameter = 0x71})
      .cell(12, 1, {.note = 51, .instrument = 2, .volume = 120})
      .cell(12, 5, fx('T', 0x10));
  w.cell(13, 0, fx('F', 0x08)).cell(13, 2, fx('Y', 0x44)).cell(13, 3, fx('K', 0x02));
  w.cell(14, 0, {.note = 63, .instrument = 1, .command = 'S' - 'A' + 1, .parameter = 0x72})
      .cell(14, 2, fx('S', 0x91))
      .cell(14, 5, fx('M', 0x30));
  w.cell(15, 0, fx('L', 0x03)).cell(15, 2, fx('S', 0xC3)).cell(15, 4, fx('S', 0x6F));
  w.cell(16, 1, {.note = 53, .instrument = 2}).cell(16, 3, fx('E', 0x08));
  w.cell(18, 0, {.note = 72, .instrument = 1, .volume = 180}).cell(18, 5, fx('T', 0x02));
  w.cell(20, 2, {.note = 60, .instrument = 3, .command = 'S' - 'A' + 1, .parameter = 0x80});
  w.cell(22, 0, {.note = 60, .instrument = 1, .volume = 110}).cell(22, 1, fx('S', 0x90));
  w.cell(24, 3, {.note = 55, .instrument = 3, .command = 'H' - 'A' + 1, .parameter = 0});
  // Enters the next pattern at row 5, where channel 5 sets speed 1.
  w.cell(26, 4, fx('C', 0x05));
  w.pattern(200);
  // Row 20 gives channel 2, note 48 + 100 % 24 = 52, instrument 3 and volume 52. The volume stays
  // between 32 and 64, below the bytes that mean commands. Steps of 4 reach only channels 0, 2 and
  // 4, which leaves channel 5 free for the loop.
  for (int r = 0; r < 200; r += 4)
    w.cell(r, r % 6,
           {.note = 48 + (r * 5) % 24, .instrument = 1 + (r / 4) % 3, .volume = 32 + r % 33});
  w.cell(30, 5, fx('S', 0xB0)).cell(37, 5, fx('S', 0xB1));
  w.cell(5, 5, fx('A', 0x01)).cell(6, 5, fx('T', 0xFF));
  w.cell(60, 4, fx('S', 0xE2));
  // A break in the last row leads to the 0xFF entry and ends the song.
  w.cell(199, 5, fx('C', 0x00));
  return w.bytes();
}

// Sample mode (no instruments), signed delta-coded samples.
Bytes ItSamples() {
  ItWriter w;
  w.channels(3).title("it samples").speed(3).tempo(150);
  const auto saw = Wave(800, 40, 24000, Shape::Saw);
  Bytes delta = Delta8Bytes(saw);
  // Convert 0x05 says signed and delta-coded, as Delta8Bytes makes them. Without the delta bit the
  // differences would be played as levels.
  w.sample({.data = delta, .flags = 0x11, .convert = 0x05, .loopBegin = 0, .loopEnd = 800});
  // On packed data the 0x04 bit of convert stands for a second delta pass, so it has to agree with
  // how the data was packed.
  w.sample({.data = It214Compress(Wave(3000, 20, 30000, Shape::Square), true, true),
            .length = 3000,
            .flags = 0x01 | 0x02 | 0x08,
            .convert = 0x05});
  w.orders({0, 0xFF});
  w.pattern(32);
  for (int r = 0; r < 32; r += 2) {
    w.cell(r, 0, {.note = 48 + r % 12, .instrument = 1});
    if (r % 8 == 0) w.cell(r, 1, {.note = 36, .instrument = 2, .volume = 48});
  }
  w.cell(4, 2, {.note = 60, .instrument = 2, .command = 'G' - 'A' + 1, .parameter = 0x20});
  // No instrument is given: note 72 is only the target for a slide from the note of row 4.
  w.cell(6, 2, {.note = 72, .command = 'G' - 'A' + 1, .parameter = 0x08});
  return w.bytes();
}

// --- MTM: stored tracks shared by patterns, unsigned 8-bit and 16-bit samples. ---

Bytes Mtm() {
  MtmWriter w;
  w.channels(4).title("render mtm");
  w.sample({.loopStart = 0,
            .loopEnd = 512,
            .data = Unsigned8Bytes(Wave(512, 64, 25000, Shape::Triangle))});
  w.sample({.volume = 48, .data = Unsigned8Bytes(Wave(2400, 6, 28000, Shape::Noise))});
  // Loop points count bytes, so 800 frames of 16 bits end at 1600. Attribute 1 marks the sample as
  // 16-bit.
  w.sample({.loopStart = 0,
            .loopEnd = 1600,
            .attribute = 1,
            .data = Unsigned16Bytes(Wave(800, 50, 26000, Shape::Saw))});
  w.orders({0, 1});
  // The first argument is a track number, not a pattern; tracks are attached to channels at the
  // end.
  w.cell(1, 0, {25, 1})
      .cell(1, 2, {0, 0, 0, 0x37})
      .cell(1, 4, {29, 1, 4, 0x46})
      .cell(1, 8, {32, 1, 0xA, 0x04});
  // The break ends the pattern after row 12. It is heard wherever track 1 is used.
  w.cell(1, 12, {0, 0, 0xD, 0});
  w.cell(2, 0, {13, 2}).cell(2, 4, {13, 2, 0xC, 0x20}).cell(2, 8, {15, 2, 9, 0x03});
  w.cell(3, 0, {37, 3})
      .cell(3, 3, {41, 3, 3, 0x18})
      .cell(3, 6, {0, 0, 0xE, 0x93})
      .cell(3, 10, {0, 0, 0xA, 0x30});
  w.cell(4, 0, {0, 0, 0xF, 0x04}).cell(4, 5, {0, 0, 0x8, 0x40});
  w.cell(5, 0, {30, 1}).cell(5, 6, {0, 0, 1, 0x08}).cell(5, 11, {0, 0, 0xD, 0});
  // Track numbers start at 1 and 0 is the silent track. Both patterns use tracks 2 and 3, so a
  // change to either is heard twice in the song.
  w.pattern({1, 2, 3, 4}).pattern({5, 2, 3, 0});
  return w.Bytes();
}

// --- 669: eight channels, per-pattern tempo and break row, unsigned samples. ---

Bytes Unis669() {
  Unis669Writer w;
  w.message("render 669");
  w.sample({.name = "tone",
            .loopStart = 0,
            .loopEnd = 300,
            .data = Unsigned8Bytes(Wave(300, 50, 25000, Shape::Triangle))});
  w.sample({.name = "hit", .data = Unsigned8Bytes(Wave(2000, 5, 28000, Shape::Noise))});
  // The break row is the last one played: 11 gives twelve rows, which covers the notes below, the
  // last being in row 9.
  w.orders({0, 1}).patterns(2).tempo(0, 4).tempo(1, 3).breakRow(0, 11).breakRow(1, 11);
  // The effect byte has the command in its high four bits and the parameter in the low ones, so
  // 0x40 | 3 is command 4 with 3.
  w.note(0, 0, 0, 24, 0, 15).note(0, 0, 1, 12, 1, 12).note(0, 0, 4, 31, 0, 10, 0x40 | 3);
  w.note(0, 2, 2, 28, 0, 13, 0x00 | 2).note(0, 4, 0, 26, 0, 15, 0x20 | 4);
  w.note(0, 6, 3, 36, 0, 9, 0x10 | 3).note(0, 8, 1, 12, 1, 14).note(0, 9, 5, 40, 0, 8, 0x30);
  w.note(1, 0, 0, 24, 0, 15, 0x50 | 5).note(1, 3, 6, 19, 1, 15).note(1, 6, 7, 43, 0, 11);
  return w.Bytes();
}

// --- STM: four channels, S3M-lettered effects, sample data on 16-byte boundaries. ---

Bytes Stm() {
  StmWriter w;
  // The speed sits in the high four bits, so 0x50 is speed 5, and the 0x30 given to command A in
  // the second pattern is speed 3.
  w.title("render stm").tempo(0x50);
  // 333 frames are nine periods of 37. The size is not a multiple of 16, so three bytes of padding
  // come before the next sample.
  w.instrument(0, {.name = "tone",
                   .loopStart = 0,
                   .loopEnd = 333,
                   .volume = 64,
                   .data = Signed8Bytes(Wave(333, 37, 25000, Shape::Triangle))});
  w.instrument(
      1, {.name = "hit", .volume = 50, .data = Signed8Bytes(Wave(1900, 7, 28000, Shape::Noise))});
  w.orders({0, 1}).patterns(2);
  // Note 0xFF means no note and volume 65 means no volume; 0 would be a real value for either. The
  // note byte is octave and semitone, as in S3M.
  w.cell(0, 0, 0, {0x40, 1, 64})
      .cell(0, 0, 1, {0x30, 2, 65})
      .cell(0, 2, 0, {0xFF, 0, 65, 10, 0x37});
  w.cell(0, 4, 0, {0x44, 1, 65, 8, 0x46}).cell(0, 4, 2, {0x47, 1, 40, 4, 0x0F});
  w.cell(0, 6, 1, {0x32, 2, 65, 7, 0x10}).cell(0, 7, 1, {0xFF, 0, 65, 7, 0});
  w.cell(0, 8, 3, {0x50, 1, 65, 9, 0x22}).cell(0, 10, 0, {0xFF, 0, 65, 6, 0x08});
  w.cell(0, 11, 0, {0xFF, 0, 65, 5, 0x04}).cell(0, 13, 2, {0xFF, 0, 65, 11, 0x02});
  // Command 3 is the break, C in S3M letters, and ends the pattern after 16 rows.
  w.cell(0, 15, 3, {0xFF, 0, 65, 3, 0x00});
  w.cell(1, 0, 0, {0x40, 1, 64, 1, 0x30})
      .cell(1, 3, 1, {0x35, 2, 65})
      .cell(1, 6, 2, {0x49, 1, 30, 12, 0x01});
  w.cell(1, 12, 3, {0xFF, 0, 65, 3, 0x00});
  return w.Bytes();
}

// --- ULT: two effect columns, a 16-bit sample, repeat cells. ---

Bytes Ult() {
  UltWriter w;
  w.version('4').title("render ult").channels(4).patterns(2).orders({0, 1});
  // Flag 0x08 is the loop and 0x04 in the next sample marks 16-bit data. Volumes run to 255 here,
  // not 64.
  w.sample({.name = "tone",
            .loopStart = 0,
            .loopEnd = 400,
            .volume = 240,
            .flags = 0x08,
            .data = Signed8Bytes(Wave(400, 50, 26000, Shape::Triangle))});
  w.sample({.name = "bass",
            .volume = 200,
            .flags = 0x04,
            .data = Signed16Bytes(Wave(1000, 100, 28000, Shape::Saw))});
  auto cat = [](std::initializer_list<Bytes> parts) {
    Bytes out;
    for (const Bytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  using U = UltWriter;
  // Each track must add up to 64 rows: 1 + 1 + 2 + 1 + 3 + 1 + 6 + 1 + 48. The effect byte holds
  // two commands; the high one takes the last parameter and the low one the first, so 0x40, 0,
  // 0x46 is effect 4 with 0x46. The break falls in row 15.
  w.track(0, 0,
          cat({U::Cell(37, 1), U::Cell(0, 0, 0x40, 0, 0x46), U::Repeat(2, 0),
               U::Cell(41, 1, 0xA0, 0, 0x02), U::Repeat(3, 0), U::Cell(44, 1, 0x0C, 0x80, 0),
               U::Repeat(6, 0), U::Cell(0, 0, 0xD0, 0, 0), U::Repeat(48, 0)}));
  // The repeated effect 3 with a zero parameter keeps the slide going for three more rows.
  w.track(1, 0,
          cat({U::Cell(25, 2), U::Repeat(3, 0), U::Cell(30, 2, 0x30, 0, 0x10),
               U::Repeat(3, 0, 0, 0x30, 0, 0), U::Cell(0, 0, 0xB0, 0, 0x0C), U::Repeat(55, 0)}));
  w.track(2, 0,
          cat({U::Repeat(4, 0), U::Cell(49, 1, 0x0F, 0x03, 0), U::Repeat(2, 0, 0, 0x01, 0x02, 0),
               U::Repeat(57, 0)}));
  w.track(0, 1,
          cat({U::Cell(37, 1, 0xF0, 0, 0x04), U::Repeat(5, 0), U::Cell(39, 1, 0x0E, 0x93, 0),
               U::Repeat(4, 0), U::Cell(0, 0, 0xD0, 0, 0), U::Repeat(52, 0)}));
  w.track(3, 1, cat({U::Cell(61, 1, 0xC0, 0, 0x80), U::Repeat(63, 0)}));
  return w.Bytes();
}

// --- FAR: sixteen channels, patterns with their own length and tempo, a 16-bit sample. ---

Bytes Far() {
  FarWriter w;
  w.title("render far").tempo(4).pan(0, 2).pan(1, 13);
  w.orders({0, 1}, 2);
  w.sample(0, {.name = "tone",
               .data = Signed8Bytes(Wave(400, 40, 25000, Shape::Triangle)),
               .loop = true,
               .loopStart = 0,
               .loopEnd = 400});
  // Slot 1 stays empty, so the sample number 2 in the cells checks that slots are not closed up.
  w.sample(2, {.name = "bass",
               .data = Signed16Bytes(Wave(1200, 80, 28000, Shape::Saw)),
               .sixteenBit = true});
  w.pattern(0, {.breakRow = 14, .tempo = 4}).pattern(1, {.breakRow = 10, .tempo = 3});
  w.cell(0, 0, 0, {13, 0, 15}).cell(0, 0, 1, {1, 2, 12}).cell(0, 2, 5, {20, 0, 8});
  w.cell(0, 4, 0, {17, 0}).cell(0, 6, 1, {4, 2, 0, 0xF3}).cell(0, 8, 15, {25, 0, 10});
  // Note 0 is no note, so this cell only changes the volume.
  w.cell(0, 12, 0, {0, 0, 4});
  w.cell(1, 0, 0, {13, 0, 15, 0xF5}).cell(1, 3, 9, {8, 2, 15}).cell(1, 6, 3, {30, 0, 6});
  return w.bytes();
}

// --- MDL: packed 8- and 16-bit samples, a ping-pong loop, both effect columns. ---

Bytes Mdl() {
  using Cell = MdlWriter::Cell;
  auto cat = [](std::initializer_list<MdlBytes> parts) {
    MdlBytes out;
    for (const MdlBytes& p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
  };
  MdlWriter w;
  w.title("render mdl").speedTempo(5, 130).channels(4).orders({0, 1});
  const auto tone = Wave(600, 60, 25000, Shape::Triangle);
  // The 8-bit packer gets the differences between neighbouring values, wrapped to a byte as in
  // Delta8Bytes.
  std::vector<uint8_t> deltas;
  int8_t last = 0;
  for (int16_t v : tone) {
    const auto b = static_cast<int8_t>(v >> 8);
    deltas.push_back(static_cast<uint8_t>(b - last));
    last = b;
  }
  // The 16-bit packer gets the values themselves, only recast as unsigned.
  std::vector<uint16_t> wide;
  for (int16_t v : Wave(1500, 75, 28000, Shape::Saw)) wide.push_back(static_cast<uint16_t>(v));
  w.sample({.number = 1,
            .data = MdlPack8(deltas),
            .flags = 0x04 | 0x02,
            .length = 600,
            .loopStart = 100,
            .loopLength = 400});
  // Lengths are in bytes, so 1500 frames make 3000. Flag 0x01 is 16-bit, and 0x08 names the 16-bit
  // packing where 0x04 above names the 8-bit one.
  w.sample({.number = 2, .data = MdlPack16(wide), .flags = 0x01 | 0x08, .length = 3000});
  w.sample({.number = 3, .data = Signed8Bytes(Wave(1800, 6, 28000, Shape::Noise))});
  w.instrument({.number = 1, .ranges = {{1, 119}}});
  // Each range gives a sample and its last key: the saw up to 47 and the noise from 48 on. The
  // second track below plays both sides of the split with notes 25, 32 and 61.
  w.instrument({.number = 2, .ranges = {{2, 47}, {3, 119}}});
  w.track(cat({MdlWriter::NewRow(Cell{49, 1, 200}), MdlWriter::Skip(1),
               MdlWriter::NewRow(Cell{0, 0, 0, 0x05, 0x37}), MdlWriter::Repeat(1),
               MdlWriter::NewRow(Cell{53, 1, 0, 0x04, 0x46}), MdlWriter::Skip(3),
               MdlWriter::NewRow(Cell{0, 0, 0, 0x10, 0, 0x08}), MdlWriter::Repeat(3),
               MdlWriter::NewRow(Cell{56, 1, 160, 0x0E, 0xC3}), MdlWriter::Skip(2),
               MdlWriter::Copy(0)}));
  w.track(cat({MdlWriter::NewRow(Cell{25, 2}), MdlWriter::Skip(3),
               MdlWriter::NewRow(Cell{32, 2, 0, 0x03, 0x20}), MdlWriter::Repeat(2),
               MdlWriter::NewRow(Cell{61, 2, 180, 0x28, 0x80, 0x10}), MdlWriter::Skip(5),
               MdlWriter::NewRow(Cell{0xFF})}));
  w.track(cat({MdlWriter::Skip(2), MdlWriter::NewRow(Cell{0, 0, 0, 0x07, 0x90}),
               MdlWriter::Skip(10), MdlWriter::NewRow(Cell{0, 0, 0, 0x0D, 0x00})}));
  // The last row is inclusive, so 23 means 24 rows. Tracks count from 1 with 0 as the empty one,
  // and the second pattern plays track 1 on two channels at once.
  w.pattern({.channels = 4, .lastRow = 23, .tracks = {1, 2, 0, 3}});
  w.pattern({.channels = 4, .lastRow = 15, .tracks = {2, 1, 1, 0}});
  return w.bytes();
}

// --- MED: MMD0 with the MED effects; MMD1 with one block of 800 lines at speed 1. ---

MedWriter::Sample MedSample(Shape shape, int length, int period, uint16_t repeatStart,
                            uint16_t repeatLength) {
  // A repeat length of 0 leaves the sample unlooped, as the noise samples need to die away.
  return {.data = Signed8(Wave(length, period, 26000, shape)),
          .repeatStart = repeatStart,
          .repeatLength = repeatLength};
}

Bytes Med() {
  MedWriter w(false);
  w.defaultTempo(36).secondaryTempo(5);
  w.sample(MedSample(Shape::Triangle, 512, 64, 0, 256));
  w.sample(MedSample(Shape::Noise, 2600, 7, 0, 0));
  w.sample(MedSample(Shape::Saw, 256, 32, 64, 64));
  w.block({.lines = 20}).block({.lines = 12});
  w.sequence({0, 1, 0});
  w.cell(0, 0, 0, {13, 1}).cell(0, 0, 1, {1, 2}).cell(0, 0, 2, {25, 3, 0xC, 0x30});
  w.cell(0, 2, 0, {0, 0, 0, 0x37}).cell(0, 3, 2, {0, 0, 5, 0x64});
  w.cell(0, 4, 0, {17, 1, 3, 0x10}).cell(0, 5, 0, {0, 0, 3, 0}).cell(0, 6, 1, {8, 2, 0xD, 0x03});
  w.cell(0, 8, 3, {0, 0, 0xF, 50}).cell(0, 10, 0, {20, 1, 1, 0x06}).cell(0, 11, 0, {0, 0, 2, 0x04});
  w.cell(0, 12, 3, {0, 0, 9, 3}).cell(0, 14, 2, {30, 3, 0xF, 0xFF}).cell(0, 16, 1, {1, 2, 4, 0x35});
  w.cell(0, 18, 3, {0, 0, 0xF, 0x00});
  w.cell(1, 0, 0, {15, 1, 0xF, 4}).cell(1, 3, 1, {6, 2}).cell(1, 6, 2, {27, 3, 0xA, 0x20});
  return w.bytes();
}

Bytes MedLong() {
  // The long block needs MMD1, since MMD0 stores its line count in one byte.
  MedWriter w(true);
  w.defaultTempo(68).secondaryTempo(1);
  w.sample(MedSample(Shape::Triangle, 512, 64, 0, 256));
  w.sample(MedSample(Shape::Noise, 1200, 5, 0, 0));
  w.block({.tracks = 6, .lines = 800});
  for (int line = 0; line < 800; line += 7)
    w.cell(0, line, line % 6,
           {static_cast<uint8_t>(13 + line % 24), static_cast<uint8_t>(1 + line % 2)});
  w.cell(0, 400, 5, {0, 0, 0xF, 0x02}).cell(0, 600, 5, {0, 0, 0xF, 0x01});
  return w.bytes();
}

// --- FNK: the Funk effect numbering, speed 2 for a short song. ---

Bytes Fnk() {
  using Cell = FnkWriter::Cell;
  FnkWriter w;
  w.channelDigits("04").orders({0, 0xFF});
  // After the data come the loop start and the volume; the loop start 0xFFFFFFFF of the next
  // sample means no loop.
  w.sample(0, {"tone", Signed8Bytes(Wave(480, 48, 25000, Shape::Triangle)), 0, 200});
  w.sample(1, {"hit", Signed8Bytes(Wave(2000, 6, 28000, Shape::Noise)), 0xFFFFFFFF, 255});
  // 63 in both fields means no note and no sample, so the cell carries only the speed effect. It
  // stands in row 0 to hold from the start.
  w.cell(0, 0, 3, Cell{63, 63, 0xE, 0xF2});
  w.cell(0, 0, 0, FnkWriter::Note(24, 0)).cell(0, 0, 1, FnkWriter::Note(12, 1));
  w.cell(0, 4, 0, Cell{28, 0, 3, 0x46}).cell(0, 8, 0, Cell{63, 63, 0xB, 0x37});
  w.cell(0, 12, 1, Cell{14, 1, 0xD, 0x80}).cell(0, 16, 2, Cell{31, 0, 2, 0x10});
  w.cell(0, 20, 2, Cell{36, 0, 0, 0x08}).cell(0, 24, 0, Cell{26, 0, 0xA, 0x48});
  w.cell(0, 30, 1, Cell{63, 63, 1, 0x04}).cell(0, 36, 0, Cell{24, 0, 0xE, 0x42});
  w.cell(0, 40, 3, Cell{40, 0, 0xE, 0xD3}).cell(0, 48, 2, Cell{63, 63, 0xE, 0x53});
  w.cell(0, 56, 0, Cell{29, 0, 0xE, 0x64});
  // Cells are addressed by row, so they need not be written in playing order.
  w.cell(0, 14, 1, Cell{63, 63, 7, 0x06}).cell(0, 22, 2, Cell{63, 63, 6, 0x04});
  w.cell(0, 26, 2, Cell{63, 63, 0xE, 0xE3});
  return w.bytes();
}

}  // namespace

const std::vector<RenderFixture>& RenderFixtures() {
  // The table is built on the first call and lives until the program ends, so callers may keep the
  // reference. It holds the functions themselves; a song is made only when its entry is called.
  static const std::vector<RenderFixture> fixtures = {
      {"mod", Mod, true},
      {"s3m", S3m, true},
      {"xm", Xm, true},
      {"xm_amiga", XmAmiga, false},
      {"xm_long", XmLong, false},
      {"it", It, true},
      {"it_samples", ItSamples, true},
      {"mtm", Mtm, true},
      {"669", Unis669, true},
      {"stm", Stm, true},
      {"ult", Ult, true},
      {"far", Far, true},
      {"mdl", Mdl, true},
      {"med", Med, true},
      {"med_long", MedLong, false},
      {"fnk", Fnk, true},
  };
  return fixtures;
}
