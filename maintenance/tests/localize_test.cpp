// Translating an open dialog's texts and a menu's items.
#include "maintenance/localize.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/headless_dialog_host.h"

namespace zeb {
namespace {

using q455::ControlKind;

// The table is built once, on the first call, and lives until the program ends, so controllers can
// hold a reference to it. In these literals a doubled backslash puts the two characters backslash
// and n into the file text, not a line break.
const TextTable& Table() {
  static const TextTable table = TextTable::FromFileText(
      "[Texts]\n"
      "\"Settings\" = \"Einstellungen\"\n"
      "\"Letter\"=\"Brief\"\n"
      "\"Paper\"=\"Papier\"\n"
      "\"Two\\nlines\"=\"Zwei\\nZeilen\"\n"
      "\"Rate\"=\"100% Satz\"\n"
      "\"File\"=\"Datei\"\n"
      "\"Open\"=\"Oeffnen\"\n");
  return table;
}

// Control 11 holds a real line break while control 14 holds a backslash followed by n, so both
// spellings are covered. The group box has no id and can be reached only by walking the children.
// The long text goes to control 13.
q455::DialogDescription Dialog(const std::string& longText) {
  q455::DialogDescription d;
  d.resourceId = 900;
  d.caption = "Settings";
  d.cx = 200;
  d.cy = 100;
  d.controls = {
      {ControlKind::kGroupBox, q455::dialog::kNoId, "Paper", 0, 0, 0, 100, 50},
      {ControlKind::kComboBox, 10, "", 0, 5, 10, 80, 60},
      {ControlKind::kStatic, 11, "Two\nlines", 0, 5, 30, 80, 20},
      {ControlKind::kStatic, 12, "Rate", 0, 5, 50, 80, 10},
      {ControlKind::kStatic, 13, longText, 0, 5, 60, 80, 10},
      {ControlKind::kStatic, 14, "not\\nin the table", 0, 5, 70, 80, 10},
      {ControlKind::kEdit, 15, "", 0, 5, 80, 80, 10},
  };
  return d;
}

// Keeps only a reference to the table, which must therefore outlive the modal run.
class Localizing final : public q455::DialogController {
 public:
  explicit Localizing(const TextTable& texts) : texts_(texts) {}
  // The combo box and the edit are filled before LocalizeWindow is called, because it translates
  // the texts present at that moment; strings added later would stay as they are. The selected
  // item is "Letter", the one that gets replaced, so a lost selection would show.
  bool OnInitDialog(q455::DialogWindow& window) override {
    window.ComboAddString(10, "A4");
    window.ComboAddString(10, "Letter");
    window.ComboSetCurSel(10, 1);
    window.SetDlgItemText(15, "Letter");
    LocalizeWindow(texts_, window);
    return true;
  }

 private:
  const TextTable& texts_;
};

// The host is local, so the run is returned as a copy and can be examined after the dialog and its
// controller are gone.
q455::HeadlessDialogRun RunLocalized(const TextTable& texts, const std::string& longText) {
  std::ostringstream errors;
  q455::HeadlessDialogHost host({}, errors);
  Localizing controller(texts);
  host.DoModal(Dialog(longText), controller);
  return host.runs().at(0);
}

TEST(LocalizeWindow, CaptionChildrenAndComboItemsAreTranslatedInPlace) {
  const q455::HeadlessDialogRun run = RunLocalized(Table(), "short");
  EXPECT_EQ(run.caption, "Einstellungen");
  EXPECT_EQ(run.controls[0].text, "Papier") << "a control without an id is reached too";
  // "A4" has no entry and stays, and "Brief" takes the place of "Letter" at index 1, so the order
  // of the items holds.
  EXPECT_EQ(run.Control(10)->items, (std::vector<std::string>{"A4", "Brief"}));
  EXPECT_EQ(run.Control(10)->selection, 1);
  EXPECT_EQ(run.Control(11)->text, "Zwei\nZeilen") << "a line break matches backslash n in the file";
  EXPECT_EQ(run.Control(12)->text, "100% Satz") << "a percent sign is copied as it is";
  // This text has no translation, yet its backslash n still becomes a line break: the conversion
  // does not depend on a match.
  EXPECT_EQ(run.Control(14)->text, "not\nin the table");
  EXPECT_EQ(run.Control(15)->text, "Brief") << "an edit's text is a window text like any other";
}

// An empty table skips the translation but not the line break conversion, so the two steps must
// stay independent of each other.
TEST(LocalizeWindow, WithoutATableTextsStayButBackslashNStillBreaksTheLine) {
  const q455::HeadlessDialogRun run = RunLocalized(TextTable(), "short");
  EXPECT_EQ(run.caption, "Settings");
  EXPECT_EQ(run.Control(10)->items, (std::vector<std::string>{"A4", "Letter"}));
  EXPECT_EQ(run.Control(14)->text, "not\nin the table");
}

// 400 characters would expose a copy through a shorter fixed buffer.
TEST(LocalizeWindow, ALongTextIsKeptWhole) {
  const std::string longText(400, 'x');
  EXPECT_EQ(RunLocalized(Table(), longText).Control(13)->text, longText);
}

// A menu held in memory.
class MemoryMenu final : public q455::Menu {
 public:
  // The item owns its submenu; a null pointer marks a plain item or a separator.
  struct Item {
    std::string text;
    std::unique_ptr<MemoryMenu> sub;
  };
  std::vector<Item> items;
  // Counts DrawMenuBar calls, which leave no other trace in memory.
  int redraws = 0;

  int GetMenuItemCount() const override { return static_cast<int>(items.size()); }
  // Uses at(), so a position outside the menu throws instead of reading past the items.
  std::string GetMenuString(int position) const override { return items.at(position).text; }
  void SetMenuString(int position, std::string_view text) override { items.at(position).text = text; }
  // Hands out a pointer that the item still owns, null when there is no submenu. The caller must
  // check for null before going down a level.
  q455::Menu* GetSubMenu(int position) override { return items.at(position).sub.get(); }
  void DrawMenuBar() override { ++redraws; }
};

std::unique_ptr<MemoryMenu> FileMenu() {
  auto sub = std::make_unique<MemoryMenu>();
  sub->items.push_back({"Open", nullptr});
  sub->items.push_back({"", nullptr});  // separator
  sub->items.push_back({"Unknown", nullptr});
  auto bar = std::make_unique<MemoryMenu>();
  // The bar takes over the submenu here, so tests reach it afterwards through items[0].sub.
  bar->items.push_back({"File", std::move(sub)});
  bar->items.push_back({"Settings", nullptr});
  return bar;
}

TEST(LocalizeMenu, ItemsAndSubmenusAreTranslatedAndSeparatorsStay) {
  auto bar = FileMenu();
  LocalizeMenu(Table(), *bar);
  EXPECT_EQ(bar->items[0].text, "Datei");
  EXPECT_EQ(bar->items[1].text, "Einstellungen");
  const MemoryMenu& sub = *bar->items[0].sub;
  EXPECT_EQ(sub.items[0].text, "Oeffnen");
  EXPECT_EQ(sub.items[1].text, "");
  EXPECT_EQ(sub.items[2].text, "Unknown");
  // The redraw is asked of the bar itself. How many times is left open, only that it happens after
  // the texts have changed.
  EXPECT_GT(bar->redraws, 0);
}

TEST(LocalizeMenu, DoesNothingWithoutATable) {
  auto bar = FileMenu();
  LocalizeMenu(TextTable(), *bar);
  EXPECT_EQ(bar->items[0].text, "File");
  // Without a table the menu is left before any redraw, unlike a window, whose texts are still
  // gone through for line breaks.
  EXPECT_EQ(bar->redraws, 0);
}

}  // namespace
}  // namespace zeb
