// The popup menu as data: its structure, the design list at position 5 and the check marks.
#include "zelko_menu.h"

#include <gtest/gtest.h>

#include "key_map.h"

namespace {

// Builds the popup menu from hand-made states and checks the returned tree as plain data, without
// a window or a shell. FindItem() searches the tree depth first and returns a pointer into it, or
// null, so the menu must outlive the result. Items are found by id where their place does not
// matter, and by index where the order is part of the check. One test fills the state with designs
// and check marks, the other leaves the designs out.
const MenuEntry* FindItem(const std::vector<MenuEntry>& entries, int id) {
  for (const MenuEntry& entry : entries) {
    if (entry.kind == MenuEntry::Kind::kItem && entry.id == id) return &entry;
    if (entry.kind == MenuEntry::Kind::kSubmenu)
      if (const MenuEntry* found = FindItem(entry.entries, id)) return found;
  }
  return nullptr;
}

// One design has a single scheme and the other has two, because the menu shows the first as a
// plain item and the second as a submenu. Each schemeCount must agree with its list of names.
DesignList TwoDesigns() {
  DesignList list;
  DESIGNENTRY one;
  one.name = "Alpha";
  one.schemeCount = 1;
  one.schemeNames = {"Only"};
  DESIGNENTRY two;
  two.name = "Beta";
  two.schemeCount = 2;
  two.schemeNames = {"Big", "Small"};
  list.designs = {one, two};
  list.found = true;
  return list;
}

}  // namespace

TEST(ZelkoMenuTest, ItemsChecksAndTheDesignList) {
  DesignList designs = TwoDesigns();
  ZelkoMenuState state;
  state.onTop = true;
  state.timeType = 1;
  state.repeatModule = true;
  // The state keeps only a pointer, so the list must live until the menu is built.
  state.designs = &designs;
  state.currentDesign = 1;
  state.currentScheme = 1;
  MenuModel menu = BuildZelkoMenu(state);
  EXPECT_EQ(menu.name, "ZelkoMenu");
  ASSERT_EQ(menu.entries.size(), 9u);
  EXPECT_EQ(menu.entries[0].id, MENU_ABOUT);
  EXPECT_EQ(menu.entries[0].text, "Zelko Player...");
  EXPECT_EQ(menu.entries[1].kind, MenuEntry::Kind::kSeparator);
  EXPECT_EQ(menu.entries[2].text, "Files");
  EXPECT_EQ(menu.entries[3].text, "Options");
  EXPECT_EQ(menu.entries[4].text, "Playback");
  EXPECT_EQ(menu.entries[5].text, "Quick design select");
  EXPECT_EQ(menu.entries[6].id, MENU_PLAYLIST_EDITOR);
  EXPECT_EQ(menu.entries[8].text, "E&xit\t Alt+X");

  EXPECT_TRUE(FindItem(menu.entries, MENU_ON_TOP)->checked);
  // The two time items exclude each other: timeType 1 checks the remaining time and clears the
  // elapsed time.
  EXPECT_FALSE(FindItem(menu.entries, MENU_TIME_ELAPSED)->checked);
  EXPECT_TRUE(FindItem(menu.entries, MENU_TIME_REMAINING)->checked);
  EXPECT_TRUE(FindItem(menu.entries, MENU_REPEAT_MOD)->checked);
  EXPECT_FALSE(FindItem(menu.entries, MENU_REPEAT_PLAYLIST)->checked);
  EXPECT_FALSE(FindItem(menu.entries, MENU_SAVE_AS)->enabled);  // no player

  const MenuEntry& quick = menu.entries[5];
  ASSERT_EQ(quick.entries.size(), 2u);
  EXPECT_EQ(quick.entries[0].id, 2000);
  EXPECT_FALSE(quick.entries[0].checked);
  ASSERT_EQ(quick.entries[1].kind, MenuEntry::Kind::kSubmenu);
  EXPECT_TRUE(quick.entries[1].checked);  // the current design's popup
  ASSERT_EQ(quick.entries[1].entries.size(), 2u);
  // Each design takes 32 ids from 2000 on, so design 1, scheme 1 is 2033.
  EXPECT_EQ(quick.entries[1].entries[1].id, 2000 + 32 + 1);
  EXPECT_TRUE(quick.entries[1].entries[1].checked);
  EXPECT_FALSE(quick.entries[1].entries[0].checked);
}

TEST(ZelkoMenuTest, ADesignForcingOnTopHasNoItemForIt) {
  ZelkoMenuState state;
  state.removeOnTop = true;
  state.playerExists = true;
  MenuModel menu = BuildZelkoMenu(state);
  EXPECT_EQ(FindItem(menu.entries, MENU_ON_TOP), nullptr);
  EXPECT_TRUE(FindItem(menu.entries, MENU_SAVE_AS)->enabled);
  // Without a design list the submenu keeps its place at position 5 but is empty, so the later
  // positions do not shift.
  EXPECT_TRUE(menu.entries[5].entries.empty());
}
