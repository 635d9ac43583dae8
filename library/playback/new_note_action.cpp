// New-note actions and duplicate checks: what becomes of the note a channel is playing when a new
// one arrives.
#include "engine/debug.h"
#include "playback/notes.h"
#include "playback/voices.h"

namespace {

// Here r already carries the new note, sample and instrument, and w the old ones. The old
// instrument chooses the check, so w.ins must not be null.
bool Duplicate(const CHANREC& r, const CHANREC& w) {
  switch (w.ins->dupCheck) {
    case DUP_NOTE:
      return w.note == r.note;
    case DUP_SAMPLE:
      return w.smp == r.smp;
    case DUP_INSTRUMENT:
      return w.ins == r.ins;
    default:
      return false;
  }
}

// The old note keeps its voice on a background record.
bool MoveToBackground(PlayState& s, const CHANREC& w, int voice, int action) {
  CHANREC* b = AllocBackgroundRecord(s);
  if (b == nullptr) return false;
  *b = w;
  b->voice = static_cast<int8_t>(voice);
  // Releases the copy only; the channel's own record goes on to the new note with its key state
  // intact.
  if (action == NNA_NOTE_OFF) KeyOff(s, *b);
  if (action != NNA_CUT) b->state |= REC_BACKGROUND;
  if (action == NNA_GHOST) b->state |= REC_GHOST;
  b->state = static_cast<uint16_t>((b->state & ~(REC_CHANNEL | REC_TONE_PORTA)) | REC_BG_RECORD);
  s.voiceOwner[voice] = b;
  return true;
}

}  // namespace

int NewNoteAction(PlayState& s, CHANREC& r, const CHANREC& w) {
  int action = w.ins != nullptr ? int{w.ins->nna} : int{NNA_CUT};
  // The override is stored plus one, so that 0 can mean none: 3 gives NNA_NOTE_OFF. It serves one
  // note.
  if (r.nnaOverride != 0) {
    action = r.nnaOverride - 1;
    r.nnaOverride = 0;
  }
  // A duplicate outranks the override, and the ghost option comes last so that it replaces a cut
  // from either source.
  if (w.ins != nullptr && Duplicate(r, w)) action = w.ins->dupAction;
  if (s.options.ghostVoices && action == NNA_CUT) action = NNA_GHOST;
  return action;
}

void AssignVoice(PlayState& s, CHANREC& r, const CHANREC& w, int action, bool tonePorta) {
  int v = r.voice;
  if (v < 0) {
    v = AllocVoice(s, true);
  } else if (action != NNA_CUT && !tonePorta) {
    int u = AllocVoice(s, false);
    // Without a free voice or background record the new note takes over the old one's voice.
    if (u < 0) {
      if (!s.outOfVoicesReported) DebugTrace("----------- Out of channels !!!! -------------- ");
      s.outOfVoicesReported = true;
    } else if (u != v && MoveToBackground(s, w, v, action)) {
      v = u;
    }
  }
  r.voice = static_cast<int8_t>(v);
  if (v >= 0) s.voiceOwner[v] = &r;
}
