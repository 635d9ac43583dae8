// Helpers the note handler shares with the new-note action.
#pragma once

#include "playback/play_state.h"

// New-note actions (MODINSTR::nna and dupAction): what becomes of the old note.
enum : int {
  NNA_CUT = 0,        // it stops
  NNA_CONTINUE = 1,   // it plays on in the background
  NNA_NOTE_OFF = 2,   // its key is released
  NNA_NOTE_FADE = 3,  // it fades out
  NNA_GHOST = 7,      // it plays on silent (ghost voices in place of a cut)
};
// Duplicate checks (MODINSTR::dupCheck): a new note is a duplicate of the old one by its note,
// its sample or its instrument; DUP_OFF checks nothing.
enum : uint8_t { DUP_OFF = 0, DUP_NOTE = 1, DUP_SAMPLE = 2, DUP_INSTRUMENT = 3 };

// The action for the old note when record r starts a new one, W being the channel before this
// tick's commands.
int NewNoteAction(PlayState& s, CHANREC& r, const CHANREC& w);
// Gives r the voice its new note plays on; the old note moves to a background record unless the
// action is cut (or the row slides with tone portamento).
void AssignVoice(PlayState& s, CHANREC& r, const CHANREC& w, int action, bool tonePorta);
