// The colour setting dialog through the headless dialog host: settings as
// half the slider positions, the sliders' ranges, ticks and pages, the
// value statics, Default, and the preview shown in the picture control.
#include "maintenance/color_setting.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog_script.h"
#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

using Block = std::array<uint8_t, kColorSettingsSize>;

// Packs seven signed values as 16-bit little-endian words, the layout DebugEgg reads and writes.
// Negative values go in as two's complement: -7 becomes 0xFFF9, stored as F9 FF. The first six
// words follow the order of kColorSliders, and the seventh is the word that OK sets to 1.
Block Words(std::array<int, 7> words) {
  Block b{};
  for (size_t i = 0; i < words.size(); ++i) {
    b[2 * i] = static_cast<uint8_t>(words[i] & 0xFF);
    b[2 * i + 1] = static_cast<uint8_t>((words[i] >> 8) & 0xFF);
  }
  return b;
}

// A 2 x 1 picture as a bitmap resource holds it: the 40-byte header
// (width 2, height 1, 1 plane, 24 bits, no compression), then one row of
// 6 bytes padded to 8: blue, green, red of each pixel.
std::string TwoPixelDib(int32_t height = 1, uint16_t bits = 24) {
  std::string dib(40, '\0');
  auto put32 = [&](size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) dib[at + i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  };
  put32(0, 40);
  put32(4, 2);
  put32(8, static_cast<uint32_t>(height));
  dib[12] = 1;
  dib[14] = static_cast<char>(bits);
  // Pixel 0: red 200, green 100, blue 50. Pixel 1: red 10, green 20, blue 30.
  const uint8_t row[8] = {50, 100, 200, 30, 20, 10, 0, 0};
  dib.append(reinterpret_cast<const char*>(row), 8);
  return dib;
}

class ColorSettingTest : public ::testing::Test {
 protected:
  // Each call builds a new fake platform from the script and refills the block, so references
  // taken from an earlier run dangle after it. The sample bitmap has to be in place before
  // DebugEgg runs, since the dialog builds its preview from it. A script that fails to parse is
  // reported, but the run still goes on.
  int32_t Run(std::array<int, 7> start, const std::string& script, bool withSample = true) {
    q455::ParsedDialogScript parsed = q455::ParseDialogScript(script);
    EXPECT_FALSE(parsed.error) << q455::Describe(*parsed.error);
    fakes = std::make_unique<q455::fakes::FakeMaintenancePlatform>(parsed.script);
    if (withSample) fakes->resources.bitmaps[kSampleBitmap] = TwoPixelDib();
    block = Words(start);
    return DebugEgg({fakes->platform, table}, block.data());
  }
  // The size check does not stop the test. When no dialog was run, at(0) throws and the test fails
  // there instead of reading past the end of the list.
  const q455::HeadlessDialogRun& OnlyRun() {
    EXPECT_EQ(fakes->dialogs.runs().size(), 1u);
    return fakes->dialogs.runs().at(0);
  }

  std::unique_ptr<q455::fakes::FakeMaintenancePlatform> fakes;
  TextTable table;
  Block block{};
};

TEST_F(ColorSettingTest, SettingsAreHalfTheSliderPositionsBothWays) {
  // Position is twice the setting, and the statics show it right-aligned in four characters: 25
  // gives "  50" and -7 gives " -14".
  EXPECT_EQ(Run({25, -7, 0, 50, -50, 1, 0}, "expect-text 1107 \"  50\"\nexpect-text 1112 \" -14\"\nenter\n"), 1);
  // Mismatches found by the script's expect lines are recorded by the dialog host, so they reach
  // the test only through this check.
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  const q455::HeadlessDialogRun& run = OnlyRun();
  const int positions[6] = {50, -14, 0, 100, -100, 2};
  for (size_t i = 0; i < kColorSliders.size(); ++i) {
    EXPECT_EQ(run.Control(kColorSliders[i].sliderId)->position, positions[i]) << i;
  }
  EXPECT_EQ(run.Control(1117)->text, "   2");
  // The six settings survive doubling and halving unchanged, and the last word goes from 0 to 1
  // because the dialog was left with Enter.
  EXPECT_EQ(block, Words({25, -7, 0, 50, -50, 1, 1}));
}

TEST_F(ColorSettingTest, SlidersHaveTheirRangeTicksAndPageSteps) {
  EXPECT_EQ(Run({0, 0, 0, 0, 0, 0, 0}, "escape\n"), 1);
  for (const ColorSlider& s : kColorSliders) {
    const q455::HeadlessControl& c = *OnlyRun().Control(s.sliderId);
    EXPECT_EQ(c.minimum, -100) << s.label;
    EXPECT_EQ(c.maximum, 100) << s.label;
    // Slider 1081 alone steps by 20. The tick spacing and the page size are the same number for
    // each slider.
    const int step = s.sliderId == 1081 ? 20 : 12;
    EXPECT_EQ(c.ticFrequency, step) << s.label;
    EXPECT_EQ(c.pageSize, step) << s.label;
  }
}

TEST_F(ColorSettingTest, MovedSlidersGoBackHalvedTowardZeroAndOutOfRangeSettingsAreLimited) {
  // The settings 70 and -80 would need positions 140 and -160, outside -100 to 100, so they come
  // back as 50 and -50 although their sliders were never moved.
  EXPECT_EQ(Run({70, -80, 3, 0, 0, 0, 0}, "slider 1078 -33\nexpect-text 1113 \" -33\"\nslider 1081 55\nenter\n"), 1);
  EXPECT_FALSE(fakes->dialogs.failed()) << fakes->errors.str();
  // -33 / 2 gives -16 and 55 / 2 gives 27, because integer division drops the fraction toward
  // zero. An arithmetic shift right would give -17 for the first.
  EXPECT_EQ(block, Words({50, -50, -16, 0, 0, 27, 1}));
}

TEST_F(ColorSettingTest, DefaultThenOkWritesZerosAndCancelWritesNothing) {
  EXPECT_EQ(Run({10, 20, 30, 40, 50, -50, 0}, "click 1000\nexpect-text 1116 \"   0\"\nenter\n"), 1);
  EXPECT_EQ(block, Words({0, 0, 0, 0, 0, 0, 1}));
  // Default followed by Escape must also leave the caller's block alone: the zeros exist only in
  // the dialog until OK. The last word starts at 7 to show that cancelling does not clear it
  // either. The return value is 1 here too, so it cannot tell OK from Cancel.
  for (const char* script : {"slider 1076 90\nclick 2\n", "click 1000\nescape\n"}) {
    SCOPED_TRACE(script);
    EXPECT_EQ(Run({10, 20, 30, 40, 50, -50, 7}, script), 1);
    EXPECT_EQ(block, Words({10, 20, 30, 40, 50, -50, 7}));
  }
}

TEST_F(ColorSettingTest, ThePreviewFollowsTheSliders) {
  struct Case {
    const char* script;
    std::array<uint8_t, 8> bits;  // the picture's one row: blue, green, red per pixel, padding
  };
  const Case cases[] = {
      // All 0: the sample as it is.
      {"enter\n", {50, 100, 200, 30, 20, 10, 0, 0}},
      // Saturation -100 (step -128): chroma 0, grey of (max + min) / 2:
      // (200 + 50) >> 1 = 125; (30 + 10) >> 1 = 20.
      {"slider 1081 -100\nenter\n", {125, 125, 125, 20, 20, 20, 0, 0}},
      // Red +40 only: red 200 + 40 = 240 and 10 + 40 = 50; blue and green stay.
      {"slider 1076 40\nenter\n", {50, 100, 240, 30, 20, 50, 0, 0}},
      // Brightness +20: every level + 40 (250, 140, 90 and 70, 60, 50).
      {"slider 1079 20\nenter\n", {90, 140, 240, 70, 60, 50, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    EXPECT_EQ(Run({0, 0, 0, 0, 0, 0, 0}, c.script), 1);
    const q455::DibPicture& shown = OnlyRun().Control(kPreviewPicture)->picture;
    EXPECT_EQ(shown.width, 2);
    EXPECT_EQ(shown.height, 1);
    // The two padding bytes are compared as well. They stay 0 even when brightness raises the
    // levels, so the colour change must cover width * 3 = 6 bytes of the row and not the whole
    // 8-byte stride.
    EXPECT_EQ(shown.bits, std::vector<uint8_t>(c.bits.begin(), c.bits.end()));
  }
}

// A missing sample bitmap costs only the preview. The dialog still opens and the setting 5 goes
// through position 10 and back to 5.
TEST_F(ColorSettingTest, WithoutTheSampleThePreviewStaysEmpty) {
  EXPECT_EQ(Run({5, 0, 0, 0, 0, 0, 0}, "enter\n", false), 1);
  EXPECT_FALSE(OnlyRun().Control(kPreviewPicture)->picture.Valid());
  EXPECT_EQ(block, Words({5, 0, 0, 0, 0, 0, 1}));
}

TEST(PackedDib, TwentyFourBitPicturesAreReadEitherWayUpAndOthersRefused) {
  const std::optional<Bgr24Image> up = ImageFromPackedDib(TwoPixelDib());
  ASSERT_TRUE(up);
  EXPECT_EQ(up->Width(), 2);
  EXPECT_EQ(up->Height(), 1);
  // Bytes run blue, green, red, so index 2 is the red of pixel 0 and index 5, read below, the red
  // of pixel 1. With a single row both directions give the same Row(0).
  EXPECT_EQ(up->Row(0)[2], 200);
  const std::optional<Bgr24Image> down = ImageFromPackedDib(TwoPixelDib(-1));
  ASSERT_TRUE(down);
  EXPECT_EQ(down->Row(0)[5], 10);

  const std::string good = TwoPixelDib();
  std::string compressed = good;
  compressed[16] = 1;
  std::string tooTall = TwoPixelDib(2);
  std::string headerTooLarge = good;
  headerTooLarge[0] = 60;
  // A good picture is 40 + 8 = 48 bytes. The cuts at 39 and 47 each fall one byte short, of the
  // header and of the row. Two rows would need 40 + 16 = 56 bytes, and a header claiming 60 bytes
  // is longer than the whole string. Height 0 has no rows to show.
  for (const std::string& bad : {std::string(), good.substr(0, 39), good.substr(0, 47), TwoPixelDib(1, 8), compressed,
                                 tooTall, headerTooLarge, TwoPixelDib(0)}) {
    EXPECT_FALSE(ImageFromPackedDib(bad)) << bad.size();
  }
}

}  // namespace
}  // namespace zeb
