// qxplay as a user runs it: exit status, messages, info output and rendered files.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/corpus.h"
#include "support/mod_writer.h"
#include "wavefile/wave_reader.h"

namespace {

// The status stays at -1 unless the command exits normally, so a run that never got that far
// matches none of the statuses the tests expect.
struct Result {
  int status = -1;
  std::string out, err;
};

// A file that cannot be opened reads as an empty string, the same as an empty file.
std::string Slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// The running test's suite and name go into the file name, so different tests never share an
// output file. current_test_info() is null outside a running test, so this may only be called from
// within one, and the same goes for Qxplay.
std::string UniqueName(const std::string& suffix) {
  const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
  return std::string(test->test_suite_name()) + "_" + test->name() + suffix;
}

// Runs the tool through the shell, so args is shell text and any path in it has to go through
// Quote first. Standard input is /dev/null, so the tool finds no terminal and no keys there. Each
// call in one test overwrites the same two capture files, which is why both are read into the
// Result before returning.
Result Qxplay(const std::string& args) {
  const std::string out = TempPath(UniqueName(".out")), err = TempPath(UniqueName(".err"));
  const std::string command =
      "'" QXPLAY_PATH "' " + args + " >'" + out + "' 2>'" + err + "' </dev/null";
  Result r;
  const int raw = std::system(command.c_str());
  // std::system gives a wait status, not an exit code: an exit with 2 has to be unpacked by
  // WEXITSTATUS before it compares equal to 2.
  r.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : -1;
  r.out = Slurp(out);
  r.err = Slurp(err);
  return r;
}

// Single quotes keep spaces, double quotes and dollar signs away from the shell. The path itself
// must not contain a single quote.
std::string Quote(const std::string& path) {
  return "'" + path + "'";
}

// The wave-output device is there once its backends are: loading opens it.
bool DeviceWorks() {
  // The probe runs once per process, on the first call, and later calls reuse its answer. It
  // cannot be a global, because Qxplay needs a running test for its file names. Only the device
  // message counts as a missing device; a different failure still lets the tests run and report
  // it.
  static const bool works =
      Qxplay("info " + Quote(QX_DEMO_MODULE)).err.find("Can't open audio device.") ==
      std::string::npos;
  return works;
}

// This has to be a macro: GTEST_SKIP returns from the function it stands in, so inside a helper it
// would leave the helper and let the test go on. The do-while makes it one statement.
#define SKIP_WITHOUT_DEVICE()                                                \
  do {                                                                       \
    if (!DeviceWorks()) GTEST_SKIP() << "the output device cannot open yet"; \
  } while (0)

// A single pattern at the usual MOD defaults lasts 64 rows of 6 ticks of 20 ms, 7680 ms, the
// duration the tests below expect. The quotes in the title check the escaping in JSON and the
// passage into tags.
ModWriter Song() {
  ModWriter w;
  w.title("fixture \"song\"").sample(1, ModSampleSpec().Name("square").Length(64).Loop(0, 64));
  w.row(0, {Note(48, 1)});
  return w;
}

TEST(QxplayTool, HelpListsEveryCommandAndOption) {
  Result r = Qxplay("--help");
  EXPECT_EQ(r.status, 0);
  for (const char* word : {"info", "--json", "render", "-o OUT.wav", "--rate", "--mono", "--8bit",
                           "--no-interpolation", "--low-quality", "--seconds", "play", "--repeat",
                           "space", "next order", "previous order", "quit", "Exit status"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  for (const char* word :
       {"--echo AMP,D1,F1", "--sfx FILE.wav", "f play the sound effect", "OUT.flac", "Ogg Vorbis",
        "--all DIR -o OUTDIR", "--format", "--jobs", "--formats"})
    EXPECT_NE(r.out.find(word), std::string::npos) << word;
  // Help wins over the missing module and output file, which would otherwise be a usage error.
  EXPECT_EQ(Qxplay("render --help").status, 0);
}

// Every rejected command line has to give status 2 and a message that names the tool and points to
// --help. The module is a real file, so the arguments alone cause the failure. A missing folder
// after --all counts as a usage error, whereas a missing module exits with 1.
TEST(QxplayTool, UsageErrorsExitWithTwo) {
  const std::string song = Quote(Song().save(TempPath("usage.mod")));
  const std::string folder = TempPath("");
  const std::string out = Quote(TempPath("usage.wav"));
  const std::string cases[] = {
      "",
      "bogus",
      "info",
      "info --bogus " + song,
      "render " + song,
      "render -o " + out,
      "render " + song + " -o",
      "render " + song + " " + song + " -o " + out,
      "render " + song + " -o " + out + " --rate 12",
      "render " + song + " -o " + out + " --rate 44100.5",
      "render " + song + " -o " + out + " --seconds -1",
      "render " + song + " -o " + out + " --seconds x",
      "render --all",
      "render --all " + Quote(folder),
      "render --all " + Quote(folder) + " " + song + " -o " + out,
      "render --all " + Quote(folder) + " -o " + out + " --format mp3",
      "render --all " + Quote(folder) + " -o " + out + " --jobs 0",
      "render --all /nonexistent/folder -o " + out,
      "play",
      "play --fast " + song,
      "--formats " + song,
  };
  for (const std::string& args : cases) {
    Result r = Qxplay(args);
    EXPECT_EQ(r.status, 2) << args;
    EXPECT_NE(r.err.find("qxplay: "), std::string::npos) << args;
    EXPECT_NE(r.err.find("--help"), std::string::npos) << args;
  }
}

TEST(QxplayTool, FormatsListsEveryLoaderInDetectionOrder) {
  Result r = Qxplay("--formats");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");
  // The whole table is compared, order and column spacing included, so adding, renaming or moving
  // a loader means changing this text too.
  EXPECT_EQ(r.out,
            "Funk tracker            FNK loader v0.4\n"
            "UNIS 669                669 loader v0.4\n"
            "UltraTracker            ULT loader v0.4\n"
            "Farandole Composer      FAR loader v0.4\n"
            "Octamed tracker v0/v1   MED loader v0.4\n"
            "ScreamTracker 1.x/2.x   STM loader v0.4\n"
            "MultiTracker            MTM loader v0.4\n"
            "Standard module         MOD loader v0.4\n"
            "Scream tracker 3.x      S3M loader v0.4\n"
            "FastTracker 2.x         XM loader v0.4\n"
            "Impulse tracker         IT loader v0.4\n"
            "DigiTrakker             MDL loader v0.4\n");
}

// There is no device check here, so a missing file has to be reported as such even where the
// device cannot open.
TEST(QxplayTool, AMissingFileExitsWithOneAndThePlayersMessage) {
  Result r = Qxplay("info /nonexistent/song.mod");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("/nonexistent/song.mod: Module not found.\nTry to find it on the disc."),
            std::string::npos);
  r = Qxplay("info --json /nonexistent/song.mod");
  EXPECT_EQ(r.status, 1);
  // With --json the failure is an object on standard output, with the line break in the message
  // escaped so that the object stays on one line.
  EXPECT_EQ(r.out,
            "{\"file\":\"/nonexistent/song.mod\",\"error\":2,"
            "\"message\":\"Module not found.\\nTry to find it on the disc.\"}\n");
  r = Qxplay("render /nonexistent/song.mod -o " + Quote(TempPath("missing.wav")));
  EXPECT_EQ(r.status, 1);
  EXPECT_FALSE(std::ifstream(TempPath("missing.wav"))) << "no empty file left behind";
  // The module is valid and the folder is not. As this test also runs without a device, the output
  // file has to be tried before a device failure can end the run.
  r = Qxplay("render " + Quote(QX_DEMO_MODULE) + " -o /nonexistent/dir/out.wav");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Can't create file."), std::string::npos);
}

TEST(QxplayTool, AnUnknownFormatExitsWithOne) {
  SKIP_WITHOUT_DEVICE();
  const std::string junk = TempPath("junk.bin");
  // The temporary stream is destroyed at the end of the statement, which flushes and closes the
  // file before the tool reads it.
  std::ofstream(junk) << std::string(3000, 'j');
  Result r = Qxplay("info " + Quote(junk));
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("Unknown module format."), std::string::npos);
  r = Qxplay("info --json " + Quote(junk) + " " + Quote(QX_DEMO_MODULE));
  EXPECT_EQ(r.status, 1);  // one file failed, the other is still described
  EXPECT_NE(r.out.find("\"error\":4,\"message\":\"Unknown module format.\"}"), std::string::npos);
  EXPECT_NE(r.out.find("\"title\":\"qx demo\""), std::string::npos);
  EXPECT_EQ(Qxplay("play " + Quote(junk)).status, 1);
}

TEST(QxplayTool, InfoDescribesTheModule) {
  SKIP_WITHOUT_DEVICE();
  const std::string path = Song().save(TempPath("info.mod"));
  // The song sets up one sample, but a MOD of this kind has 31 sample slots, and both the
  // instrument and sample counts report the slots.
  Result r = Qxplay("info " + Quote(path));
  EXPECT_EQ(r.status, 0) << r.err;
  for (const char* line :
       {"  format:      Standard module (MOD loader v0.4)\n", "  tracker:     ProTracker\n",
        "  title:       fixture \"song\"\n", "  channels:    4\n", "  orders:      1\n",
        "  patterns:    1\n", "  instruments: 31\n", "  samples:     31\n",
        "  duration:    0:07.680 (7680 ms)\n"})
    EXPECT_NE(r.out.find(line), std::string::npos) << line;

  r = Qxplay("info --json " + Quote(path));
  EXPECT_EQ(r.status, 0);
  // The output is compared whole, which fixes the order of the fields as well. The path is
  // inserted as it is, so it must hold nothing that JSON would escape.
  EXPECT_EQ(r.out, "{\"file\":" + std::string("\"") + path +
                       "\",\"format\":\"Standard module\",\"loader\":\"MOD loader v0.4\","
                       "\"tracker\":\"ProTracker\",\"title\":\"fixture \\\"song\\\"\","
                       "\"channels\":4,\"orders\":1,\"patterns\":1,\"instruments\":31,"
                       "\"samples\":31,\"duration_ms\":7680,\"message\":null}\n");
}

TEST(QxplayTool, RenderWritesOnePassOfTheSong) {
  SKIP_WITHOUT_DEVICE();
  const std::string song = Quote(Song().save(TempPath("render.mod")));
  struct Case {
    std::string options;
    uint32_t rate;
    uint16_t channels, bits;
    uint64_t ms;
  } cases[] = {
      {"", 44100, 2, 16, 7680},
      {"--rate 22050 --mono --8bit --no-interpolation --low-quality", 22050, 1, 8, 7680},
      {"--seconds 1.5", 44100, 2, 16, 1500},
      {"--seconds 100", 44100, 2, 16, 7680},  // never more than the song
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options);
    // All cases write to the same file, so each result is read back before the next case replaces
    // it.
    const std::string out = TempPath(UniqueName(".wav"));
    Result r = Qxplay("render " + song + " -o " + Quote(out) + " " + c.options);
    ASSERT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");  // no progress bar off a terminal
    wavefile::WaveInfo info;
    ASSERT_TRUE(wavefile::ReadWaveInfo(out, info));
    EXPECT_EQ(info.format.rate, c.rate);
    EXPECT_EQ(info.format.channels, c.channels);
    EXPECT_EQ(info.format.bitsPerSample, c.bits);
    // One tick at tempo 125 is a fiftieth of a second: 882 frames at 44100 Hz, 441 at 22050. The
    // length may differ by that much, so the full song has to come within 882 of 7680 * 44100 /
    // 1000 = 338688 frames.
    const double tick = c.rate * 125.0 / (125 * 50);
    EXPECT_NEAR(double(info.Frames()), c.ms * c.rate / 1000.0, tick);
  }
}

TEST(QxplayTool, TheDemoRendersForItsWholeLength) {
  SKIP_WITHOUT_DEVICE();
  Result info = Qxplay("info --json " + Quote(QX_DEMO_MODULE));
  ASSERT_EQ(info.status, 0);
  const size_t at = info.out.find("\"duration_ms\":");
  ASSERT_NE(at, std::string::npos);
  // The key with its quotes and colon is 14 characters long, so the number starts there, and stol
  // stops at the comma or brace after it.
  const long ms = std::stol(info.out.substr(at + 14));
  EXPECT_GT(ms, 20000);
  const std::string out = TempPath("demo.wav");
  ASSERT_EQ(Qxplay("render " + Quote(QX_DEMO_MODULE) + " -o " + Quote(out)).status, 0);
  wavefile::WaveInfo wav;
  ASSERT_TRUE(wavefile::ReadWaveInfo(out, wav));
  // At 44100 Hz a millisecond is 44.1 frames, and 882 frames are 20 ms of tolerance.
  EXPECT_NEAR(double(wav.Frames()), ms * 44.1, 882);
}

// The samples sox decodes from a sound file, as raw signed 16-bit frames.
std::string Decoded(const std::string& path) {
  const std::string raw = path + ".raw";
  const std::string command = "sox " + Quote(path) + " -t s16 " + Quote(raw) + " 2>/dev/null";
  // A failed decode gives an empty string, so callers check for a plausible size before comparing
  // two results.
  if (std::system(command.c_str()) != 0) return "";
  return Slurp(raw);
}

// What `soxi -a` shows of a file's tags.
std::string Tags(const std::string& path) {
  const std::string out = path + ".tags";
  if (std::system(("soxi -a " + Quote(path) + " >" + Quote(out) + " 2>/dev/null").c_str()) != 0)
    return "";
  return Slurp(out);
}

// The shell's own lookup decides, with a non-zero status when sox is not on the path. It is a
// macro for the same reason as SKIP_WITHOUT_DEVICE.
#define SKIP_WITHOUT_SOX()                                                       \
  do {                                                                           \
    if (std::system("command -v sox >/dev/null") != 0) GTEST_SKIP() << "no sox"; \
  } while (0)

TEST(QxplayTool, RenderEncodesByTheOutputsExtensionWithTags) {
  SKIP_WITHOUT_DEVICE();
  SKIP_WITHOUT_SOX();
  const std::string song = Quote(Song().save(TempPath("encode.mod")));
  for (const char* options : {"--seconds 2", "--seconds 2 --rate 22050 --mono --8bit"}) {
    SCOPED_TRACE(options);
    // The upper-case extension checks that the format is chosen without regard to case.
    const std::string wav = TempPath(UniqueName(".wav")), flac = TempPath(UniqueName(".FLAC")),
                      ogg = TempPath(UniqueName(".ogg"));
    for (const std::string& out : {wav, flac, ogg}) {
      Result r = Qxplay("render " + song + " -o " + Quote(out) + " " + options);
      ASSERT_EQ(r.status, 0) << out << r.err;
      EXPECT_EQ(r.err, "");
      EXPECT_FALSE(std::ifstream(out + ".part.wav")) << "the intermediate file is left behind";
    }
    const std::string samples = Decoded(wav);
    // Two failed decodes would compare equal, so the WAVE side must hold real data first. Even the
    // smaller case, two seconds of mono at 22050 Hz, decodes to about 88200 bytes.
    ASSERT_GT(samples.size(), 10000u);
    // Comparing inside EXPECT_TRUE keeps a mismatch from printing both buffers, hundreds of
    // kilobytes of binary data.
    EXPECT_TRUE(Decoded(flac) == samples) << "FLAC is lossless";
    const std::string vorbis = Decoded(ogg);
    // Vorbis is lossy, so only the decoded length is compared, to within one percent.
    EXPECT_NEAR(double(vorbis.size()), double(samples.size()), samples.size() * 0.01);
    for (const std::string& out : {flac, ogg}) {
      const std::string tags = Tags(out);
      EXPECT_NE(tags.find("fixture \"song\""), std::string::npos) << out << ": " << tags;
      EXPECT_NE(tags.find("ProTracker"), std::string::npos) << out << ": " << tags;
    }
    EXPECT_EQ(Tags(wav), "");  // the WAVE file is as before: no tags
  }
}

TEST(QxplayTool, RenderAllMirrorsTheTreeAndListsTheFailures) {
  SKIP_WITHOUT_DEVICE();
  const std::string in = TempPath(UniqueName("_in")), out = TempPath(UniqueName("_out"));
  // Files from an earlier run would satisfy the existence checks below, so both trees are cleared
  // first.
  std::system(
      ("rm -rf " + Quote(in) + " " + Quote(out) + " && mkdir -p " + Quote(in + "/a/b")).c_str());
  // The three good modules cover a plain extension, an upper-case one two folders down, and a name
  // with the type in front. The broken one has a module's extension but junk inside, so it must be
  // listed as a failure without stopping the others, while the text file is passed over.
  Song().save(in + "/one.mod");
  Song().save(in + "/a/b/two.MOD");
  Song().save(in + "/a/mod.three");
  std::ofstream(in + "/a/broken.xm") << std::string(3000, 'j');
  std::ofstream(in + "/a/notes.txt") << "not a module";
  Result r = Qxplay("render --all " + Quote(in) + " -o " + Quote(out) + " --seconds 1 --jobs 3");
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("broken.xm: Unknown module format."), std::string::npos) << r.err;
  // The output keeps the module's full name and adds the new extension, FLAC when no format is
  // given.
  for (const char* made : {"/one.mod.flac", "/a/b/two.MOD.flac", "/a/mod.three.flac"})
    EXPECT_TRUE(std::ifstream(out + made)) << made;
  EXPECT_FALSE(std::ifstream(out + "/a/notes.txt.flac"));
  EXPECT_FALSE(std::ifstream(out + "/a/broken.xm.flac"));

  // With the one failing file gone, the same tree must give status 0 and nothing on standard
  // error.
  std::system(("rm " + Quote(in + "/a/broken.xm")).c_str());
  r = Qxplay("render --all " + Quote(in) + " -o " + Quote(out) + " --seconds 1 --format wav");
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.err, "");  // no progress line off a terminal
  wavefile::WaveInfo info;
  ASSERT_TRUE(wavefile::ReadWaveInfo(out + "/a/b/two.MOD.wav", info));
  EXPECT_NEAR(double(info.Frames()), 44100, 882);
}

}  // namespace
