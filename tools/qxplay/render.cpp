// qxplay render: one pass of the song through the real device path into a WAVE file, encoded
// afterwards as FLAC or Ogg Vorbis when the output name asks for it.
//
// The device writes through its wav backend as fast as the machine allows and always runs ahead of
// what it reports as played by its buffer ring; the song's two silent start ticks come first. The
// file is cut afterwards to the song itself: from its first frame, for GetTotalTime.
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>

#include "commands.h"
#include "host.h"
#include "render_all.h"
#include "sound_file.h"
#include "wav_file.h"

namespace {

constexpr int kStartTicks = 2;  // the player's silent ticks before the first row

struct RenderRequest {
  std::string input, output;
  std::string allDir;              // --all: the folder tree to render
  std::string allFormat = "flac";  // --all: the extension of the files written
  int jobs = 0;                    // --all: renders at once; 0 = one per core
  Args passOn;                     // --all: the options each render gets
  OutputFormat format;
  double seconds = -1;  // < 0: the whole song
  bool echo = false;
  REVERBVALUES echoRecord{};
};

bool ParseNumber(const std::string& text, double& value) {
  char* end = nullptr;
  value = std::strtod(text.c_str(), &end);
  return !text.empty() && end != nullptr && *end == 0;
}

int Parse(const Args& args, RenderRequest& r) {
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    const auto value = [&](std::string& out) {
      if (i + 1 >= args.size()) return false;
      out = args[++i];
      return true;
    };
    std::string v;
    double number = 0;
    const size_t before = i;
    if (a == "-o" || a == "--output") {
      if (!value(r.output)) return UsageError(a + " needs a file name");
      continue;
    } else if (a == "--all") {
      if (!value(r.allDir)) return UsageError("--all needs a folder");
      continue;
    } else if (a == "--format") {
      if (!value(r.allFormat) || FormatForName("." + r.allFormat) == SoundFormat::kUnknown)
        return UsageError("--format needs flac, ogg or wav");
      continue;
    } else if (a == "--jobs" || a == "-j") {
      if (!value(v) || !ParseNumber(v, number) || number < 1 || number > 256 ||
          number != static_cast<int>(number))
        return UsageError(a + " needs a whole number from 1 to 256");
      r.jobs = static_cast<int>(number);
      continue;
    } else if (a == "--rate") {
      if (!value(v) || !ParseNumber(v, number) || number < 4000 || number > 65535 ||
          number != static_cast<uint32_t>(number))
        return UsageError("--rate needs a whole number of Hz from 4000 to 65535");
      r.format.rate = static_cast<uint32_t>(number);
    } else if (a == "--seconds") {
      if (!value(v) || !ParseNumber(v, number) || !(number > 0) || number > 86400)
        return UsageError("--seconds needs a positive number");
      r.seconds = number;
    } else if (a == "--echo") {
      EchoOption echo;
      std::string error;
      if (!value(v)) return UsageError("--echo needs AMP,DELAY,FEEDBACK[,DELAY,FEEDBACK...]");
      if (!ParseEchoOption(v, echo, error)) return UsageError(error);
      r.echo = true;
      r.echoRecord = EchoRecord(echo);
    } else if (a == "--mono") {
      r.format.mono = true;
    } else if (a == "--8bit") {
      r.format.eightBit = true;
    } else if (a == "--no-interpolation") {
      r.format.interpolation = false;
    } else if (a == "--low-quality") {
      r.format.quality = false;
    } else if (a.size() > 1 && a[0] == '-') {
      return UsageError("unknown option '" + a + "' for render");
    } else if (r.input.empty()) {
      r.input = a;
      continue;
    } else {
      return UsageError("render takes one FILE");
    }
    r.passOn.insert(r.passOn.end(), args.begin() + before, args.begin() + i + 1);
  }
  if (!r.allDir.empty()) {
    if (!r.input.empty()) return UsageError("render --all takes a folder, not a FILE");
    if (r.output.empty()) return UsageError("render --all needs -o OUTDIR");
    return 0;
  }
  if (r.input.empty()) return UsageError("render needs a FILE");
  if (r.output.empty()) return UsageError("render needs -o OUT.wav");
  return 0;
}

void ShowProgress(uint64_t doneMs, uint64_t totalMs) {
  constexpr int kWidth = 40;
  const int filled =
      totalMs ? static_cast<int>(std::min<uint64_t>(doneMs, totalMs) * kWidth / totalMs) : kWidth;
  std::fprintf(stderr, "\r[%s%s] %3d%% ", std::string(filled, '#').c_str(),
               std::string(kWidth - filled, '.').c_str(), filled * 100 / kWidth);
  std::fflush(stderr);
}

}  // namespace

int RunRender(const Args& args) {
  RenderRequest request;
  if (int r = Parse(args, request); r != 0) return r;
  if (!request.allDir.empty()) {
    const RenderAllRequest all{request.allDir, request.output, request.allFormat, request.jobs,
                               request.passOn};
    return RenderAll(all);
  }
  const SoundFormat format = FormatForName(request.output);
  const bool encode = format == SoundFormat::kFlac || format == SoundFormat::kVorbis;
  if (std::FILE* probe = std::fopen(request.output.c_str(), "wb"); probe != nullptr) {
    std::fclose(probe);
  } else {
    ReportLoadFailure(request.output, QX_ERR_CREATE_FILE);
    return 1;
  }
  // A compressed file is encoded from a WAVE file beside it.
  const std::string wavPath = encode ? request.output + ".part.wav" : request.output;
  setenv("QX_AUDIO", ("wav:" + wavPath).c_str(), 1);

  cQXEngine* engine = qxCreateEngine();
  if (engine == nullptr) {
    ReportLoadFailure(request.input, QX_ERR_NO_MEMORY);
    return 1;
  }
  Module m;
  if (int r = OpenModule(*engine, request.input, request.format.OptionWord(),
                         request.echo ? &request.echoRecord : nullptr, m);
      r != 0) {
    ReportLoadFailure(request.input, r);
    engine->Destroy();
    std::remove(request.output.c_str());  // only the empty file made above
    return 1;
  }
  cBasePCMDev* device = engine->devices[QX_WAVEOUT_DEVICE];
  const uint32_t rate = request.format.rate;
  uint64_t songMs = m.totalMs;
  if (request.seconds >= 0)
    songMs = std::min<uint64_t>(songMs, static_cast<uint64_t>(request.seconds * 1000));

  // The player's tempo field holds the song's first tempo until it plays: it times the start ticks.
  const uint64_t tickFrames = uint64_t{rate} * 125 / (uint64_t{m.player->tempo} * 50);
  const uint64_t leadFrames = kStartTicks * tickFrames;
  const uint64_t songFrames = (songMs * rate + 500) / 1000;
  // Played once the device reports this much: the lead, the song, and a millisecond for rounding.
  const uint64_t neededMs = (leadFrames + songFrames) * 1000 / rate + 1;

  m.player->SetOptions(3, 0);  // one pass: no repeat
  m.player->Play();

  // The device renders many times faster than real time and goes on past the song until Stop, so
  // every look that comes late renders music only to be cut off again. The wait between looks is
  // half the time the rest of the song is expected to take at the speed seen so far.
  using Clock = std::chrono::steady_clock;
  const bool progress = isatty(STDERR_FILENO);
  uint64_t last = 0;
  const auto started = Clock::now();
  auto lastChange = started;
  bool stalled = false;
  for (;;) {
    const uint64_t at = device->GetPosition();
    if (at >= neededMs) break;
    const auto now = Clock::now();
    if (at != last) {
      last = at;
      lastChange = now;
    } else if (now - lastChange > std::chrono::seconds(10)) {
      stalled = true;  // the output stopped moving
      break;
    }
    if (progress) ShowProgress(at, neededMs);
    const double elapsedUs = std::chrono::duration<double, std::micro>(now - started).count();
    double waitUs = 500;  // until a speed has been seen
    if (at > 0) waitUs = (neededMs - at) * (elapsedUs / static_cast<double>(at)) / 2;
    waitUs = std::clamp(waitUs, 50.0, 5000.0);
    std::this_thread::sleep_for(std::chrono::microseconds(static_cast<int64_t>(waitUs)));
  }
  if (progress) {
    ShowProgress(neededMs, neededMs);
    std::fputc('\n', stderr);
  }
  m.player->Stop();
  SoundTags tags;
  if (m.info.title != nullptr) tags.title = m.info.title;
  if (m.info.trackerName != nullptr) tags.tracker = m.info.trackerName;
  CloseModule(m);
  engine->Destroy();
  const auto fail = [&](const std::string& path, const std::string& error) {
    std::fprintf(stderr, "qxplay: %s: %s\n", path.c_str(), error.c_str());
    if (encode) {
      std::remove(wavPath.c_str());
      std::remove(request.output.c_str());
    }
    return 1;
  };
  if (stalled) return fail(request.input, "the output device stopped before the end");
  std::string error;
  if (!TrimWav(wavPath, leadFrames, songFrames, error)) return fail(wavPath, error);
  if (encode) {
    if (!EncodeSoundFile(wavPath, request.output, format, tags, error))
      return fail(request.output, error);
    std::remove(wavPath.c_str());
  }
  return 0;
}
