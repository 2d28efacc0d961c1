// The in-memory dialog template, byte for byte against the classic layout
// worked out by hand: header, caption and font, items at 4-byte boundaries,
// class names, titles as text or as a bitmap ordinal, and the descriptions
// no template can hold.
#include "platform/dialog_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/dialog.h"

namespace q455 {
namespace {

using namespace dialog;
using Bytes = std::vector<uint8_t>;

TEST(DialogTemplateTest, SmallDialogByteForByte) {
  DialogDescription description;
  description.caption = "\xC9t\x80";  // E acute, t, euro sign in code page 1252
  description.cx = 100;
  description.cy = 50;
  description.fontName = "Ab";
  description.fontPoints = 8;
  description.controls = {
      {ControlKind::kStatic, kNoId, "Hi!", 0, -2, 6, 30, 8},
      {ControlKind::kPicture, 300, "#254", 0, 40, 6, 20, 20},
      {ControlKind::kDefPushButton, kIdOk, "OK", 0, 70, 30, 25, 14},
  };
  // clang-format off
  const Bytes expected = {
      // @0 header: style WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME | DS_SETFONT = 0x80C800C0
      0xC0, 0x00, 0xC8, 0x80,
      0x00, 0x00, 0x00, 0x00,  // extended style
      0x03, 0x00,              // three items
      0x00, 0x00, 0x00, 0x00,  // x, y
      0x64, 0x00, 0x32, 0x00,  // cx 100, cy 50
      // @18 no menu, @20 the dialog class
      0x00, 0x00, 0x00, 0x00,
      // @22 caption: U+00C9 U+0074 U+20AC, zero
      0xC9, 0x00, 0x74, 0x00, 0xAC, 0x20, 0x00, 0x00,
      // @30 8 points, @32 face "Ab", zero, @38 padding to 40
      0x08, 0x00, 0x41, 0x00, 0x62, 0x00, 0x00, 0x00, 0x00, 0x00,
      // @40 item 1: WS_CHILD | WS_VISIBLE = 0x50000000, extended style 0
      0x00, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00,
      // x -2, y 6, cx 30, cy 8, no id
      0xFE, 0xFF, 0x06, 0x00, 0x1E, 0x00, 0x08, 0x00, 0xFF, 0xFF,
      // @58 class "Static"
      0x53, 0x00, 0x74, 0x00, 0x61, 0x00, 0x74, 0x00, 0x69, 0x00, 0x63, 0x00, 0x00, 0x00,
      // @72 title "Hi!", @80 no creation data, @82 padding to 84
      0x48, 0x00, 0x69, 0x00, 0x21, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
      // @84 item 2: WS_CHILD | WS_VISIBLE | SS_BITMAP = 0x5000000E
      0x0E, 0x00, 0x00, 0x50, 0x00, 0x00, 0x00, 0x00,
      // x 40, y 6, cx 20, cy 20, id 300
      0x28, 0x00, 0x06, 0x00, 0x14, 0x00, 0x14, 0x00, 0x2C, 0x01,
      // @102 class "Static"
      0x53, 0x00, 0x74, 0x00, 0x61, 0x00, 0x74, 0x00, 0x69, 0x00, 0x63, 0x00, 0x00, 0x00,
      // @116 title: ordinal 254, @120 no creation data, @122 padding to 124
      0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00, 0x00, 0x00,
      // @124 item 3: WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_DEFPUSHBUTTON = 0x50010001
      0x01, 0x00, 0x01, 0x50, 0x00, 0x00, 0x00, 0x00,
      // x 70, y 30, cx 25, cy 14, id 1
      0x46, 0x00, 0x1E, 0x00, 0x19, 0x00, 0x0E, 0x00, 0x01, 0x00,
      // @142 class "Button"
      0x42, 0x00, 0x75, 0x00, 0x74, 0x00, 0x74, 0x00, 0x6F, 0x00, 0x6E, 0x00, 0x00, 0x00,
      // @156 title "OK", @162 no creation data; the template ends at 164
      0x4F, 0x00, 0x4B, 0x00, 0x00, 0x00, 0x00, 0x00,
  };
  // clang-format on
  EXPECT_EQ(BuildDialogTemplate(description), expected);
}

// One control in a dialog with an empty caption and the face "A": the
// header ends at 18, the caption's zero at 24, the face at 30, padding to
// 32, the item's fixed part to 50, its class "Static" or "Button" to 64;
// the title starts at 64 and the creation data's zero follows it.
TEST(DialogTemplateTest, TitlesAsTextOrBitmapOrdinal) {
  struct Case {
    const char *name;
    ControlKind kind;
    std::string text;
    Bytes titleOnward;
  };
  const Case cases[] = {
      {"picture #254 is ordinal 254", ControlKind::kPicture, "#254", {0xFF, 0xFF, 0xFE, 0x00, 0x00, 0x00}},
      {"picture #0", ControlKind::kPicture, "#0", {0xFF, 0xFF, 0x00, 0x00, 0x00, 0x00}},
      {"picture #65535, the largest ordinal", ControlKind::kPicture, "#65535", {0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00}},
      {"picture #65536 is too large: text",
       ControlKind::kPicture,
       "#65536",
       {0x23, 0x00, 0x36, 0x00, 0x35, 0x00, 0x35, 0x00, 0x33, 0x00, 0x36, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"picture # alone is text", ControlKind::kPicture, "#", {0x23, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"picture #12a is text",
       ControlKind::kPicture,
       "#12a",
       {0x23, 0x00, 0x31, 0x00, 0x32, 0x00, 0x61, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"a static's #254 stays text",
       ControlKind::kStatic,
       "#254",
       {0x23, 0x00, 0x32, 0x00, 0x35, 0x00, 0x34, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"a text ends at its first zero byte",
       ControlKind::kStatic,
       std::string("a\0b", 3),
       {0x61, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"1252's unassigned 0x81 keeps its value, 0x9F is Y diaeresis, 0xFF stays Latin-1",
       ControlKind::kStatic,
       "\x81\x9F\xFF",
       {0x81, 0x00, 0x78, 0x01, 0xFF, 0x00, 0x00, 0x00, 0x00, 0x00}},
      {"empty title", ControlKind::kCheckBox, "", {0x00, 0x00, 0x00, 0x00}},
  };
  for (const Case &c : cases) {
    DialogDescription description;
    description.caption = "";
    description.fontName = "A";
    description.controls = {{c.kind, 7, c.text, 0, 1, 2, 3, 4}};
    const Bytes bytes = BuildDialogTemplate(description);
    ASSERT_EQ(bytes.size(), 64 + c.titleOnward.size()) << c.name;
    EXPECT_EQ(Bytes(bytes.begin() + 64, bytes.end()), c.titleOnward) << c.name;
    // The class before the title, and the padding before the item.
    EXPECT_EQ(bytes[30], 0) << c.name;
    EXPECT_EQ(bytes[31], 0) << c.name;
    EXPECT_EQ(bytes[50], c.kind == ControlKind::kCheckBox ? 'B' : 'S') << c.name;
  }
}

TEST(DialogTemplateTest, DescriptionsNoTemplateHoldsAreRefused) {
  struct Case {
    const char *name;
    void (*change)(DialogDescription &);
    bool refused;
  };
  const Case cases[] = {
      {"a valid description", [](DialogDescription &) {}, false},
      {"id above 65535", [](DialogDescription &d) { d.controls[0].id = 0x10000; }, true},
      {"id 65535 fits", [](DialogDescription &d) { d.controls[0].id = 0xFFFF; }, false},
      {"negative id other than kNoId", [](DialogDescription &d) { d.controls[0].id = -2; }, true},
      {"position beyond 16 bits", [](DialogDescription &d) { d.controls[0].x = 32768; }, true},
      {"negative dialog width", [](DialogDescription &d) { d.cx = -1; }, true},
      {"spin whose buddy is no edit", [](DialogDescription &d) { d.controls[2].buddyId = 10; }, true},
      {"font size beyond 16 bits", [](DialogDescription &d) { d.fontPoints = 0x10000; }, true},
      {"negative font size", [](DialogDescription &d) { d.fontPoints = -1; }, true},
      {"font size 65535 fits", [](DialogDescription &d) { d.fontPoints = 0xFFFF; }, false},
  };
  for (const Case &c : cases) {
    DialogDescription description;
    description.caption = "Refusals";
    description.cx = 100;
    description.cy = 60;
    description.controls = {
        {ControlKind::kStatic, 10, "Value:", 0, 5, 5, 30, 8},
        {ControlKind::kEdit, 11, "", kEsNumber, 40, 5, 30, 12},
        {ControlKind::kSpin, 12, "", 0, 70, 5, 10, 12, 11},
    };
    c.change(description);
    EXPECT_EQ(BuildDialogTemplate(description).empty(), c.refused) << c.name;
  }
}

}  // namespace
}  // namespace q455
