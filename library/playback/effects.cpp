#include "playback/effects.h"

// Filled in with the effects.
uint16_t NotePeriod(const PlayState&, uint8_t, int32_t) { return 4242; }
uint32_t PeriodToFreq(const PlayState&, uint32_t) { return 0; }
void OscStep(PlayState&, CHANREC&, OSCSTATE&) {}
