// The macro command with the filter macros: the channel's cutoff and resonance, which the voice
// update turns into the voice's filter.
#include "playback/handlers.h"

void CmdMidiMacro(PlayState& s, uint8_t param) {
  if (!FirstPass(s)) return;
  CHANREC& r = *s.current;
  const MODDATA& m = *s.module;
  const MODMACRO& macro =
      param < 0x80 ? m.paramMacros[r.macroSelect & 15] : m.fixedMacros[param - 0x80];
  const int value =
      macro.value == kMacroParameter ? (param & 0x7F) : std::min<int>(macro.value, 127);
  if (macro.kind == MACRO_CUTOFF)
    r.filterCutoff = static_cast<uint8_t>(kFilterSet | value);
  else if (macro.kind == MACRO_RESONANCE)
    r.filterResonance = static_cast<uint8_t>(value);
}
