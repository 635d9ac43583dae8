// mkdemo: writes the demo module, a four-channel ProTracker MOD whose samples are synthesised here
// (pulse lead, saw bass, triangle pad, kick, snare, hi-hat) and whose tune is a short C, Am, F, G
// progression with melody, bass, drums and arpeggiated chords.
//
//   mkdemo OUT.mod
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

constexpr int kChannels = 4;
constexpr int kRows = 64;
constexpr double kPi = 3.14159265358979323846;

// Amiga periods, note 24 (period 1712) upward; the library's note 48 (period 428) is middle C.
constexpr uint16_t kPeriods[60] = {
    1712, 1616, 1524, 1440, 1356, 1280, 1208, 1140, 1076, 1016, 960, 906,  //
    856,  808,  762,  720,  678,  640,  604,  570,  538,  508,  480, 453,  //
    428,  404,  381,  360,  339,  320,  302,  285,  269,  254,  240, 226,  //
    214,  202,  190,  180,  170,  160,  151,  143,  135,  127,  120, 113,  //
    107,  101,  95,   90,   85,   80,   75,   71,   67,   63,   60,  56};

// Sample rate of a note at middle C (period 428 on a PAL Amiga).
constexpr double kMiddleCRate = 3546895.0 / 428;

struct Sample {
  std::string name;
  std::vector<int8_t> data;
  uint8_t volume = 64;
  bool loops = false;  // the whole sample loops
};

struct Cell {
  int note = 0;  // 0 = none
  int sample = 0;
  int effect = 0, param = 0;
};

using Pattern = std::vector<Cell>;  // kRows x kChannels

int8_t Clip(double v) {
  return static_cast<int8_t>(std::lround(std::fmax(-127.0, std::fmin(127.0, v))));
}

// One cycle of `bytes` frames, looped: its pitch is middle C at note 48 for 32 frames.
Sample Cycle(const std::string& name, int bytes, uint8_t volume, double (*wave)(double)) {
  Sample s{name, {}, volume, true};
  for (int i = 0; i < bytes; ++i) s.data.push_back(Clip(100 * wave(double(i) / bytes)));
  return s;
}

double Pulse(double phase) {  // a quarter-width pulse, softened by two harmonics' worth of ramp
  return phase < 0.25 ? 0.9 : phase < 0.3 ? 0.9 - (phase - 0.25) * 36 : -0.9;
}
double Saw(double phase) {
  return 1.0 - 2.0 * phase;
}
double Triangle(double phase) {
  return phase < 0.5 ? 4 * phase - 1 : 3 - 4 * phase;
}

uint32_t noiseState = 0x2545F491;
double Noise() {
  noiseState = noiseState * 1664525u + 1013904223u;
  return double(noiseState >> 8) / double(1u << 23) - 1.0;
}

Sample Kick() {
  Sample s{"kick", {}, 64, false};
  double phase = 0;
  for (int i = 0; i < 2400; ++i) {
    const double t = i / kMiddleCRate;
    phase += (45 + 110 * std::exp(-t * 30)) / kMiddleCRate;
    s.data.push_back(Clip(127 * std::exp(-t * 9) * std::sin(2 * kPi * phase)));
  }
  return s;
}

Sample Snare() {
  Sample s{"snare", {}, 44, false};
  for (int i = 0; i < 1800; ++i) {
    const double t = i / kMiddleCRate;
    const double tone = std::sin(2 * kPi * 185 * t) * std::exp(-t * 30);
    s.data.push_back(Clip(110 * (0.6 * Noise() * std::exp(-t * 14) + 0.5 * tone)));
  }
  return s;
}

Sample HiHat() {
  Sample s{"hi-hat", {}, 28, false};
  double last = 0;
  for (int i = 0; i < 500; ++i) {
    const double n = Noise();
    s.data.push_back(Clip(120 * (n - last) * 0.5 * std::exp(-i / 90.0)));  // high-passed noise
    last = n;
  }
  return s;
}

void Put16(std::vector<uint8_t>& out, unsigned v) {
  out.push_back(static_cast<uint8_t>(v >> 8));
  out.push_back(static_cast<uint8_t>(v));
}

void PutText(std::vector<uint8_t>& out, const std::string& text, size_t width) {
  for (size_t i = 0; i < width; ++i) out.push_back(i < text.size() ? uint8_t(text[i]) : 0);
}

std::vector<uint8_t> WriteMod(const std::string& title, const std::vector<Sample>& samples,
                              const std::vector<Pattern>& patterns,
                              const std::vector<uint8_t>& orders) {
  std::vector<uint8_t> out;
  PutText(out, title, 20);
  for (int i = 0; i < 31; ++i) {
    const Sample* s = i < int(samples.size()) ? &samples[i] : nullptr;
    const unsigned words = s ? unsigned(s->data.size() / 2) : 0;
    PutText(out, s ? s->name : "", 22);
    Put16(out, words);
    out.push_back(0);                       // finetune
    out.push_back(s ? s->volume : 0);       // volume
    Put16(out, 0);                          // loop start
    Put16(out, s && s->loops ? words : 1);  // loop length
  }
  out.push_back(static_cast<uint8_t>(orders.size()));
  out.push_back(127);
  for (int i = 0; i < 128; ++i) out.push_back(i < int(orders.size()) ? orders[i] : 0);
  PutText(out, "M.K.", 4);
  for (const Pattern& p : patterns) {
    for (const Cell& c : p) {
      const unsigned period = c.note ? kPeriods[c.note - 24] : 0;
      out.push_back(static_cast<uint8_t>((c.sample & 0xF0) | (period >> 8)));
      out.push_back(static_cast<uint8_t>(period));
      out.push_back(static_cast<uint8_t>((c.sample & 0x0F) << 4 | c.effect));
      out.push_back(static_cast<uint8_t>(c.param));
    }
  }
  for (const Sample& s : samples)
    for (int8_t v : s.data) out.push_back(static_cast<uint8_t>(v));
  return out;
}

enum SampleNumber { kLead = 1, kBass, kPad, kKick, kSnare, kHat };

// Semitones above middle C.
enum : int { C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11 };

struct Chord {
  int root;        // semitones above C
  int arpeggio;    // 0xy: major 0x47, minor 0x37
  int melody[16];  // one note a beat, semitones above middle C; -1 = rest, -2 = hold
};

Pattern Compose(const Chord& chord, bool last) {
  Pattern p(kRows * kChannels);
  auto at = [&](int row, int channel) -> Cell& { return p[row * kChannels + channel]; };
  for (int beat = 0; beat < 16; ++beat) {
    const int row = beat * 4;
    // Melody: one note a beat with a touch of vibrato on its second half.
    const int m = chord.melody[beat];
    if (m >= 0) at(row, 0) = {48 + m, kLead, 0, 0};
    if (m == -1) at(row, 0) = {0, 0, 0xC, 0};
    if (m != -1) at(row + 2, 0).effect = 4, at(row + 2, 0).param = 0x33;
    // Bass: root, root, octave, root with a passing fifth.
    const int bass = 36 + chord.root;
    const int steps[4] = {bass, bass, bass + 12, bass + 7};
    at(row, 1) = {steps[beat % 4], kBass, 0, 0};
    at(row + 2, 1) = {0, 0, 0xC, 16};  // short notes: a plucked feel
    // Drums: kick on beats 1 and 3, snare on 2 and 4, hi-hat between.
    at(row, 2) = {48, beat % 2 == 0 ? kKick : kSnare, 0, 0};
    at(row + 2, 2) = {60, kHat, 0, 0};
  }
  // Pad: the chord as an arpeggio, a new stroke every bar, fading out over the bar.
  for (int bar = 0; bar < 4; ++bar) {
    at(bar * 16, 3) = {36 + chord.root + 12, kPad, 0, chord.arpeggio};
    for (int r = 1; r < 16; ++r) at(bar * 16 + r, 3) = {0, 0, 0, chord.arpeggio};
    at(bar * 16 + 8, 3) = {0, 0, 0xA, 0x02};
  }
  if (last) {
    at(60, 0) = {48 + 12, kLead, 0, 0};
    at(62, 0) = {0, 0, 0xA, 0x04};
    at(63, 0) = {0, 0, 0xA, 0x08};
  }
  return p;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: mkdemo OUT.mod\n");
    return 2;
  }
  std::vector<Sample> samples = {Cycle("lead (pulse)", 32, 40, Pulse),
                                 Cycle("bass (saw)", 64, 52, Saw),
                                 Cycle("pad (triangle)", 32, 22, Triangle),
                                 Kick(),
                                 Snare(),
                                 HiHat()};
  samples.push_back({"made by mkdemo", {}, 0, false});
  samples.push_back({"for the QX library", {}, 0, false});

  const Chord chords[4] = {
      {C, 0x47, {E, G, C + 12, G, E, G, C + 12, D + 12, E + 12, D + 12, C + 12, G, A, G, E, D}},
      {A - 12, 0x37, {C, E, A, E, C, E, A, B, C + 12, B, A, E, G, F, E, D}},
      {F - 12,
       0x47,
       {A, C + 12, F + 12, C + 12, A, C + 12, F + 12, E + 12, D + 12, C + 12, A, F, G, A, B, G}},
      {G - 12,
       0x47,
       {B, D + 12, G + 12, D + 12, B, D + 12, G + 12, F + 12, E + 12, D + 12, B, G, -2, -2, -2,
        -1}},
  };
  std::vector<Pattern> patterns;
  for (int i = 0; i < 4; ++i) patterns.push_back(Compose(chords[i], i == 3));

  const std::vector<uint8_t> file = WriteMod("qx demo", samples, patterns, {0, 1, 2, 3});
  std::FILE* out = std::fopen(argv[1], "wb");
  if (out == nullptr || std::fwrite(file.data(), 1, file.size(), out) != file.size() ||
      std::fclose(out) != 0) {
    std::fprintf(stderr, "mkdemo: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
