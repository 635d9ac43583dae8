// qxplay: plays, renders and describes tracker modules through the QX library.
#include <cstdio>
#include <cstring>

#include "commands.h"

namespace {

// Ranges and defaults are repeated here as text: the rate of 44100 from OutputFormat, the echo
// limits and the 10 taps from the echo parser. Change them together. Where a piece ends without a
// line feed, the next one continues the same line, as in "song message " and "of".
const char kHelp[] =
    "Usage: qxplay COMMAND [OPTIONS] FILE...\n"
    "\n"
    "Commands:\n"
    "  info [--json] FILE...   format, loader, tracker, title, counts, duration and song message "
    "of\n"
    "                          each file; with --json one JSON object per line with the keys "
    "file,\n"
    "                          format, loader, tracker, title, channels, orders, patterns,\n"
    "                          instruments, samples, duration_ms, message (a file that fails "
    "gives\n"
    "                          file, error and message)\n"
    "  render FILE -o OUT.wav  renders one pass of the song, from its first frame to its end, "
    "into\n"
    "                          a file: FLAC for OUT.flac, Ogg Vorbis for OUT.ogg or OUT.oga "
    "(both\n"
    "                          tagged with the module's title and tracker), WAVE for any other "
    "name\n"
    "  render --all DIR -o OUTDIR\n"
    "                          renders every module under DIR, several at once, into the same "
    "tree\n"
    "                          under OUTDIR (DIR/a/song.xm gives OUTDIR/a/song.xm.flac)\n"
    "      --format FMT        flac (default), ogg or wav, for --all\n"
    "      --jobs N            renders at once for --all (default: one per core)\n"
    "      --rate HZ           output rate (4000..65535, default 44100)\n"
    "      --mono              one channel instead of two\n"
    "      --8bit              8-bit instead of 16-bit output\n"
    "      --no-interpolation  no linear interpolation between sample frames\n"
    "      --low-quality       store samples as 8-bit\n"
    "      --seconds S         only the first S seconds\n"
    "      --echo AMP,D1,F1,...\n"
    "                          echo: amplification AMP (-36..12 dB; kept, not applied), then up "
    "to\n"
    "                          10 taps of delay D (1..9999, in 1/10000 s) and feedback F (the\n"
    "                          copy's volume, -64..64 in 64ths; negative inverts); 16-bit stereo\n"
    "                          output only\n"
    "  play [--repeat] FILE... plays in real time, one file after the other, with a live display;\n"
    "                          --repeat plays each song again and again\n"
    "      --echo AMP,D1,F1,...\n"
    "                          echo, as for render\n"
    "      --sfx FILE.wav      a sound effect (RIFF WAVE, mono, 8- or 16-bit PCM) for the f key\n"
    "      keys: space pause/resume, n next order, p previous order, f play the sound effect over\n"
    "            the music, q quit (read from a pipe too, when standard input is not a terminal)\n"
    "\n"
    "  --formats               the module formats the library reads, each with its loader and\n"
    "                          the loader's version\n"
    "  --help                  this text\n"
    "\n"
    "Output goes through the QX_AUDIO backend: alsa (default), alsa:DEVICE, wav:PATH or null.\n"
    "Exit status: 0 success, 1 a file (module or sound effect) could not be loaded, 2 usage "
    "error.\n";

}  // namespace

// The commands return this value directly, so it becomes the exit status. The message needs no
// line feed of its own, and as it is an argument and not the format, percent signs in what the
// user typed print as they are.
int UsageError(const std::string& message) {
  std::fprintf(stderr, "qxplay: %s\nTry 'qxplay --help'.\n", message.c_str());
  return 2;
}

// Takes the first argument as the command and hands the rest over; the command's result is the
// exit status.
int main(int argc, char** argv) {
  Args args(argv + 1, argv + argc);
  // Looks through all arguments, so "qxplay info --help" shows the help and runs no command. A
  // file named "-h" has to be written "./-h".
  for (const std::string& a : args) {
    if (a == "--help" || a == "-h") {
      std::fputs(kHelp, stdout);
      return 0;
    }
  }
  // Must precede front(), which is undefined on an empty list.
  if (args.empty()) return UsageError("no command given");
  // A copy, not a reference: the erase below moves the next argument into the first place.
  const std::string command = args.front();
  // The commands expect only their own arguments: "qxplay info --json a.xm" passes on "--json" and
  // "a.xm".
  args.erase(args.begin());
  if (command == "info") return RunInfo(args);
  if (command == "render") return RunRender(args);
  if (command == "play") return RunPlay(args);
  // Treated as a command, so it works only in first place; in "qxplay info --formats" it reaches
  // RunInfo, which refuses it as an unknown option.
  if (command == "--formats") return RunFormats(args);
  // Options written before the command end here too, as in "qxplay --json info".
  return UsageError("unknown command '" + command + "'");
}
