// A Qt key event as the shell's key handler takes it: the character typed (its case as typed;
// with Ctrl or Alt held, the letter of the key) and which of Alt and Ctrl were held.
#pragma once

#include <QKeyEvent>

namespace zelko_qt {

struct TypedKey {
  int character = 0;  // 0: the key types nothing (a modifier alone, arrows, F-keys)
  bool alt = false;
  bool ctrl = false;
};

TypedKey KeyFromEvent(const QKeyEvent& event);

}  // namespace zelko_qt
