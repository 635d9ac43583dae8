// Panning, surround, channel volume, global volume and sample offset commands.
#include "engine/debug.h"
#include "model/commands.h"
#include "playback/handlers.h"
#include "playback/voices.h"

namespace {

// Channel volume changes persist in the module's channel table, from which every tick starts.
void StoreChannelVolume(PlayState& s, int volume) {
  CHANREC& r = *s.current;
  // Clamped as an int, before the narrowing cast: a slide from 3 by -5 gives -2 and must end at 0,
  // not wrap to 254.
  r.chanVolume = static_cast<uint8_t>(std::clamp(volume, 0, 64));
  if (r.channel < kMaxChannels) s.module->chanVol[r.channel] = r.chanVolume;
}

}  // namespace

void CmdSetPan(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  r.pan = param;
  r.mixFlags &= static_cast<uint16_t>(~MIX_SURROUND);
}

void CmdPanSlide(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  uint8_t p = Remember(r.panSlideMem, param);
  if (FirstTick(s)) return;
  int x = HighNibble(p);
  int y = LowNibble(p);
  // x wins when both nibbles are set: 0x35 adds 3 a tick and ignores the 5, while 0x05 subtracts
  // 5.
  r.pan = LimitPan(r.pan + x - (x == 0 ? y : 0));
}

// Shares panSlideMem with CmdPanSlide, though the nibbles work the other way round here. The
// decoder's step is positive for x, hence the minus: 0x20 takes 8 off on every tick, 0xF3 adds 12
// on the first tick only.
void CmdPanSlideFine(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  const FineFormSlide slide = DecodeFineFormSlide(Remember(r.panSlideMem, param));
  // x slides left (towards 0) and y right, by 4 a step.
  if (!slide.fine || FirstTick(s)) r.pan = LimitPan(r.pan - 4 * slide.step);
}

void CmdSurround(PlayState& s, uint8_t) {
  s.current->mixFlags |= MIX_SURROUND;
}

void CmdChanVolume(PlayState& s, uint8_t param) {
  StoreChannelVolume(s, param);
}

void CmdChanVolSlide(PlayState& s, uint8_t param) {
  CHANREC& r = *s.current;
  const FineFormSlide slide = DecodeFineFormSlide(Remember(r.chanVolSlideMem, param));
  StoreChannelVolume(s, r.chanVolume + (!slide.fine || FirstTick(s) ? slide.step : 0));
}

void CmdGlobalVolSlide(PlayState& s, uint8_t param) {
  uint8_t p = Remember(s.current->gvolMem, param);
  if (FirstTick(s)) return;
  int x = HighNibble(p);
  int y = LowNibble(p);
  AddGlobalVolume(s, x != 0 ? 2 * x : -2 * y);
}

void CmdSetGlobalVolume(PlayState& s, uint8_t param) {
  s.seq.globalVolume = std::min<int16_t>(param, 128);
}

void CmdGlobalVolSlideFine(PlayState& s, uint8_t param) {
  const uint8_t p = Remember(s.current->gvolSlideMem, param);
  FineFormSlide slide = DecodeFineFormSlide(p);
  // The decoder gives FF a step of -15 with fine set; only the sign changes, so it still acts on
  // the first tick only.
  if (p == 0xFF) slide.step = 15;  // here FF is the fine slide up
  if (!slide.fine || FirstTick(s)) AddGlobalVolume(s, slide.step);
}

void CmdOffset(PlayState& s, uint8_t param) {
  if (!FirstPass(s)) return;
  CHANREC& r = *s.current;
  if (param != 0) r.offsetLow = static_cast<uint16_t>(param * 256);
  // The low part keeps its last non-zero value and the high part comes from CmdSpecial: 0x12 with
  // a high part of 1 gives 0x1200 + 0x10000 = 70144 frames.
  r.startOffset = static_cast<int32_t>(r.offsetLow + r.offsetHigh);
  // An offset equal to the length does not count as beyond the end.
  bool beyondEnd = r.smp != nullptr && r.smp->length < static_cast<uint32_t>(r.startOffset);
  if ((s.module->songFlags & SONG_OFFSET_STOPS) && beyondEnd) ReleaseVoice(s, r);
}

void CmdSampleRetrig(PlayState& s, uint8_t) {
  if (FirstTick(s)) DebugTrace("unsupported command: sample retrigger (%d)", CMD_SAMPLE_RETRIG);
}
