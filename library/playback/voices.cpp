#include "playback/voices.h"

// Filled in with the instruments and voices.
void ResetRecords(PlayState&) {}
void ReleaseVoice(PlayState&, CHANREC&) {}
void UpdateVoice(PlayState&, CHANREC&) {}
