// The cartridge wizard through the headless dialog host, with a simulated
// printer: preselection, the radios' kinds and prompts, the Ok button's
// checks and counter clearing, Cancel, Escape, Enter and Help, and the
// caller's block.
#include "maintenance/cartridge_wizard.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_script.h"
#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

// Key of the simulated library in the fake loader; the wizard must ask for this same path to find
// it.
constexpr const char* kMonitorPath = "C:\\WINDOWS\\system32\\pelomon.dll";
using Block = std::array<uint8_t, kCartridgeResultSize>;

// The simulated printer: the kinds in the holders and what a change check
// reports.
struct Printer {
  // The kinds reported unless a test sets others; a run that changes nothing therefore ends with 3
  // and 1 in the block.
  uint8_t left = 3, right = 1;
  // Both 0 and 1 mean that the holder was not changed. The tests use 2 and 9 for a changed one.
  uint8_t leftFlag = 0, rightFlag = 0;
  std::vector<std::string> calls;
  // Left and right kind of each clearing call, with 0 for a holder that is left out.
  std::vector<std::pair<int, int>> cleared;
} g_printer;

int32_t Q455_STDCALL InstallCartStart(uintptr_t, uintptr_t) {
  g_printer.calls.push_back("InstallCartStart");
  return 1;
}
int32_t Q455_STDCALL InstallCartEnd(uintptr_t, uintptr_t) {
  g_printer.calls.push_back("InstallCartEnd");
  return 1;
}
int32_t Q455_STDCALL QueryCartridgeId(uintptr_t, uintptr_t, uint8_t* left, uint8_t* right) {
  g_printer.calls.push_back("QueryCartridgeId");
  *left = g_printer.left;
  *right = g_printer.right;
  return 1;
}
// Reports the flags through the same kind of pointer pair as QueryCartridgeId, but they are change
// flags and not kinds.
int32_t Q455_STDCALL CheckCartChange(uintptr_t, uintptr_t, uint8_t* left, uint8_t* right) {
  g_printer.calls.push_back("CheckCartChange");
  *left = g_printer.leftFlag;
  *right = g_printer.rightFlag;
  return 1;
}
// Records the two bytes at the time of the call, because they are passed by pointer and may change
// afterwards.
int32_t Q455_STDCALL SetDotCountClear(uintptr_t, uintptr_t, uint8_t* left, uint8_t* right) {
  g_printer.calls.push_back("SetDotCountClear");
  g_printer.cleared.emplace_back(*left, *right);
  return 1;
}

// Builds the expected block from four words, low byte first: 20 becomes 0x14, 0x00. The third word
// is 20 in all expectations of this file.
Block Words(int left, int right, int unused, int changed) {
  Block b{};
  const int words[4] = {left, right, unused, changed};
  for (int i = 0; i < 4; ++i) {
    b[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    b[2 * i + 1] = static_cast<uint8_t>(words[i] >> 8);
  }
  return b;
}

// What the printer sees before the dialog opens: the session starts and the kinds are read for the
// preselection.
const std::vector<std::string> kStartCalls = {"InstallCartStart", "QueryCartridgeId"};

class CartridgeWizardTest : public ::testing::Test {
 protected:
  // The simulated printer is global, so what one test recorded would otherwise reach the next.
  void SetUp() override { g_printer = {}; }

  int32_t Run(const std::string& script, TextTable texts = TextTable()) {
    q455::ParsedDialogScript parsed = q455::ParseDialogScript(script);
    EXPECT_FALSE(parsed.error) << q455::Describe(*parsed.error);
    fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>(parsed.script);
    auto& functions = fakes->loader.libraries[kMonitorPath];
    functions = {{"MonInstallCartStart", reinterpret_cast<void*>(&InstallCartStart)},
                 {"MonInstallCartEnd", reinterpret_cast<void*>(&InstallCartEnd)},
                 {"MonQueryCartridgeId", reinterpret_cast<void*>(&QueryCartridgeId)},
                 {"MonCheckCartChange", reinterpret_cast<void*>(&CheckCartChange)},
                 {"MonSetDotCountClear", reinterpret_cast<void*>(&SetDotCountClear)}};
    // `missing` and `noLibrary` are read here, so a test has to set them before it calls Run.
    for (const std::string& name : missing) functions.erase(name);
    // Comes last because it destroys the entry that `functions` refers to.
    if (noLibrary) fakes->loader.libraries.clear();
    table = std::move(texts);
    // A fill other than 20 lets the tests tell a block never written from one whose words were set
    // to their start value.
    block.fill(0xEE);
    return DoInstallCartridge({fakes->platform, table}, {1, 2}, block.data());
  }

  std::vector<q455::HeadlessMessage> Messages() { return fakes->dialogs.messages(); }
  const q455::HeadlessDialogRun& OnlyRun() {
    EXPECT_EQ(fakes->dialogs.runs().size(), 1u);
    return fakes->dialogs.runs().at(0);
  }
  // Puts the calls made while the dialog is open between the fixed opening and ending. The kinds
  // are read once more after the dialog, and the session is then closed, also after a cancel.
  std::vector<std::string> Calls(std::vector<std::string> middle) {
    std::vector<std::string> all = kStartCalls;
    all.insert(all.end(), middle.begin(), middle.end());
    all.push_back("QueryCartridgeId");
    all.push_back("InstallCartEnd");
    return all;
  }

  std::unique_ptr<q455::fakes::FakeMaintenancePlatform> fakes;
  TextTable table;
  Block block{};
  std::vector<std::string> missing;
  bool noLibrary = false;
};

TEST_F(CartridgeWizardTest, OkWithoutTouchingPassesTheCheckAndNothingChanged) {
  // The two kinds are 5 and 2, the numbers expected in the block.
  g_printer.left = kCartridgeColorHigh;
  g_printer.right = kCartridgePhoto;
  EXPECT_EQ(Run("click 1098\n"), 1);
  EXPECT_EQ(block, Words(5, 2, 20, 0));
  // The Ok button first reads the kinds again to compare them with the selection and only then
  // asks for changes. With both flags 0 no counter is cleared.
  EXPECT_EQ(g_printer.calls, Calls({"QueryCartridgeId", "CheckCartChange"}));
  EXPECT_TRUE(Messages().empty());
  const q455::HeadlessDialogRun& run = OnlyRun();
  EXPECT_EQ(run.resourceId, kCartridgeDialogId);
  EXPECT_EQ(run.Control(kLeftOld)->checked, q455::dialog::kBstChecked) << "preselected: a kind is in the holder";
  EXPECT_EQ(run.Control(kRightOld)->checked, q455::dialog::kBstChecked);
}

TEST_F(CartridgeWizardTest, UnknownKindsLeaveTheGroupsWithoutASelection) {
  // No radio stands for 0 on the left or 7 on the right.
  g_printer.left = 0;
  g_printer.right = 7;
  // Ok is still accepted: with no radio clicked, the chosen kinds equal what the printer reports.
  EXPECT_EQ(Run("click 1098\n"), 1);
  for (int id : {kLeftOld, kLeftColor, kLeftColorHigh, kRightOld, kRightBlack, kRightBlackHigh, kRightPhoto}) {
    EXPECT_EQ(OnlyRun().Control(id)->checked, q455::dialog::kBstUnchecked) << id;
  }
  EXPECT_EQ(block, Words(0, 7, 20, 0)) << "the chosen kinds start as the reported ones";
}

TEST_F(CartridgeWizardTest, ARadioThatDoesNotMatchThePrinterIsAWrongSelectionAndTheDialogStaysOpen) {
  g_printer.left = kCartridgeColorHigh;
  // The printer reports 5 on the left. Radio 1134 chooses something else and is refused; 1148
  // chooses 5, so the second click on Ok closes the dialog and proves that it had stayed open.
  EXPECT_EQ(Run("click 1134\nclick 1098\nexpect-message \"your selection is wrong!\\nPlease push help button!\"\n"
                "click 1148\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], (q455::HeadlessMessage{kWrongSelection, "Error", q455::message_box::kOk}));
  EXPECT_EQ(OnlyRun().result, q455::dialog::kIdOk);
  EXPECT_EQ(block, Words(5, 1, 20, 0));
}

TEST_F(CartridgeWizardTest, ChangedHoldersHaveTheirCountersClearedAndAnAlignmentIsAdvised) {
  // One combination of flags and clicks, with the kinds, the clearing call and the changed word
  // expected from it.
  struct Case {
    const char* name;
    uint8_t leftFlag, rightFlag;
    const char* script;
    uint8_t leftAfter, rightAfter;  // what the printer reports once the new ones are in
    uint16_t changed;
    std::vector<std::pair<int, int>> cleared;
  };
  // The clicked radios have to match the reported kinds, or the run would stop at the
  // wrong-selection message. For the right holder alone, 1149 chooses 4 and the clearing call is
  // (0, 4), leaving the left counter as it is.
  const Case cases[] = {
      {"flags of 1 mean no change", 1, 1, "click 1098\n", 3, 1, 0, {}},
      {"only the right holder", 0, 2, "click 1149\nclick 1098\n", 3, 4, 1, {{0, 4}}},
      {"only the left holder", 2, 1, "click 1148\nclick 1098\n", 5, 1, 1, {{5, 0}}},
      {"both holders", 9, 2, "click 1135\nclick 1139\nclick 1098\n", 3, 2, 1, {{3, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Drops the calls and clearings of the case before, as SetUp does not run between cases.
    g_printer = {};
    // The cartridges the user puts in are what the printer reports from the start.
    g_printer.left = c.leftAfter;
    g_printer.right = c.rightAfter;
    g_printer.leftFlag = c.leftFlag;
    g_printer.rightFlag = c.rightFlag;
    EXPECT_EQ(Run(c.script), 1);
    EXPECT_EQ(g_printer.cleared, c.cleared);
    EXPECT_EQ(block, Words(c.leftAfter, c.rightAfter, 20, c.changed));
    if (c.changed == 1) {
      // A change adds two calls: the kinds are read again, and then the counters are cleared.
      EXPECT_EQ(g_printer.calls,
                Calls({"QueryCartridgeId", "CheckCartChange", "QueryCartridgeId", "SetDotCountClear"}));
      ASSERT_EQ(Messages().size(), 1u);
      EXPECT_EQ(Messages()[0].text, kAlignAdvice);
      // The advice carries the caption "Error" although the run succeeded.
      EXPECT_EQ(Messages()[0].caption, "Error");
    } else {
      EXPECT_TRUE(Messages().empty());
    }
  }
}

TEST_F(CartridgeWizardTest, CancelEscapeAndEnterCloseWithTheirOutcome) {
  struct Case {
    const char* script;
    uint16_t changed;
    int result;
  };
  // Cancel and Escape give 0. Enter gives 100, the changed word of a dialog confirmed without a
  // finished change check.
  const Case cases[] = {
      {"click 1099\n", 0, q455::dialog::kIdCancel},
      {"escape\n", 0, q455::dialog::kIdCancel},
      {"click 1135\nenter\n", 100, q455::dialog::kIdOk},  // Enter skips the Ok button's checks
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    g_printer = {};
    EXPECT_EQ(Run(c.script), 1);
    EXPECT_EQ(OnlyRun().result, c.result);
    // An empty middle: none of the three ways out reads the kinds or asks for changes while the
    // dialog is open.
    EXPECT_EQ(g_printer.calls, Calls({}));
    EXPECT_EQ(block, Words(3, 1, 20, c.changed));
  }
}

TEST_F(CartridgeWizardTest, RadiosSetTheirPromptAndHelpOpensTheWizardsTopic) {
  // The doubled backslash leaves a backslash and an n in the script text. A real line break would
  // end the command, as a script holds one command per line.
  const std::string check =
      "Please ensure you have stripped the wrapper and fixed the cartridge well.\\nConfirm your "
      "settings, then click OK button.";
  const std::string change =
      "Open the front panel and change the cartridge.\\nPlease check the following settings, then click OK button.";
  // The first expectation comes before any click, so it checks the prompt set by the preselection.
  // 1139 then switches to the other prompt and 1136 switches back.
  EXPECT_EQ(Run("expect-text 1145 \"" + change + "\"\nclick 1139\nexpect-text 1145 \"" + check +
                "\"\nclick 1136\nexpect-text 1145 \"" + change + "\"\nclick 1140\nescape\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  EXPECT_EQ(fakes->help.calls,
            (std::vector<q455::fakes::HelpCall>{{"C:\\WINDOWS\\system32\\Q455\\PELOhelp.chm", 15, 19}}));
}

TEST_F(CartridgeWizardTest, ThePromptAndTheMessagesAreTranslated) {
  // The keys hold the line break as a backslash and an n, and have to match the whole prompt or
  // message for the translation to be found.
  const TextTable texts = TextTable::FromFileText(
      "\"Open the front panel and change the cartridge.\\nPlease check the following settings, then click OK "
      "button.\"=\"Klappe oeffnen.\\nEinstellungen pruefen.\"\n"
      "\"your selection is wrong!\\nPlease push help button!\"=\"Falsche Auswahl!\"\n"
      "\"Error\"=\"Fehler\"\n\"Install Cartridge\"=\"Patrone einsetzen\"\n");
  g_printer.left = kCartridgeColorHigh;
  // The prompt is checked before a radio is clicked: the text shown on opening has to be
  // translated too. The refused 1134 then brings up the message box.
  EXPECT_EQ(
      Run("expect-text 1145 \"Klappe oeffnen.\\nEinstellungen pruefen.\"\nclick 1134\nclick 1098\nescape\n", texts), 1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  EXPECT_EQ(OnlyRun().caption, "Patrone einsetzen");
  ASSERT_EQ(Messages().size(), 1u);
  EXPECT_EQ(Messages()[0], (q455::HeadlessMessage{"Falsche Auswahl!", "Fehler", q455::message_box::kOk}));
}

TEST_F(CartridgeWizardTest, AMonitorLibraryThatCannotBeUsed) {
  struct Case {
    bool noLibrary;
    std::vector<std::string> missing;
    int32_t result;
    const char* message;
    const char* caption;
    bool dialogShown;
    // A value of -2 expects all four words to be 20, which happens when the library loads but a
    // function needed at the start is missing.
    int changed;  // -1: the block keeps its start
  };
  // The flags are 0 in these runs, so no counter needs clearing, and yet a missing
  // MonSetDotCountClear is reported: Ok looks for it whether or not a holder changed.
  const Case cases[] = {
      {true, {}, 0, "error to load pelomon.dll", "ZebAdv32", false, -1},
      {false, {"MonInstallCartStart"}, 0, "get function failed", "ZebAdv32", false, -2},
      {false, {"MonInstallCartEnd"}, 0, "get function failed", "ZebAdv32", false, -2},
      {false, {"MonQueryCartridgeId"}, 0, "get function failed", "ZebAdv32", false, -2},
      // Found when the Ok button needs them: the dialog closes as confirmed.
      {false, {"MonSetDotCountClear"}, 1, "get function failed", "Error", true, 100},
      {false, {"MonCheckCartChange"}, 1, "get function failed", "Error", true, 100},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.missing.empty() ? "no library" : c.missing[0]);
    g_printer = {};
    noLibrary = c.noLibrary;
    missing = c.missing;
    // The result is 0 when the dialog could not open and 1 once it was shown, even if Ok then
    // failed. The changed word of 100 sets that failure apart from a finished check.
    EXPECT_EQ(Run("click 1098\n"), c.result);
    ASSERT_EQ(Messages().size(), 1u);
    EXPECT_EQ(Messages()[0].text, c.message);
    EXPECT_EQ(Messages()[0].caption, c.caption);
    EXPECT_EQ(fakes->dialogs.runs().size(), c.dialogShown ? 1u : 0u);
    if (c.changed == -1) {
      Block start;
      start.fill(0xEE);
      EXPECT_EQ(block, start);
    } else if (c.changed == -2) {
      EXPECT_EQ(block, Words(20, 20, 20, 20)) << "the four words are set once the library is loaded";
    } else {
      // The kinds are still filled in after the failed Ok, from the printer's 3 and 1.
      EXPECT_EQ(block, Words(3, 1, 20, c.changed));
    }
  }
}

TEST_F(CartridgeWizardTest, ANullBlockIsRefusedBeforeThePrinterIsTouched) {
  fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>();
  // The null block is refused ahead of loading the library, as the empty request list shows.
  EXPECT_EQ(DoInstallCartridge({fakes->platform, table}, {}, nullptr), 0);
  EXPECT_TRUE(fakes->loader.requested.empty());
}

}  // namespace
}  // namespace zeb
