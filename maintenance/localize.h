// Running a dialog's or a menu's texts through the translation table when
// it opens.
#pragma once

#include "maintenance/text_table.h"
#include "platform/dialog.h"
#include "platform/menu.h"

namespace zeb {

// Translates the dialog's caption and every child's text, in template
// order; a combo box with items has each item translated in place instead.
// Then the dialog's menu, if it has one. Called last in a dialog's
// initialisation, once the controls hold their start values. Texts are
// taken whole, however long, and copied as they are (a percent sign means
// nothing).
void LocalizeWindow(const TextTable& texts, q455::DialogWindow& window);

// Translates every item of the menu and its submenus that has a text
// (separators stay), keeping each item's command or submenu, and redraws
// the menu bar. Does nothing when the table translates nothing.
void LocalizeMenu(const TextTable& texts, q455::Menu& menu);

}  // namespace zeb
