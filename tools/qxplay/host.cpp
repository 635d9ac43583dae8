/*
 * Joins the commands to the engine. OptionWord and EchoRecord turn the user's settings into the
 * engine's form, OpenModule takes them to make a loaded player, and CloseModule releases it.
 * Failures travel as engine codes until MessageText turns them into words.
 */
#include "host.h"

#include <cstdio>

#include "error_messages.h"

// Starts from the defaults without their rate, then swaps or clears single flags. Rate bits
// outside the mask are dropped.
uint64_t OutputFormat::OptionWord() const {
  uint64_t word = QX_DEFAULT_DEVICE_OPTIONS & ~QX_OPT_RATE_MASK;
  word |= rate & QX_OPT_RATE_MASK;
  if (mono) word = (word & ~QX_OPT_STEREO) | QX_OPT_MONO;
  if (eightBit) word = (word & ~QX_OPT_16BIT) | QX_OPT_8BIT;
  if (!interpolation) word &= ~QX_OPT_INTERPOLATION;
  if (!quality) word &= ~QX_OPT_QUALITY;
  return word;
}

REVERBVALUES EchoRecord(const EchoOption& echo) {
  REVERBVALUES record{};
  record.amplify = static_cast<int16_t>(echo.amplify);
  // The limit of 10 matches EchoOption::kMaxTaps and keeps the index within the record.
  for (size_t i = 0; i < echo.taps.size() && i < 10; ++i) {
    record.echo[i].delay = static_cast<int16_t>(echo.taps[i].first);
    record.echo[i].feedback = static_cast<int16_t>(echo.taps[i].second);
  }
  return record;
}

int OpenModule(cQXEngine& engine, const std::string& path, uint64_t options,
               const REVERBVALUES* echo, Module& out) {
  // Cleared first, so a failed open leaves a null player, which CloseModule ignores.
  out = Module{};
  // The device keeps what it needs of the record when it is configured here.
  cBasePlayer* player = engine.CreatePlayer(0, QX_WAVEOUT_DEVICE, static_cast<int64_t>(options),
                                            const_cast<REVERBVALUES*>(echo));
  if (player == nullptr) return QX_ERR_NO_MEMORY;
  if (int r = player->Load(path.c_str(), nullptr, 0); r != 0) {
    player->Delete();
    return r;
  }
  out.player = player;
  static_cast<cPlrMod*>(player)->GetInfo(&out.info);  // every player the engine makes is a cPlrMod
  player->GetTotalTime(&out.totalMs);
  return 0;
}

void CloseModule(Module& module) {
  if (module.player == nullptr) return;
  module.player->Unload();
  module.player->Delete();
  // Makes a second close do nothing.
  module.player = nullptr;
}

std::string MessageText(int code) {
  std::string text(ErrorMessage(code));
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

// 161042 ms gives "2:41.042". Minutes run on past 59, so an hour is "60:00.000".
std::string FormatTime(uint32_t ms) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%u:%02u.%03u", ms / 60000, ms / 1000 % 60, ms % 1000);
  return buffer;
}

void ReportLoadFailure(const std::string& path, int code) {
  std::fprintf(stderr, "qxplay: %s: %s\n", path.c_str(), MessageText(code).c_str());
}
