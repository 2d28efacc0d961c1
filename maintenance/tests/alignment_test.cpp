// Cartridge alignment through the headless dialog host: what reaches the
// printer, what the caller's block holds afterwards, and the dialogs'
// rules for OK, Enter, Cancel and Escape.
#include "maintenance/alignment.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "maintenance/alignment_dialog.h"
#include "platform/dialog_script.h"
#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

// The fake loader's table is keyed by this full path, so the functions are found only if the code
// under test asks for the same one.
constexpr const char* kMonitorPath = "C:\\WINDOWS\\system32\\pelomon.dll";
// The results are 16-bit words of small numbers with a zero high byte, so 0xEE cannot be mistaken
// for a written byte.
constexpr uint8_t kUntouched = 0xEE;
using Block = std::array<uint8_t, kAlignResultSize>;

// The simulated printer of these tests.
struct Printer {
  // In the printer's order. The caller's block holds the third and fourth value the other way
  // round.
  std::array<uint8_t, 5> values{};
  // What DoAlignment returns; 0 stands for a page that was not printed.
  int32_t printResult = 1;
  std::vector<std::string> calls;
  // One entry for each SetAlignment call, so an empty list proves that nothing was sent.
  std::vector<std::array<uint8_t, 5>> stored;
} g_printer;

int32_t Q455_STDCALL DoAlignment(uintptr_t, uintptr_t) {
  g_printer.calls.push_back("DoAlignment");
  return g_printer.printResult;
}
int32_t Q455_STDCALL QueryAlignment(uintptr_t, uintptr_t, uint8_t* five) {
  g_printer.calls.push_back("QueryAlignment");
  for (int i = 0; i < 5; ++i) five[i] = g_printer.values[i];
  return 1;
}
// Copies the five bytes during the call, since the caller's buffer need not live longer than that.
int32_t Q455_STDCALL SetAlignment(uintptr_t, uintptr_t, const uint8_t* five) {
  g_printer.calls.push_back("SetAlignment");
  std::array<uint8_t, 5> v{};
  for (int i = 0; i < 5; ++i) v[i] = five[i];
  g_printer.stored.push_back(v);
  return 1;
}

// A script that does not parse fails the test with the parser's description; the error is
// dereferenced only in that case, as the message is built on failure alone.
q455::DialogScript Script(const std::string& text) {
  q455::ParsedDialogScript parsed = q455::ParseDialogScript(text);
  EXPECT_FALSE(parsed.error) << q455::Describe(*parsed.error);
  return parsed.script;
}

class AlignmentTest : public ::testing::Test {
 protected:
  // g_printer outlives each fixture, so calls and values of the previous test would otherwise
  // still be in it.
  void SetUp() override { g_printer = {}; }

  // Runs DoAlign (or DoAlign6) with the printer's values and the script as
  // the user; the block starts filled with kUntouched.
  int32_t Run(bool allFive, std::array<uint8_t, 5> printerValues, const std::string& script,
              TextTable texts = TextTable()) {
    g_printer.values = printerValues;
    // A new platform for each run: recorded dialogs, messages and library calls belong to the
    // latest Run only.
    fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>(Script(script));
    fakes->loader.libraries[kMonitorPath] = {{"MonDoAlignment", reinterpret_cast<void*>(&DoAlignment)},
                                             {"MonQueryAlignment", reinterpret_cast<void*>(&QueryAlignment)},
                                             {"MonSetAlignment", reinterpret_cast<void*>(&SetAlignment)}};
    // Erasing a name that is not in the table does nothing, so an empty string in missingFunctions
    // is harmless.
    for (const std::string& missing : missingFunctions) fakes->loader.libraries[kMonitorPath].erase(missing);
    if (noLibrary) fakes->loader.libraries.clear();
    table = std::move(texts);
    block.fill(kUntouched);
    MaintenanceContext context{fakes->platform, table};
    return allFive ? DoAlign(context, {5, 6}, block.data()) : DoAlign6(context, {5, 6}, block.data());
  }

  // Expects exactly one dialog. With none, at(0) throws instead of reading past the end.
  const q455::HeadlessDialogRun& OnlyRun() {
    EXPECT_EQ(fakes->dialogs.runs().size(), 1u);
    return fakes->dialogs.runs().at(0);
  }
  std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const q455::HeadlessMessage& m : fakes->dialogs.messages()) texts.push_back(m.text);
    return texts;
  }

  std::unique_ptr<q455::fakes::FakeMaintenancePlatform> fakes;
  TextTable table;
  Block block{};
  // This and noLibrary must be set before Run, which reads them while it builds the fake library.
  // They keep their value for further runs in the same test.
  std::vector<std::string> missingFunctions;
  bool noLibrary = false;
};

// Builds an expected block from its start; bytes not listed stay 0. The list must not be longer
// than the block.
Block Bytes(std::initializer_list<int> bytes) {
  Block b{};
  size_t i = 0;
  for (int v : bytes) b[i++] = static_cast<uint8_t>(v);
  return b;
}

TEST_F(AlignmentTest, TypedValuesLandInTheBlockWithDBeforeCAndGoToThePrinterInItsOrder) {
  EXPECT_EQ(Run(true, {0, 0, 0, 0, 0},
                "type 1089 \"1\"\ntype 1090 \"2\"\ntype 1091 \"3\"\ntype 1092 \"4\"\ntype 1146 \"5\"\nclick 1098\n"),
            1);
  // Little-endian words: 1, 2, then 4 before 3, then 5, and last the flag 1. The printer gets the
  // same numbers as 1, 2, 3, 4, 5.
  EXPECT_EQ(block, Bytes({1, 0, 2, 0, 4, 0, 3, 0, 5, 0, 1, 0}));
  ASSERT_EQ(g_printer.stored.size(), 1u);
  EXPECT_EQ(g_printer.stored[0], (std::array<uint8_t, 5>{1, 2, 3, 4, 5}));
  EXPECT_EQ(g_printer.calls, (std::vector<std::string>{"DoAlignment", "QueryAlignment", "SetAlignment"}));
  EXPECT_EQ(OnlyRun().resourceId, kFiveValueDialogId);
  EXPECT_TRUE(MessageTexts().empty());
}

TEST_F(AlignmentTest, PrinterValuesAboveTheirMaximumAreShownAndWrittenBackLimited) {
  // The second value has a maximum of 15, the others 30: 40, 20 and 31 become 30, 15 and 30, while
  // 7 and 9 pass as they are.
  EXPECT_EQ(Run(true, {40, 20, 7, 9, 31}, "click 1098\n"), 1);
  const q455::HeadlessDialogRun& run = OnlyRun();
  EXPECT_EQ(run.Control(1089)->text, "30");
  EXPECT_EQ(run.Control(1090)->text, "15");
  EXPECT_EQ(run.Control(1146)->text, "30");
  // The spin has to start from the limited value too, or its next step would begin at 20.
  EXPECT_EQ(run.Control(1094)->position, 15);
  EXPECT_EQ(block, Bytes({30, 0, 15, 0, 9, 0, 7, 0, 30, 0, 1, 0}));
  ASSERT_EQ(g_printer.stored.size(), 1u);
  EXPECT_EQ(g_printer.stored[0], (std::array<uint8_t, 5>{30, 15, 7, 9, 30}));
}

TEST_F(AlignmentTest, WithoutAScriptTheOkButtonConfirmsTheValuesShown) {
  EXPECT_EQ(Run(true, {1, 2, 3, 4, 5}, ""), 1);
  EXPECT_EQ(OnlyRun().result, q455::dialog::kIdOk);
  EXPECT_EQ(block, Bytes({1, 0, 2, 0, 4, 0, 3, 0, 5, 0, 1, 0}));
}

TEST_F(AlignmentTest, AnUnprintedAlignmentPageEndsTheFiveValueRunWithoutADialog) {
  // Run replaces only the printer's values, so this setting survives into the call.
  g_printer.printResult = 0;
  // The return value is 1 even though no page came out; the caller can tell only from the block,
  // whose flag word is left alone.
  EXPECT_EQ(Run(true, {1, 2, 3, 4, 5}, "click 1098\n"), 1);
  EXPECT_TRUE(fakes->dialogs.runs().empty());
  EXPECT_EQ(block, Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
  EXPECT_EQ(g_printer.calls, std::vector<std::string>{"DoAlignment"});
  // The early way out has to release the library as well.
  EXPECT_EQ(fakes->loader.freed, 1);
}

TEST_F(AlignmentTest, TwoValueRunWritesABAndTheFlagOnlyAndSendsTheRestAsRead) {
  g_printer.printResult = 0;  // not looked at
  // The first value sits in edit 1154 here, not 1089. The three values without a field are still
  // limited before they are sent: 40 and 31 go out as 30, and 9 stays.
  EXPECT_EQ(Run(false, {12, 20, 40, 9, 31}, "type 1154 \"5\"\ntype 1090 \"6\"\nclick 1098\n"), 1);
  EXPECT_EQ(OnlyRun().resourceId, kTwoValueDialogId);
  // The six bytes between the second word and the flag keep their 0xEE: this entry point must not
  // write the three values it does not show.
  EXPECT_EQ(block, Bytes({5, 0, 6, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 0}));
  ASSERT_EQ(g_printer.stored.size(), 1u);
  EXPECT_EQ(g_printer.stored[0], (std::array<uint8_t, 5>{5, 6, 30, 9, 30}));
}

TEST_F(AlignmentTest, EnterLimitsTheValuesAfterTheRangeMessageAndKeepsTheDialogOpen) {
  // Both typed numbers are too large. Enter reports the first one only, yet limits both, 31 to 30
  // and 16 to 15, and the later click confirms them.
  EXPECT_EQ(Run(true, {3, 4, 5, 6, 7},
                "type 1089 \"31\"\ntype 1090 \"16\"\nenter\n"
                "expect-message \"Please enter a number from 0 to 30.\"\n"
                "expect-text 1089 \"30\"\nexpect-text 1090 \"15\"\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter a number from 0 to 30."})
      << "one message for the first bad field";
  EXPECT_EQ(OnlyRun().Control(1093)->position, 30);
  EXPECT_EQ(block, Bytes({30, 0, 15, 0, 6, 0, 5, 0, 7, 0, 1, 0}));
}

TEST_F(AlignmentTest, EnterPutsAFieldWithoutANumberBackAndKeepsWhatWasTypedElsewhere) {
  // The field without a number returns to 3, the value it had before typing, while the valid 9
  // next to it is kept. The escape is needed because Enter leaves the dialog open.
  EXPECT_EQ(Run(true, {3, 4, 5, 6, 7},
                "type 1089 \"x\"\ntype 1090 \"9\"\nenter\nexpect-text 1089 \"3\"\nexpect-text 1090 \"9\"\nescape\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  EXPECT_EQ(MessageTexts(), std::vector<std::string>{"Please enter a number from 0 to 30."});
}

// One refused entry: the edit typed into, which must also end up with the focus, and the message
// expected for it.
struct BadEntry {
  int edit;
  const char* text;
  const char* message;
};

TEST_F(AlignmentTest, OkWithABadNumberShowsTheRangeMessageFocusesTheFieldAndStaysOpen) {
  // Covers one past each maximum, an empty field, and a number of eleven digits, which does not
  // fit in 32 bits and must be refused rather than wrap into the range.
  const BadEntry cases[] = {
      {1089, "31", "Please enter a number from 0 to 30."},
      {1090, "16", "Please enter a number from 0 to 15."},
      {1091, "", "Please enter a number from 0 to 30."},
      {1092, "-4x0", "Please enter a number from 0 to 30."},  // the edit takes digits only: 40
      {1146, "99999999999", "Please enter a number from 0 to 30."},
  };
  for (const BadEntry& c : cases) {
    SCOPED_TRACE(std::string("edit ") + std::to_string(c.edit) + " \"" + c.text + "\"");
    // SetUp runs once for the whole test, so each case has to reset the printer itself.
    g_printer = {};
    EXPECT_EQ(Run(true, {1, 1, 1, 1, 1},
                  "type " + std::to_string(c.edit) + " \"" + c.text + "\"\nclick 1098\nexpect-message \"" + c.message +
                      "\"\nescape\n"),
              1);
    EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
    ASSERT_EQ(fakes->dialogs.messages().size(), 1u);
    EXPECT_EQ(fakes->dialogs.messages()[0],
              (q455::HeadlessMessage{c.message, "ZebAdv32", q455::message_box::kIconWarning}));
    // The result comes from the closing escape. Had the click on OK closed the dialog, it would be
    // kIdOk.
    EXPECT_EQ(OnlyRun().result, q455::dialog::kIdCancel);
    EXPECT_EQ(OnlyRun().focusId, c.edit);
    EXPECT_EQ(block, Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_TRUE(g_printer.stored.empty());
  }
}

TEST_F(AlignmentTest, CancelButtonAndEscapeStoreNothing) {
  // Both ways out return 1, the same as a confirmed run, so the checks rest on the untouched block
  // and the empty store.
  for (const char* script : {"type 1089 \"9\"\nclick 1099\n", "type 1089 \"9\"\nescape\n"}) {
    SCOPED_TRACE(script);
    g_printer = {};
    EXPECT_EQ(Run(true, {1, 1, 1, 1, 1}, script), 1);
    EXPECT_EQ(OnlyRun().result, q455::dialog::kIdCancel);
    EXPECT_EQ(block, Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    EXPECT_TRUE(g_printer.stored.empty());
  }
}

TEST_F(AlignmentTest, SpinArrowsStepTheValueWithinItsRange) {
  // Three steps up from 14 stop at 15. The step down from 0 must stay at 0: had it reached -1, the
  // two steps up would end at 1 instead of 2.
  EXPECT_EQ(Run(false, {0, 14, 0, 0, 0}, "spin 1094 up 3\nspin 1093 down\nspin 1093 up 2\nclick 1098\n"), 1);
  EXPECT_EQ(block, Bytes({2, 0, 15, 0, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 1, 0}));
}

TEST_F(AlignmentTest, AMonitorLibraryThatCannotBeUsedIsReportedAndNothingIsShown) {
  struct Case {
    bool noLibrary;
    const char* missing;
    const char* message;
  };
  const Case cases[] = {
      {true, "", "error to load pelomon.dll"},
      {false, "MonDoAlignment", "get function failed"},
      {false, "MonQueryAlignment", "get function failed"},
      {false, "MonSetAlignment", "get function failed"},
  };
  // Both entry points must fail alike, although the two-value run has a different dialog and does
  // not depend on DoAlignment's result.
  for (bool allFive : {true, false}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.missing) + (allFive ? " five" : " two"));
      g_printer = {};
      noLibrary = c.noLibrary;
      missingFunctions = {c.missing};
      EXPECT_EQ(Run(allFive, {1, 1, 1, 1, 1}, "click 1098\n"), 0);
      EXPECT_EQ(MessageTexts(), std::vector<std::string>{c.message});
      EXPECT_TRUE(fakes->dialogs.runs().empty());
      // Even with only MonSetAlignment missing, the last function needed, no page is printed: all
      // three are looked up before the first is called.
      EXPECT_TRUE(g_printer.calls.empty());
      EXPECT_EQ(block, Bytes({0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE, 0xEE}));
    }
  }
}

TEST_F(AlignmentTest, DialogTextsAndTheRangeMessageGoThroughTheTable) {
  // There is deliberately no entry for "A-Horizontal Align", which must then appear in its own
  // wording.
  const TextTable texts = TextTable::FromFileText(
      "\"Alignment\"=\"Ausrichtung\"\n"
      "\"B-Vertical Align\"=\"B-Senkrecht\"\n"
      "\"3.Click Ok\"=\"3.OK klicken\"\n"
      "\"Please enter a number from 0 to 15.\"=\"Eine Zahl von 0 bis 15 eingeben.\"\n"
      "\"ZebAdv32\"=\"Wartung\"\n");
  // 20 is above the second field's maximum of 15 and so brings up the message that the table
  // translates.
  EXPECT_EQ(Run(true, {1, 1, 1, 1, 1}, "type 1090 \"20\"\nclick 1098\nescape\n", texts), 1);
  const q455::HeadlessDialogRun& run = OnlyRun();
  EXPECT_EQ(run.caption, "Ausrichtung");
  EXPECT_EQ(run.Control(1109)->text, "B-Senkrecht");
  EXPECT_EQ(run.Control(1118)->text, "3.OK klicken");
  EXPECT_EQ(run.Control(1108)->text, "A-Horizontal Align");
  EXPECT_EQ(run.Control(1090)->text, "20") << "values are not touched by the translation";
  ASSERT_EQ(fakes->dialogs.messages().size(), 1u);
  EXPECT_EQ(fakes->dialogs.messages()[0].text, "Eine Zahl von 0 bis 15 eingeben.");
  EXPECT_EQ(fakes->dialogs.messages()[0].caption, "Wartung");
}

TEST_F(AlignmentTest, ANullResultBlockIsRefusedBeforeThePrinterIsTouched) {
  fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>();
  MaintenanceContext context{fakes->platform, table};
  EXPECT_EQ(DoAlign(context, {}, nullptr), 0);
  EXPECT_EQ(DoAlign6(context, {}, nullptr), 0);
  // No library was even asked for, so the null check comes ahead of loading.
  EXPECT_TRUE(fakes->loader.requested.empty());
}

TEST(AlignmentDialogs, DescriptionsCanBeShownAndAttachEverySpinToItsEdit) {
  for (const q455::DialogDescription& d : {FiveValueAlignmentDialog(), TwoValueAlignmentDialog()}) {
    SCOPED_TRACE(d.resourceId);
    EXPECT_FALSE(q455::DialogDescriptionProblem(d));
    EXPECT_EQ(d.caption, "Alignment");
    EXPECT_EQ(d.fontName, "System");
    EXPECT_EQ(d.fontPoints, 10);
    // A control's position plus its size must stay within the dialog, both measured in the same
    // dialog units.
    for (const q455::ControlDescription& c : d.controls) {
      EXPECT_LE(c.x + c.cx, d.cx) << "control " << c.id << " reaches past the right edge";
      EXPECT_LE(c.y + c.cy, d.cy) << "control " << c.id << " reaches past the bottom";
      if (c.kind == q455::ControlKind::kEdit) {
        // The digits-only style is what turns a typed "-4x0" into 40, and it keeps a minus sign
        // out of the fields.
        EXPECT_TRUE(c.style & q455::dialog::kEsNumber) << c.id;
      }
    }
  }
  EXPECT_EQ(FiveValueAlignmentDialog().cx, 235);
  EXPECT_EQ(FiveValueAlignmentDialog().cy, 219);
  EXPECT_EQ(TwoValueAlignmentDialog().cy, 169);
}

}  // namespace
}  // namespace zeb
