// Port: a window's menu (GetMenuItemCount, GetMenuStringA by position,
// ModifyMenuA keeping the item's command or submenu, GetSubMenu,
// DrawMenuBar). Items are named by their position.
#pragma once

#include <string>
#include <string_view>

namespace q455 {

class Menu {
 public:
  virtual ~Menu() = default;
  virtual int GetMenuItemCount() const = 0;
  // The item's text; empty for a separator or a bad position.
  virtual std::string GetMenuString(int position) const = 0;
  // Replaces the item's text; its command or submenu stays.
  virtual void SetMenuString(int position, std::string_view text) = 0;
  // The item's submenu, or null.
  virtual Menu* GetSubMenu(int position) = 0;
  // Redraws the menu bar of the window the menu belongs to.
  virtual void DrawMenuBar() = 0;
};

}  // namespace q455
