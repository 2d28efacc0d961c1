// The custom paper size through the headless dialog host: the limits at the
// export and in the dialog, spin steps from the stored value, Enter, OK's
// range check, and Cancel keeping the caller's values.
#include "maintenance/paper_size.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>

#include "platform/dialog_script.h"
#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

using Request = std::array<uint8_t, kPaperRequestSize>;

// Builds the request as three 16-bit little-endian words: width, length and the confirmed flag. A
// width of -1 is stored as FF FF.
Request Words(int width, int length, int confirmed) {
  Request r{};
  const int words[3] = {width, length, confirmed};
  for (int i = 0; i < 3; ++i) {
    r[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    r[2 * i + 1] = static_cast<uint8_t>((words[i] >> 8) & 0xFF);
  }
  return r;
}

class PaperSizeTest : public ::testing::Test {
 protected:
  // Each call replaces the platform and the request, so references into an earlier run are no
  // longer valid.
  int32_t Run(int width, int length, const std::string& script) {
    q455::ParsedDialogScript parsed = q455::ParseDialogScript(script);
    EXPECT_FALSE(parsed.error) << q455::Describe(*parsed.error);
    fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>(parsed.script);
    // The flag starts as 0x5A5A, neither 0 nor 1, so a test can see that OK and Cancel each really
    // write it.
    request = Words(width, length, 0x5A5A);
    return DoCustSize({fakes->platform, table}, request.data());
  }
  // A wrong count is reported without stopping the test, and at(0) throws if no dialog was run at
  // all.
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
  Request request{};
};

TEST_F(PaperSizeTest, TheRequestIsLimitedBeforeTheDialogShowsIt) {
  struct Case {
    int width, length;
    const char* shownWidth;
    const char* shownLength;
  };
  // The limits are 105 to 215 for the width and 148 to 297 for the length, and each side is
  // limited by itself: 300 x 200 becomes 215 x 200. The width -1 must be read as signed to give
  // 105; as the unsigned 65535 it would give 215.
  const Case cases[] = {
      {250, 300, "215", "297"}, {100, 120, "105", "148"}, {-1, 0x7FFF, "105", "297"},
      {300, 200, "215", "200"}, {150, 210, "150", "210"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.width) + " x " + std::to_string(c.length));
    EXPECT_EQ(Run(c.width, c.length, "click 1098\n"), 1);
    EXPECT_EQ(OnlyRun().Control(kWidthEdit)->text, c.shownWidth);
    EXPECT_EQ(OnlyRun().Control(kLengthEdit)->text, c.shownLength);
    // OK without any edit writes back the limited values, not the ones the caller sent.
    EXPECT_EQ(request, Words(std::stoi(c.shownWidth), std::stoi(c.shownLength), 1));
  }
}

TEST_F(PaperSizeTest, CancelAndEscapeKeepTheCallersValuesNotTheLimitedOnes) {
  for (const char* script : {"type 1103 \"120\"\nclick 2\n", "escape\n"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Run(250, 300, script), 1);
    // The dialog showed 215 and 297, but the limiting happens on a copy, so 250 and 300 are still
    // there. Only the flag is written, as 0. The return value is 1, as it is after OK, so the
    // caller has to look at the flag.
    EXPECT_EQ(request, Words(250, 300, 0));
  }
}

TEST_F(PaperSizeTest, OkWithAValueOutsideItsLimitsGivesTheRangeMessageAndStaysOpen) {
  // At the second OK the length edit still holds 300, yet the message is the one for the width, so
  // the width is checked first. An empty edit counts as out of range. Each refusal leaves the
  // dialog open for the next line of the script.
  EXPECT_EQ(Run(200, 250,
                "type 1105 \"300\"\nclick 1098\nexpect-message \"Please enter a number from 148 to 297.\"\n"
                "type 1103 \"\"\nclick 1098\nexpect-message \"Please enter a number from 105 to 215.\"\n"
                "type 1103 \"120\"\ntype 1105 \"150\"\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  EXPECT_EQ(request, Words(120, 150, 1));
}

TEST_F(PaperSizeTest, SpinStepsStartFromTheStoredValueAndStayInRange) {
  // Typed text is not a stored value: the step starts from 200 and both
  // edits are written back from what is stored.
  EXPECT_EQ(Run(200, 250,
                "type 1103 \"150\"\ntype 1105 \"160\"\nspin 1104 up\nexpect-text 1103 \"201\"\n"
                "expect-text 1105 \"250\"\nspin 1104 up 20\nexpect-text 1103 \"215\"\nspin 1106 down 3\n"
                "expect-text 1105 \"247\"\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  // The width goes from 200 to 201, then 20 more steps would reach 221 and stop at 215. The
  // length's steps give 250 - 3 = 247; the typed 160 was lost when the first width step rewrote
  // both edits.
  EXPECT_EQ(request, Words(215, 247, 1));
  // The spin control's own position has to follow the stored value, limit included.
  EXPECT_EQ(OnlyRun().Control(kWidthSpin)->position, 215);
}

TEST_F(PaperSizeTest, ARefusedOkKeepsWhatWasTypedForTheNextSpinStep) {
  // OK reads 180 and 300 and refuses the length. The width's step starts
  // from 180 and writes the typed 300 back; the length's step starts from
  // 300 and stops at its limit, leaving the width at 181.
  EXPECT_EQ(Run(150, 250,
                "type 1103 \"180\"\ntype 1105 \"300\"\nclick 1098\n"
                "expect-message \"Please enter a number from 148 to 297.\"\n"
                "spin 1104 up\nexpect-text 1103 \"181\"\nexpect-text 1105 \"300\"\n"
                "spin 1106 up\nexpect-text 1105 \"297\"\nexpect-text 1103 \"181\"\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  // The length was stored as 300, above its limit, so even a step up brings it down to 297, and
  // the second OK then passes.
  EXPECT_EQ(request, Words(181, 297, 1));
  // An edit left without a number keeps its stored value for the step.
  EXPECT_EQ(Run(150, 250,
                "type 1103 \"\"\ntype 1105 \"200\"\nclick 1098\n"
                "expect-message \"Please enter a number from 105 to 215.\"\n"
                "spin 1104 down\nexpect-text 1103 \"149\"\nexpect-text 1105 \"200\"\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  // The empty width was not stored, so the step down goes from the original 150 to 149. The typed
  // 200 had been stored by the refused OK and stays.
  EXPECT_EQ(request, Words(149, 200, 1));
}

// Enter differs from the OK button: it corrects the values instead of only refusing them, and it
// does not close the dialog. The limited values are also stored, so the next length step goes from
// 148 to 149 and not from the typed 100.
TEST_F(PaperSizeTest, EnterLimitsTheValuesWritesThemBackAndKeepsTheDialogOpen) {
  EXPECT_EQ(Run(200, 250,
                "type 1103 \"300\"\ntype 1105 \"100\"\nenter\nexpect-message \"Please enter a number from 105 to "
                "215.\"\nexpect-text 1103 \"215\"\nexpect-text 1105 \"148\"\nspin 1106 up\nclick 1098\n"),
            1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  // Both values were out of range, but only the width's message appears.
  EXPECT_EQ(MessageTexts().size(), 1u);
  EXPECT_EQ(request, Words(215, 149, 1));
}

// Null is refused before any dialog opens, with 0 as the answer, where a cancelled dialog gives 1.
TEST_F(PaperSizeTest, ANullRequestIsRefused) {
  fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>();
  EXPECT_EQ(DoCustSize({fakes->platform, table}, nullptr), 0);
  EXPECT_TRUE(fakes->dialogs.runs().empty());
}

}  // namespace
}  // namespace zeb
