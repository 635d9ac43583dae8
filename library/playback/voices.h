// Voices: allocation and release, record reset, and the per-tick voice update.
#pragma once

#include "playback/play_state.h"

// Keeps the module's channel panning and surround flags as the channels' starting values.
void KeepStartPanning(PlayState& s);
// Empties every record (channel records get voice -1, their channel's starting panning and
// surround, their channel number; background records are freed and their voices silenced).
void ResetRecords(PlayState& s);
// Frees the record's voice (a background record is emptied entirely).
void ReleaseVoice(PlayState& s, CHANREC& r);
// Sends the record's volume, panning and frequency to its voice (step 6 of the tick).
void UpdateVoice(PlayState& s, CHANREC& r);

// A voice for a new note: a free or inaudible one, or with force (the channel has none at all) a
// sounding one. -1 when none can be had.
int AllocVoice(PlayState& s, bool force);
// The first background record without a voice, emptied; null when all of them hold voices.
CHANREC* AllocBackgroundRecord(PlayState& s);

// Releases the key of a record's note.
void KeyOff(PlayState& s, CHANREC& r);
