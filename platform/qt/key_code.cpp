#include "qt/key_code.h"

namespace zelko_qt {

TypedKey KeyFromEvent(const QKeyEvent& event) {
  TypedKey typed;
  const Qt::KeyboardModifiers mods = event.modifiers();
  typed.alt = mods & Qt::AltModifier;
  typed.ctrl = mods & Qt::ControlModifier;
  const int key = event.key();
  if (key >= Qt::Key_A && key <= Qt::Key_Z && (typed.alt || typed.ctrl)) {
    // With a modifier the text is a control byte or empty: the letter comes from the key.
    bool upper = (mods & Qt::ShiftModifier) != 0;
    typed.character = (upper ? 'A' : 'a') + (key - Qt::Key_A);
    return typed;
  }
  const QString text = event.text();
  if (text.size() != 1) return typed;
  int ch = text.at(0).unicode();
  if (ch > 0 && ch < 32 && !typed.ctrl) return typed;  // Return, Tab, Escape type no command
  if (ch == 127 || ch > 0xFF) return typed;
  typed.character = ch;
  return typed;
}

}  // namespace zelko_qt
