/*
 * Reorders the editor's list in memory and picks the window's opening place, working only on the
 * values passed in. A move gives the selected entries their new places first, lets the others fill
 * the gaps, then rebuilds the flags to match.
 */
#include "playlist_editor_list.h"

#include <optional>

void MoveSelectedEntries(std::vector<std::string>& entries, std::vector<bool>& selected,
                         int direction) {
  const int n = static_cast<int>(entries.size());
  if (n < 2 || static_cast<int>(selected.size()) != n) return;
  std::vector<std::optional<std::string>> moved(n);
  for (int i = 0; i < n; ++i)
    if (selected[i]) moved[((i + direction) % n + n) % n] = std::move(entries[i]);
  // With A B C D and D selected, moving down puts D at 0, and free then hands 1, 2 and 3 to A, B
  // and C.
  int free = 0;
  for (int i = 0; i < n; ++i) {
    if (selected[i]) continue;
    while (moved[free]) ++free;
    moved[free] = std::move(entries[i]);
  }
  std::vector<bool> nowSelected(n, false);
  for (int i = 0; i < n; ++i)
    if (selected[i]) nowSelected[((i + direction) % n + n) % n] = true;
  for (int i = 0; i < n; ++i) entries[i] = std::move(*moved[i]);
  selected = std::move(nowSelected);
}

WindowPos EditorPlacement(WindowPos stored, int width, int height, int screenWidth,
                          int screenHeight) {
  const bool onScreen = stored.x >= 0 && stored.y >= 0 && stored.x + width < screenWidth &&
                        stored.y + height < screenHeight;
  if (onScreen) return stored;
  return {(screenWidth - width) / 2, (screenHeight - height) / 2};
}
