/*
 * Replaces the texts of an open window, its controls and its menus with their translations,
 * reading each text and writing the result back in the same place. LocalizeWindow hands the menu
 * to LocalizeMenu, which calls itself for submenus.
 */
#include "maintenance/localize.h"

#include <optional>
#include <string>

namespace zeb {

void LocalizeWindow(const TextTable& texts, q455::DialogWindow& window) {
  window.SetWindowText(texts.Translate(window.GetWindowText()));
  for (const q455::DialogChild& child : window.Children()) {
    // A combo box without items counts as 0 and takes the plain text path below, like the other
    // controls.
    const int items = child.kind == q455::ControlKind::kComboBox ? window.ComboGetCount(child.id) : 0;
    if (items > 0) {
      // By position, so the selection stays where it was.
      const int selection = window.ComboGetCurSel(child.id);
      for (int i = 0; i < items; ++i) {
        const std::optional<std::string> item = window.ComboGetLBText(child.id, i);
        if (!item) continue;
        // Deleting and inserting at the same index keeps the count and the later positions valid
        // while the loop runs.
        window.ComboDeleteString(child.id, i);
        window.ComboInsertString(child.id, i, texts.Translate(*item));
      }
      window.ComboSetCurSel(child.id, selection);
    } else {
      window.SetChildText(child.index, texts.Translate(window.GetChildText(child.index)));
    }
  }
  if (q455::Menu* menu = window.GetMenu()) LocalizeMenu(texts, *menu);
}

void LocalizeMenu(const TextTable& texts, q455::Menu& menu) {
  if (texts.unavailable()) return;
  const int count = menu.GetMenuItemCount();
  for (int position = 0; position < count; ++position) {
    const std::string text = menu.GetMenuString(position);
    if (!text.empty()) menu.SetMenuString(position, texts.Translate(text));
    menu.DrawMenuBar();
    if (q455::Menu* sub = menu.GetSubMenu(position)) LocalizeMenu(texts, *sub);
  }
}

}  // namespace zeb
