// Helpers the note handler shares with the new-note action.
#pragma once

#include "playback/play_state.h"

// The action for the old note when record r starts a new one, W being the channel before this
// tick's commands: 0 cut, 1 continue, 2 note off, 3 note fade, 7 ghost.
int NewNoteAction(PlayState& s, CHANREC& r, const CHANREC& w);
// Gives r the voice its new note plays on; the old note moves to a background record unless the
// action is cut (or the row slides with tone portamento).
void AssignVoice(PlayState& s, CHANREC& r, const CHANREC& w, int action, bool tonePorta);

// Actions 0 cut, 2 note off, 7 ghost by name (1 continue and 3 fade need none).
enum : int { NNA_CUT = 0, NNA_NOTE_OFF = 2, NNA_GHOST = 7 };
