/*
 * Builds the whole popup menu from the given state, with nothing kept between calls.
 * BuildZelkoMenu first collects the options, whose last item depends on the state, then lays out
 * the top level from small helpers that each return a finished entry. DesignSelect supplies the
 * design branch, walking the design list through the recursive DesignEntry.
 */
#include "zelko_menu.h"

#include "key_map.h"

namespace {

MenuEntry Item(int id, std::string text, bool checked = false, bool enabled = true) {
  MenuEntry entry;
  entry.id = id;
  entry.text = std::move(text);
  entry.checked = checked;
  entry.enabled = enabled;
  return entry;
}

MenuEntry Separator() {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::kSeparator;
  return entry;
}

MenuEntry Submenu(std::string text, std::vector<MenuEntry> entries, bool checked = false) {
  MenuEntry entry;
  entry.kind = MenuEntry::Kind::kSubmenu;
  entry.text = std::move(text);
  entry.entries = std::move(entries);
  entry.checked = checked;
  return entry;
}

// Recurses while an item has schemes, handing the same design index down: a submenu is ticked by
// that index, a leaf by its own id. A leaf dereferences state.designs, which DesignSelect has
// checked for null.
MenuEntry DesignEntry(const DesignMenuItem& item, const ZelkoMenuState& state, int design) {
  if (item.schemes.empty())
    return Item(
        item.id, item.text,
        DesignMenuItemChecked(item.id, state.currentDesign, state.currentScheme, *state.designs));
  std::vector<MenuEntry> schemes;
  for (const DesignMenuItem& scheme : item.schemes)
    schemes.push_back(DesignEntry(scheme, state, design));
  return Submenu(item.text, std::move(schemes),
                 DesignMenuPopupChecked(design, state.currentDesign));
}

MenuEntry DesignSelect(const ZelkoMenuState& state) {
  std::vector<MenuEntry> designs;
  // Without a design list the submenu still appears, only empty, so the entries after it keep
  // their positions.
  if (state.designs != nullptr) {
    std::vector<DesignMenuItem> items = QuickDesignMenu(*state.designs);
    // The loop index doubles as the design number compared with currentDesign, so the items must
    // come in design order.
    for (size_t d = 0; d < items.size(); ++d)
      designs.push_back(DesignEntry(items[d], state, static_cast<int>(d)));
  }
  return Submenu(kQuickDesignSelect, std::move(designs));
}

}  // namespace

MenuModel BuildZelkoMenu(const ZelkoMenuState& state) {
  std::vector<MenuEntry> options = {
      Item(MENU_SETUP, "&Setup...\t Alt+S"),
      Item(MENU_DEVICES, "&Devices...\t Alt+D"),
      Separator(),
      Item(MENU_REPEAT_MOD, "Repeat &mod\t Alt+M", state.repeatModule),
      Item(MENU_REPEAT_PLAYLIST, "Repeat &Playlist\t Alt+P", state.repeatPlaylist),
      Item(MENU_SHUFFLE, "S&huffle\t Alt+H", state.shuffle),
      Separator(),
      Item(MENU_TIME_ELAPSED, "Time &elapsed", state.timeType == 0),
      Item(MENU_TIME_REMAINING, "Time rem&aining", state.timeType == 1),
      Separator(),
  };
  if (!state.removeOnTop)
    options.push_back(Item(MENU_ON_TOP, "Always on t&op\t Alt+T", state.onTop));

  MenuModel menu;
  menu.name = "ZelkoMenu";
  // AddZoomMenu finds its submenu by the exact text "Options", so renaming it or adding an
  // ampersand would drop the zoom choice.
  menu.entries = {
      Item(MENU_ABOUT, "Zelko Player..."),
      Separator(),
      Submenu("Files",
              {Item(MENU_LOAD_MODULE, "&Load module\t L"),
               Item(MENU_LOAD_PLAYLIST, "Load &playlist\t P"),
               Item(MENU_SAVE_AS, "&Save as Zelko Module\t Alt+A", false, state.playerExists)}),
      Submenu("Options", std::move(options)),
      Submenu("Playback", {Item(MENU_STOP, "S&top\t Z"), Item(MENU_PLAY, "&Play\t X"),
                           Item(MENU_PAUSE, "P&ause\t C"), Item(MENU_PREVIOUS, "Pr&evious\t V"),
                           Item(MENU_NEXT, "&Next\t B")}),
      DesignSelect(state),  // position 5
      Item(MENU_PLAYLIST_EDITOR, "Play list &editor...\t Alt+E"),
      Separator(),
      Item(MENU_EXIT, "E&xit\t Alt+X"),
  };
  return menu;
}
