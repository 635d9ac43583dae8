// qxfidelity: compares one render of a song with other players' renders of it.
//   qxfidelity OURS.wav REF.wav...
// One line per reference, of name=value fields (see kHelp); NaN where a measure has no value.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "comparison.h"
#include "contours.h"
#include "render_file.h"

namespace {

const char kHelp[] =
    "Usage: qxfidelity OURS.wav REF.wav...\n"
    "       qxfidelity FILE.wav         (its length in seconds and its width)\n"
    "Compares OURS (16-bit PCM WAVE, mono or stereo) with each REF at the same rate and prints a\n"
    "line per REF:\n"
    "  ref=FILE length=OURS/REF (s) offset=S (ours starts later by S) windows=N (50 ms, shared)\n"
    "  loudness_r=R brightness_r=R (correlation of the level and spectral centroid contours)\n"
    "  cents=C (how much higher ours sounds) width=OURS/REF (side / (mid + side) power)\n"
    "  level_db=D (ours louder by D)\n"
    "Exit status: 0 success, 1 a file could not be read, 2 usage error.\n";

// The NaN test comes first so that a missing value is spelled "nan" whatever the C library would
// print for it. `format` must take exactly one double, and snprintf cuts the text at 31
// characters.
std::string Number(double v, const char* format) {
  if (std::isnan(v)) return "nan";
  char text[32];
  std::snprintf(text, sizeof text, format, v);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> files;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Help wins wherever it stands on the line, even after file names, because no file is opened
    // until the arguments have been gone through.
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
    files.push_back(a);
  }
  if (files.empty()) {
    std::fputs(kHelp, stderr);
    return 2;
  }
  // The files are loaded before any result is printed, so an unreadable last REF ends the run with
  // status 1 and an empty stdout.
  std::vector<Render> renders(files.size());
  for (size_t i = 0; i < files.size(); ++i) {
    std::string error;
    if (!ReadRender(files[i], renders[i], error)) {
      std::fprintf(stderr, "qxfidelity: %s: %s\n", files[i].c_str(), error.c_str());
      return 1;
    }
    // File 0 sets the rate. At i = 0 the test compares it with itself and passes, so a bad rate is
    // blamed on the later file.
    if (renders[i].rate != renders[0].rate) {
      std::fprintf(stderr, "qxfidelity: %s: rate %u, not %u as %s\n", files[i].c_str(),
                   renders[i].rate, renders[0].rate, files[0].c_str());
      return 1;
    }
  }
  if (files.size() == 1) {
    std::printf("length=%s width=%s\n", Number(renders[0].Seconds(), "%.3f").c_str(),
                Number(StereoWidth(renders[0], 0, renders[0].Frames()), "%.3f").c_str());
    return 0;
  }
  // OURS is the first argument of each comparison, which fixes the signs: a positive level_db or
  // cents means that file 0 is louder or higher than the REF.
  for (size_t i = 1; i < files.size(); ++i) {
    const Comparison c = Compare(renders[0], renders[i]);
    std::printf(
        "ref=%s length=%s/%s offset=%s windows=%zu loudness_r=%s brightness_r=%s cents=%s "
        "width=%s/%s level_db=%s\n",
        files[i].c_str(), Number(c.oursSeconds, "%.3f").c_str(),
        Number(c.refSeconds, "%.3f").c_str(), Number(c.offsetSeconds, "%.2f").c_str(), c.windows,
        Number(c.loudnessR, "%.3f").c_str(), Number(c.brightnessR, "%.3f").c_str(),
        Number(c.cents, "%.1f").c_str(), Number(c.oursWidth, "%.3f").c_str(),
        Number(c.refWidth, "%.3f").c_str(), Number(c.levelDb, "%.1f").c_str());
  }
  return 0;
}
