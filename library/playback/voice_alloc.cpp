// Voice allocation: free voices first, then voices that can no longer be heard, and only for a
// channel without any voice a sounding one.
#include "engine/debug.h"
#include "playback/voices.h"

namespace {

bool Inaudible(const CHANREC& r) {
  if (r.state & REC_SOUND_EFFECT) return false;  // taken only once it has ended
  if ((r.state & REC_GHOST) && r.lastVolume == 0) return true;
  if (r.fade == 0) return true;
  if ((r.volEnvState.flags & ENV_ON) && (r.volEnvState.flags & ENV_ENDED_ZERO)) return true;
  return r.ins == nullptr || r.smp == nullptr;
}

// The sounding voice to give up: the quietest background note, else the quietest channel note;
// notes starting on this tick and sound-effect voices last.
int StealVoice(PlayState& s) {
  int best = -1;
  int bestRank = 0;
  for (int v = 0; v < kVoices; ++v) {
    const CHANREC* r = s.voiceOwner[v];
    if (r == nullptr) continue;
    int kind = (r->state & REC_BG_RECORD) ? 0 : 1;
    if (r->trigger != 0) kind += 2;
    if (r->state & REC_SOUND_EFFECT) kind = 4;
    int rank = kind * 256 + r->lastVolume;
    if (best < 0 || rank < bestRank) {
      best = v;
      bestRank = rank;
    }
  }
  return best;
}

}  // namespace

int AllocVoice(PlayState& s, bool force) {
  for (int v = 0; v < kVoices; ++v) {
    CHANREC* r = s.voiceOwner[v];
    if (r == nullptr) return v;
    if (r->trigger != 0) continue;
    if (!s.device->IsVoiceActive(static_cast<uint8_t>(v)) || Inaudible(*r)) {
      ReleaseVoice(s, *r);
      return v;
    }
  }
  DebugTrace("take playing channel or don't play NNA");
  if (!force) return -1;
  int v = StealVoice(s);
  if (v >= 0) ReleaseVoice(s, *s.voiceOwner[v]);
  return v;
}

CHANREC* AllocBackgroundRecord(PlayState& s) {
  for (int i = 0; i < kVoices; ++i) {
    CHANREC* r = s.BackgroundRecord(i);
    if (r->voice != -1) continue;
    *r = CHANREC{};
    r->voice = -1;
    return r;
  }
  return nullptr;
}
