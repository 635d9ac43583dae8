// The playlist editor's list as plain data: moving the selected entries with wrap-around, and
// where the editor window opens.
#pragma once

#include <string>
#include <vector>

#include "settings_store.h"

// Moves every selected entry one place down (direction +1) or up (-1); the entry that would leave
// the bottom goes to the top and the one that would leave the top to the end. The other entries
// keep their order in the places left, and the selection moves with the entries.
void MoveSelectedEntries(std::vector<std::string>& entries, std::vector<bool>& selected,
                         int direction);

// Where the editor opens: at its stored position unless the rectangle there would not lie fully
// on the screen (left or top below 0, right or bottom at or beyond the screen's size), then
// centred. The default position (-1, -1) therefore centres it.
WindowPos EditorPlacement(WindowPos stored, int width, int height, int screenWidth,
                          int screenHeight);
