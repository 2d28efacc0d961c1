// The version box in the headless dialog host, reading fake library files.
#include "maintenance/version_box.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "maintenance/tests/version_test_files.h"
#include "platform/dialog_script.h"
#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

// The folder the fake platform reports unless a test changes it. The paths below are compared
// whole with the requests the box makes, so this text must match the fake's folder exactly.
const std::string kSystem = "C:\\WINDOWS\\system32";
// The order is part of the check: the tests compare this list with the recorded requests and pick
// files by position, so [1] is ZebAdv32.dll and [4] is Pelodpp.dll. Pelodpp.dll lies in a
// subfolder, but the box shows it by its bare name.
const std::vector<std::string> kPathsAsked = {
    kSystem + "\\Pelo.drv",   kSystem + "\\ZebAdv32.dll",      kSystem + "\\Pelomon.dll",
    kSystem + "\\Pelo32.dll", kSystem + "\\Q455\\Pelodpp.dll",
};

// A script that doesn't parse fails the test but still returns, since gtest's ASSERT macros can't
// be used in a function with a result. The message is evaluated only on failure, so the error is
// dereferenced only when there is one.
q455::DialogScript Script(const std::string& text) {
  q455::ParsedDialogScript parsed = q455::ParseDialogScript(text);
  EXPECT_FALSE(parsed.error) << q455::Describe(*parsed.error);
  return parsed.script;
}

// The table key and the translation pair must agree: 0x409 and 0x4b0, written as four hex digits
// each, give "040904b0". With another pair the reader finds no table and the version is empty.
std::string PeWithVersion(const std::string& version) {
  return testing::PeImage(testing::VersionInfo({{"040904b0", version}}, {{0x409, 0x4b0}}), false);
}
// The driver's 16-bit half is an NE file.
std::string NeWithVersion(const std::string& version) {
  return testing::NeImage({{testing::kNeVersionType, testing::VersionInfo16(version)}});
}
std::string ElfWithVersion(const std::string& version) {
  return testing::MakeElf(true, "FileVersion=" + version + "\n").bytes;
}

// Runs the box; the static's text as the box ended.
struct BoxRun {
  // What ShowVersion returned; the code the dialog ended with is kept apart, in run.result.
  int32_t result = 0;
  q455::HeadlessDialogRun run;
};

// Expects exactly one dialog per call, so each test needs fresh fakes. EXPECT does not stop the
// test, hence the check before back(); without a dialog, run keeps its default values.
BoxRun RunBox(q455::fakes::FakeMaintenancePlatform& fakes, const TextTable& texts = {}) {
  BoxRun box;
  box.result = ShowVersion({fakes.platform, texts});
  EXPECT_EQ(fakes.dialogs.runs().size(), 1u);
  if (!fakes.dialogs.runs().empty()) box.run = fakes.dialogs.runs().back();
  return box;
}

// A missing control gives a marker text, so the comparison fails readably instead of dereferencing
// null.
std::string ShownText(const BoxRun& box) {
  const q455::HeadlessControl* text = box.run.Control(kVersionTextId);
  return text == nullptr ? "(no static 1153)" : text->text;
}

TEST(VersionBox, ListsEveryFileWithItsVersionInOrder) {
  q455::fakes::FakeMaintenancePlatform fakes;
  fakes.files.files = {
      {kPathsAsked[0], NeWithVersion("5.1.0.0")},  {kPathsAsked[1], ElfWithVersion("1.0.0.3")},
      {kPathsAsked[2], PeWithVersion("1.0.0.2")},  {kPathsAsked[3], ElfWithVersion("1.0.0.7")},
      {kPathsAsked[4], PeWithVersion("2.0 beta")},
  };
  const BoxRun box = RunBox(fakes);
  EXPECT_EQ(box.result, 1);
  EXPECT_EQ(ShownText(box),
            "Pelo.drv:  5.1.0.0\n"
            "ZebAdv32.dll:  1.0.0.3\n"
            "Pelomon.dll:  1.0.0.2\n"
            "Pelo32.dll:  1.0.0.7\n"
            "Pelodpp.dll:  2.0 beta\n");
  EXPECT_EQ(fakes.files.libraryRequested, kPathsAsked);
  EXPECT_TRUE(fakes.files.requested.empty()) << "library files are read whole, not by their start";
  // The braces make a list with the single element 260: the folder is asked for once, not once per
  // file.
  EXPECT_EQ(fakes.folders.bufferSizes, std::vector<size_t>{260});
}

TEST(VersionBox, AMissingOrUnversionedFileShowsAnEmptyVersion) {
  struct Case {
    const char* what;
    std::string pelodpp;  // what Pelodpp.dll holds
    // Tells a missing file from an empty one, as pelodpp is "" for both. Only a present file is
    // put into the fake.
    bool present;
  };
  // The NE case keeps 0xC0 bytes; its block starts at 0xB0, so 16 bytes of it remain, less than
  // its own length field claims. The last case has the right line but no ELF header around it, so
  // the line is not looked for.
  const Case cases[] = {
      {"missing", "", false},
      {"empty", "", true},
      {"PE without a version resource", testing::PeImageOfSection(std::string(16, '\0'), false), true},
      {"NE without a version resource", testing::NeImage({{testing::kNeStringType, std::string(32, 'x')}}), true},
      {"NE cut short inside its version", NeWithVersion("1.0").substr(0, 0xC0), true},
      {"ELF without the section", testing::MakeElf(true, "FileVersion=1\n", ".data").bytes, true},
      {"neither kind", "FileVersion=1.0\n", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    q455::fakes::FakeMaintenancePlatform fakes;
    // Pelo.drv and Pelomon.dll are missing in every case. They sit before and between files with
    // versions, which shows that an empty version neither ends the list nor shifts the later ones.
    fakes.files.files = {{kPathsAsked[1], ElfWithVersion("1.0.0.3")}, {kPathsAsked[3], PeWithVersion("1.0.0.7")}};
    if (c.present) fakes.files.files[kPathsAsked[4]] = c.pelodpp;
    const BoxRun box = RunBox(fakes);
    EXPECT_EQ(box.result, 1);
    EXPECT_EQ(ShownText(box),
              "Pelo.drv:  \n"
              "ZebAdv32.dll:  1.0.0.3\n"
              "Pelomon.dll:  \n"
              "Pelo32.dll:  1.0.0.7\n"
              "Pelodpp.dll:  \n");
    EXPECT_EQ(fakes.files.libraryRequested, kPathsAsked);
  }
}

TEST(VersionBox, WithoutASystemFolderNothingIsReadAndEveryVersionIsEmpty) {
  q455::fakes::FakeMaintenancePlatform fakes;
  // No value stands for a failed query of the folder. The five names must still be listed, and no
  // path may be tried without its folder.
  fakes.folders.systemDirectory = std::nullopt;
  const BoxRun box = RunBox(fakes);
  EXPECT_EQ(box.result, 1);
  EXPECT_EQ(ShownText(box), "Pelo.drv:  \nZebAdv32.dll:  \nPelomon.dll:  \nPelo32.dll:  \nPelodpp.dll:  \n");
  EXPECT_TRUE(fakes.files.libraryRequested.empty());
}

TEST(VersionBox, EveryWayOfClosingReturnsOne) {
  struct Case {
    const char* script;
    // Expected in run.result. It differs between OK and Cancel, while ShowVersion's own result
    // stays 1.
    int dialogResult;
  };
  const Case cases[] = {
      {"click 1151\n", q455::dialog::kIdOk},
      {"enter\n", q455::dialog::kIdOk},  // 1151 is the default push button
      {"escape\n", q455::dialog::kIdCancel},
      {"", q455::dialog::kIdOk},  // the host presses the OK button, 1151
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    q455::fakes::FakeMaintenancePlatform fakes(Script(c.script));
    const BoxRun box = RunBox(fakes);
    EXPECT_EQ(box.result, 1);
    EXPECT_EQ(box.run.result, c.dialogResult);
    EXPECT_FALSE(box.run.forcedClosed);
    EXPECT_FALSE(fakes.dialogs.failed()) << fakes.errors.str();
  }
}

TEST(VersionBox, TheTextIsThereFromTheFirstPaintAndEveryLaterOne) {
  // The doubled backslash passes \n on to the script as two characters inside the quoted text; a
  // plain \n ends a script command. The first expectation stands before "paint", so text set only
  // while painting would fail it.
  q455::fakes::FakeMaintenancePlatform fakes(Script(
      "expect-text 1153 \"Pelo.drv:  \\nZebAdv32.dll:  1.0.0.3\\nPelomon.dll:  \\nPelo32.dll:  \\nPelodpp.dll:  \\n\"\n"
      "paint\n"
      "expect-text 1153 \"Pelo.drv:  \\nZebAdv32.dll:  1.0.0.3\\nPelomon.dll:  \\nPelo32.dll:  \\nPelodpp.dll:  \\n\"\n"
      "click 1151\n"));
  fakes.files.files = {{kPathsAsked[1], ElfWithVersion("1.0.0.3")}};
  RunBox(fakes);
  // Failed script expectations are collected by the dialog host, so they reach gtest only through
  // this check.
  EXPECT_FALSE(fakes.dialogs.failed()) << fakes.errors.str();
  EXPECT_EQ(fakes.files.libraryRequested.size(), 5u) << "the files are read once, when the box opens";
}

TEST(VersionBox, IsNotTranslated) {
  const TextTable texts =
      TextTable::FromFileText("\"ShowVersion\" = \"Versionsanzeige\"\n\"Version:\" = \"Fassung:\"\n\"OK\" = \"Gut\"\n");
  // With an unusable table the texts would stay English anyway, and the test would prove nothing.
  ASSERT_FALSE(texts.unavailable());
  q455::fakes::FakeMaintenancePlatform fakes;
  const BoxRun box = RunBox(fakes, texts);
  EXPECT_EQ(box.run.caption, "ShowVersion");
  EXPECT_EQ(box.run.Control(kVersionOkButton)->text, "OK");
  EXPECT_EQ(box.run.controls.front().text, "Version:");
}

TEST(VersionBox, DescriptionHoldsTheTextAndTheDefaultButtonInsideItsGroup) {
  const q455::DialogDescription d = VersionDialog();
  EXPECT_EQ(d.resourceId, 106);
  EXPECT_EQ(d.caption, "ShowVersion");
  EXPECT_EQ(d.cx, 225);
  EXPECT_EQ(d.cy, 167);
  EXPECT_EQ(d.fontName, "MS Sans Serif");
  EXPECT_EQ(d.fontPoints, 8);
  EXPECT_EQ(d.okButtonId, 1151);
  EXPECT_EQ(q455::DialogDescriptionProblem(d), std::nullopt);
  // Stops here on a wrong count, because the lines below index up to controls[2].
  ASSERT_EQ(d.controls.size(), 3u);
  const q455::ControlDescription& group = d.controls[0];
  EXPECT_EQ(group.kind, q455::ControlKind::kGroupBox);
  EXPECT_EQ(group.text, "Version:");
  EXPECT_EQ(d.controls[1].kind, q455::ControlKind::kStatic);
  EXPECT_EQ(d.controls[1].id, 1153);
  EXPECT_EQ(d.controls[2].kind, q455::ControlKind::kDefPushButton);
  EXPECT_EQ(d.controls[2].id, 1151);
  EXPECT_EQ(d.controls[2].text, "OK");
  // Both controls must lie strictly inside the group's frame, not on it; the group itself may
  // touch the dialog's edge.
  for (const q455::ControlDescription& c : {d.controls[1], d.controls[2]}) {
    EXPECT_GT(c.x, group.x);
    EXPECT_GT(c.y, group.y);
    EXPECT_LT(c.x + c.cx, group.x + group.cx);
    EXPECT_LT(c.y + c.cy, group.y + group.cy);
  }
  EXPECT_LE(group.x + group.cx, d.cx);
  EXPECT_LE(group.y + group.cy, d.cy);
}

}  // namespace
}  // namespace zeb
