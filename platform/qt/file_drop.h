// Files dropped on the player's window (text/uri-list from a file manager): their local paths go
// to the shell once the drop has ended.
#pragma once

class QWidget;
class Shell;

namespace zelko_qt {

void AcceptFileDrops(QWidget* window, Shell& shell);

}  // namespace zelko_qt
