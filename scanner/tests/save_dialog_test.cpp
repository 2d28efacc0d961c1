// The image file dialog and the OCR output dialog, played by dialog
// scripts on the headless host.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/fakes/fake_scan_platform.h"
#include "scanner/default_destinations.h"
#include "scanner/save_dialog.h"
#include "scanner/scan_host_dialog.h"
#include "scanner/string_table.h"
#include "scanner/testing/fake_twain_driver.h"

namespace q455::scanner {
namespace {

using testing::FakeTwainDriver;
using testing::FakeTwainScript;

const std::string kDocuments = "C:\\Users\\me\\Documents";
using Strings = std::vector<std::string>;

// A host window with a fake source of the given pixel type, and the
// dialogs' user in `script`.
struct DialogRun {
  explicit DialogRun(const std::string& scriptText, int pixelType = 2) : fake(Parse(scriptText)) {
    twain.pixelType = pixelType;
    fake.registry.Set(RegistryHive::kCurrentUser, "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03", "UICaption",
                      "Scan Panel");
    host.twain = std::make_unique<FakeTwainDriver>(twain, log);
  }
  static DialogScript Parse(const std::string& text) {
    ParsedDialogScript parsed = ParseDialogScript(text);
    EXPECT_FALSE(parsed.error) << text;
    return parsed.script;
  }
  const HeadlessControl* TypeList(size_t run) const {
    return fake.dialogs.runs().at(run).Control(kFileTypeListId);
  }
  Strings Messages() const {
    Strings texts;
    for (const HeadlessMessage& m : fake.dialogs.messages()) texts.push_back(m.text);
    return texts;
  }

  fakes::FakeScanPlatform fake;
  FakeTwainScript twain;
  Strings log;
  EmbeddedStringTable strings;
  DefaultDestinations destinations;
  CScanHostDialog host{fake.platform, strings, SystemCodePage(), nullptr, destinations};
};

TEST(ImageSaveDialog, SuggestsTheNextFreeNumberAndMakesTheNewFileEmpty) {
  // Image2.bmp is there from an earlier run: the second dialog skips it.
  DialogRun run("expect-text 1152 \"Image1\"\nenter\nexpect-text 1152 \"Image3\"\nenter\n");
  run.fake.files.files[kDocuments + "\\Image2.bmp"] = "old contents";
  ASSERT_TRUE(run.destinations.RunSaveDialog(run.host, false));
  EXPECT_EQ(run.host.outputFile, kDocuments + "\\Image1.bmp");
  EXPECT_TRUE(run.host.outputFileCreated);
  ASSERT_TRUE(run.destinations.RunSaveDialog(run.host, false));
  EXPECT_EQ(run.host.outputFile, kDocuments + "\\Image3.bmp");
  EXPECT_FALSE(run.fake.dialogs.failed()) << run.fake.dialogErrors.str();
  EXPECT_EQ(run.fake.files.files[kDocuments + "\\Image1.bmp"], "");
  EXPECT_EQ(run.fake.files.files[kDocuments + "\\Image3.bmp"], "");
  EXPECT_EQ(run.fake.files.files[kDocuments + "\\Image2.bmp"], "old contents");
  EXPECT_EQ(run.fake.files.files.count(kDocuments + "\\~test"), 0u) << "the writability probe is removed";
  EXPECT_TRUE(run.Messages().empty());
}

TEST(ImageSaveDialog, AnExistingFileIsReplacedOnlyAfterAYes) {
  const std::string programQuestion = "Image1.bmp already exists.\nDo you want to replace it?";
  const std::string dialogQuestion = "File already exists.\nDo you want to replace it?";
  struct Case {
    const char* what;
    std::string script;
    bool chosen;
    Strings questions;
  };
  const Case cases[] = {
      // The name typed gets the type's extension from the program, which
      // asks itself: no keeps the dialog open, yes takes the file.
      {"typed without its extension", "type 1152 \"Image1\"\nenter\nanswer no\nenter\nanswer yes\n", true,
       {programQuestion, programQuestion}},
      // The dialog asks about the name it was given; the program does not
      // ask again.
      {"typed with its extension", "type 1152 \"Image1.bmp\"\nenter\nanswer yes\n", true, {dialogQuestion}},
      // Unanswered, the question keeps its default, no, and the dialog is
      // cancelled in the end.
      {"left unanswered", "type 1152 \"Image1\"\nenter\n", false, {programQuestion, programQuestion}},
      {"unanswered in the dialog", "type 1152 \"Image1.bmp\"\nenter\n", false, {dialogQuestion, dialogQuestion}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DialogRun run(c.script);
    run.fake.files.files[kDocuments + "\\Image1.bmp"] = "old contents";
    EXPECT_EQ(run.destinations.RunSaveDialog(run.host, false), c.chosen);
    EXPECT_FALSE(run.fake.dialogs.failed()) << run.fake.dialogErrors.str();
    EXPECT_EQ(run.Messages(), c.questions);
    for (const HeadlessMessage& m : run.fake.dialogs.messages()) {
      EXPECT_EQ(m.type, message_box::kYesNo | message_box::kIconWarning | message_box::kDefaultButton2);
    }
    EXPECT_EQ(run.host.outputFile, c.chosen ? kDocuments + "\\Image1.bmp" : "");
    EXPECT_FALSE(run.host.outputFileCreated);
    // Chosen or not, the file keeps its bytes until an image is written.
    EXPECT_EQ(run.fake.files.files[kDocuments + "\\Image1.bmp"], "old contents");
  }
}

TEST(ImageSaveDialog, FileTypesFollowThePixelType) {
  struct Case {
    int pixelType;
    bool deep;
    Strings types;
  };
  const Strings common = {"Bitmap files (*.bmp)", "Tiff files (*.tif)", "TGA files (*.tga)", "Pcx files (*.pcx)",
                          "Png files (*.png)"};
  auto with = [&](Strings more) {
    Strings all = common;
    all.insert(all.end(), more.begin(), more.end());
    return all;
  };
  const std::vector<Case> cases = {
      {0, false, with({"Gif files (*.gif)"})},
      {1, false, with({"Gif files (*.gif)", "Jpeg files (*.jpg)"})},
      {2, false, with({"Jpeg files (*.jpg)"})},
      {7, false, with({"Jpeg files (*.jpg)"})},
      {1, true, {"Tiff files (*.tif)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.pixelType) + (c.deep ? " deep" : ""));
    DialogRun run("escape\n", c.pixelType);
    EXPECT_FALSE(run.destinations.RunSaveDialog(run.host, c.deep));
    EXPECT_EQ(run.host.outputFile, "");
    ASSERT_NE(run.TypeList(0), nullptr);
    EXPECT_EQ(run.TypeList(0)->items, c.types);
    EXPECT_EQ(run.log, Strings{"GetCapImageType"});
  }
}

TEST(ImageSaveDialog, NamesFollowTheTypeAndTheConfirmationRules) {
  struct Case {
    int pixelType;
    bool deep;
    std::string script;
    std::string path;  // empty: the dialog was cancelled
  };
  const std::vector<Case> cases = {
      // Choosing type 7 of a grey image replaces the known extension.
      {1, false, "type 1152 \"Image1.bmp\"\npick 1136 6\nexpect-text 1152 \"Image1.jpg\"\nenter\n", "\\Image1.jpg"},
      // Index 6 is GIF for black and white, JPEG for colour.
      {0, false, "pick 1136 5\nexpect-text 1152 \"Image1.gif\"\nenter\n", "\\Image1.gif"},
      {2, false, "pick 1136 5\nexpect-text 1152 \"Image1.jpg\"\nenter\n", "\\Image1.jpg"},
      // An unknown extension stays, and the new one is added.
      {2, false, "type 1152 \"scan.doc\"\npick 1136 4\nexpect-text 1152 \"scan.doc.png\"\nenter\n", "\\scan.doc.png"},
      // Confirmed without the type's extension: it is added.
      {2, false, "pick 1136 4\ntype 1152 \"scan\"\nenter\n", "\\scan.png"},
      {2, false, "type 1152 \"scan.tif\"\nenter\n", "\\scan.tif.bmp"},
      {2, false, "type 1152 \"scan.BMP\"\nenter\n", "\\scan.BMP"},
      // The title is trimmed; the rest after the first dot is kept.
      {2, false, "type 1152 \"  my scan .v2.bmp\"\nenter\n", "\\my scan.v2.bmp"},
      // A name without a title keeps the dialog open: the script's end
      // then cancels it.
      {2, false, "pick 1136 4\ntype 1152 \"  .png\"\nenter\n", ""},
      // 48-bit images are TIFF whatever the name says.
      {2, true, "type 1152 \"scan.png\"\nenter\n", "\\scan.tif"},
      {2, false, "escape\n", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    DialogRun run(c.script, c.pixelType);
    const bool ok = run.destinations.RunSaveDialog(run.host, c.deep);
    EXPECT_FALSE(run.fake.dialogs.failed()) << run.fake.dialogErrors.str();
    EXPECT_EQ(ok, !c.path.empty());
    EXPECT_EQ(run.host.outputFile, c.path.empty() ? "" : kDocuments + c.path);
    if (ok) {
      EXPECT_EQ(run.fake.files.files.count(run.host.outputFile), 1u);
    }
  }
}

TEST(ImageSaveDialog, UnwritableFolderShowsMessage15AndStaysOpen) {
  // Refused in the documents folder, then accepted in another one.
  DialogRun run("enter\ntype 1152 \"D:\\\\scans\\\\page\"\nenter\n");
  run.fake.files.readOnlyFolders = {kDocuments};
  ASSERT_TRUE(run.destinations.RunSaveDialog(run.host, false));
  EXPECT_EQ(run.Messages(), Strings{"Invalid Directory"});
  EXPECT_EQ(run.fake.dialogs.messages()[0].caption, "ZorvexMFP.exe");
  EXPECT_EQ(run.host.outputFile, "D:\\scans\\page.bmp");
}

TEST(ImageSaveDialog, WithoutADocumentsFolderItOpensInTheCurrentDirectory) {
  DialogRun run("");
  run.fake.files.documents.reset();
  ASSERT_TRUE(run.destinations.RunSaveDialog(run.host, false));
  EXPECT_EQ(run.host.outputFile, "Image1.bmp");
}

TEST(OcrOutputDialog, AFolderThatDoesNotExistIsRefusedAndTheDialogStaysOpen) {
  DialogRun run("type 1152 \"nosuch\\\\words\"\nenter\nexpect-message \"Path does not exist\"\n"
                "type 1152 \"D:\\\\gone\\\\words\"\nenter\ntype 1152 \"words\"\nenter\n");
  run.fake.files.missingFolders = {kDocuments + "\\nosuch", "D:\\gone"};
  ASSERT_TRUE(run.destinations.RunOcrOutputDialog(run.host));
  EXPECT_FALSE(run.fake.dialogs.failed()) << run.fake.dialogErrors.str();
  EXPECT_EQ(run.host.ocrOutputFile, kDocuments + "\\words.txt");
  EXPECT_EQ(run.Messages(), (Strings{"Path does not exist", "Path does not exist"}));
  EXPECT_EQ(run.fake.dialogs.messages()[0].caption, "Save As");
  EXPECT_EQ(run.fake.dialogs.messages()[0].type, message_box::kOk | message_box::kIconWarning);
  EXPECT_EQ(run.fake.dialogs.runs().size(), 1u);
}

TEST(OcrOutputDialog, OffersTextAndRtfAndKeepsTheChoice) {
  DialogRun run("type 1152 \"notes\"\nenter\npick 1136 1\ntype 1152 \"letter.rtf\"\nenter\nescape\n");
  ASSERT_TRUE(run.destinations.RunOcrOutputDialog(run.host));
  EXPECT_EQ(run.host.ocrOutputFile, kDocuments + "\\notes.txt") << "the default extension is txt";
  EXPECT_EQ(run.TypeList(0)->items, (Strings{"Text Files (*.txt)", "RTF Files (*.rtf)"}));
  EXPECT_EQ(run.fake.dialogs.runs()[0].Control(kFileNameBoxId)->text, "notes");
  ASSERT_TRUE(run.destinations.RunOcrOutputDialog(run.host));
  EXPECT_EQ(run.host.ocrOutputFile, kDocuments + "\\letter.rtf");
  // Cancelled: false, and the earlier choice stays.
  EXPECT_FALSE(run.destinations.RunOcrOutputDialog(run.host));
  EXPECT_EQ(run.host.ocrOutputFile, kDocuments + "\\letter.rtf");
}

}  // namespace
}  // namespace q455::scanner
