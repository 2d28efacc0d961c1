// ZebAdv32.dll on a screen: the alignment exports as a caller runs them,
// their dialogs driven from a second thread through window messages, the
// printer simulated by pelomon.dll in the system folder (state in
// C:\pelomon). Screenshots of both dialogs go where the command line says.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/tests/win32_dialog_driver.h"

namespace {

namespace drive = q455::win32::test;

using Export = int32_t(WINAPI*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t, uintptr_t);

// Set by main from the command line before the tests run, since SetUp loads the DLL from this path
// for each test.
std::string g_library;
std::string g_screenshotFolder;
// Upper limits for the waits, not fixed delays: the longer one is for a window to appear, the
// shorter one mostly for a window to close.
constexpr DWORD kAppearMs = 30000;
constexpr DWORD kCloseMs = 10000;
constexpr const char* kStateFile = "C:\\pelomon\\state.txt";

// What the driver thread could not do, in order.
struct Problems {
  // The first entry is normally the cause. Later ones can merely follow from the dialogs having
  // been closed.
  std::vector<std::string> list;
  // Hands `ok` back so a step can record its failure and leave the driver in one expression.
  // Closing the dialogs on failure matters because the test thread sits inside the export while
  // its dialog is up, and with the driver gone nobody else would answer it.
  bool Check(bool ok, const std::string& what) {
    if (!ok) {
      list.push_back(what);
      drive::CloseAllDialogs();
    }
    return ok;
  }
  std::string Joined() const {
    std::string all;
    for (const std::string& p : list) all += p + "\n";
    return all;
  }
};

// A file that cannot be opened reads as an empty string, so a search for text that must be absent
// also succeeds when no log was written.
std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ZebAdv32OnScreen : public ::testing::Test {
 protected:
  // Prepares the printer state and removes the old log before loading the library, so log lines
  // found later belong to the current test. A folder that already exists is fine, as the result of
  // creating it is ignored.
  void SetUp() override {
    ::CreateDirectoryA("C:\\pelomon", nullptr);
    ::DeleteFileA("C:\\pelomon\\pelomon.log");
    // The temporary stream is closed at the end of this statement, so the file is complete before
    // the library loads. B = 20 and C = 40 lie above what the dialog accepts, which lets the first
    // test see them limited to 15 and 30.
    std::ofstream(kStateFile, std::ios::binary)
        << "alignment_a = 4\nalignment_b = 20\nalignment_c = 40\nalignment_d = 7\nalignment_h = 2\n";
    module = ::LoadLibraryA(g_library.c_str());
    // A fatal failure here makes GoogleTest skip the test body but still run TearDown, hence the
    // null check there.
    ASSERT_NE(module, nullptr) << "cannot load " << g_library;
  }
  void TearDown() override {
    if (module != nullptr) ::FreeLibrary(module);
  }
  // Gives null when the name is not exported. The pointer is good only until TearDown frees the
  // library. Every export is called through the same ten-argument type, and in 32-bit code WINAPI
  // makes the callee pop its arguments, so the count has to match.
  Export Function(const char* name) {
    return reinterpret_cast<Export>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  }

  // Clicks OK with `bad` typed into the edit and answers the range message:
  // true when the message came with this text and the dialog stayed open.
  static bool RangeMessageKeepsTheDialogOpen(Problems& p, HWND dialog, int edit, const std::string& bad,
                                             const std::string& message, bool byEnter) {
    if (!p.Check(drive::SetText(dialog, edit, bad), "typing " + bad)) return false;
    // Posted, not waited for: the handler opens a message box, and a call that returned only after
    // the handler finished would never reach the code below that answers the box.
    const bool sent = byEnter ? drive::PostKey(drive::Item(dialog, edit), VK_RETURN) : drive::PostClick(dialog, 1098);
    if (!p.Check(sent, "pressing OK or Enter")) return false;
    const HWND box = drive::WaitForDialog("ZebAdv32", kAppearMs);
    if (!p.Check(box != nullptr, "no range message appeared")) return false;
    // 0xFFFF is the control id of the text in a standard message box.
    const std::optional<std::string> text = drive::GetText(box, 0xFFFF);
    // An optional without a value never equals a string, so text that could not be read fails here
    // too and is reported as "(none)".
    if (!p.Check(text == message, "range message: \"" + text.value_or("(none)") + "\"")) return false;
    if (!p.Check(drive::ClickButton(box, IDOK) && drive::WaitUntilClosed(box, kCloseMs), "answering the message"))
      return false;
    // IsWindowVisible also returns FALSE for a window that has been destroyed, so this covers both
    // a hidden and a closed dialog.
    return p.Check(::IsWindowVisible(dialog) != FALSE, "the dialog closed after the range message");
  }

  HMODULE module = nullptr;
};

// The printer starts with A 4, B 20, C 40, D 7 and H 2. The driver has 31 refused for A, types 17,
// steps D from 7 to 8 and confirms; B and C are never touched, yet must come back limited.
TEST_F(ZebAdv32OnScreen, DoAlignShowsThePrinterValuesLimitedAndWritesWhatTheUserConfirmed) {
  const Export doAlign = Function("DoAlign");
  ASSERT_NE(doAlign, nullptr);
  Problems p;
  std::string shownB;
  std::array<uint8_t, 12> block;
  // A filler unlike any expected byte, so a byte the export leaves unwritten shows up in the
  // comparison.
  block.fill(0xEE);
  int32_t result = -1;
  {
    // The inner scope destroys the driver before the checks below read `p` and `shownB`, which the
    // lambda writes by reference from the other thread.
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Alignment", kAppearMs);
      if (!p.Check(dialog != nullptr, "the alignment dialog did not appear")) return;
      // Read before anything is typed, so it shows what the dialog itself made of the printer's
      // 20.
      shownB = drive::GetText(dialog, 1090).value_or("(none)");
      if (!RangeMessageKeepsTheDialogOpen(p, dialog, 1089, "31", "Please enter a number from 0 to 30.", false)) return;
      if (!p.Check(drive::SetText(dialog, 1089, "17"), "typing 17 into A") ||
          !p.Check(drive::PressKey(drive::Item(dialog, 1092), VK_UP), "up arrow in D"))
        return;
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\alignment-258.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!p.Check(drive::ClickButton(dialog, 1098), "clicking OK")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after OK");
    });
    // Must come before the export call: without a running driver nobody would answer the dialog.
    ASSERT_TRUE(driver.started());
    result = doAlign(3, 9, reinterpret_cast<uintptr_t>(block.data()), 0, 0, 0, 0, 0, 0, 0);
  }
  // Checked ahead of the results, because a step the driver could not do would make them
  // misleading.
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shownB, "15") << "B = 20 from the printer is shown limited";
  // Little-endian 16-bit words: A 17, B 15, D 8, C 30, H 2, then 1. D comes before C here, unlike
  // in the state file.
  EXPECT_EQ(block, (std::array<uint8_t, 12>{17, 0, 15, 0, 8, 0, 30, 0, 2, 0, 1, 0}));
  const std::string state = ReadFile(kStateFile);
  for (const char* line : {"alignment_a = 17", "alignment_b = 15", "alignment_c = 30", "alignment_d = 8"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
  }
  // The 3 and 9 are the first two arguments given to DoAlign above.
  EXPECT_NE(ReadFile("C:\\pelomon\\pelomon.log").find("MonSetAlignment monArg1=3 monArg2=9"), std::string::npos);
}

TEST_F(ZebAdv32OnScreen, EnterInTheTwoValueDialogLimitsAndCancelStoresNothing) {
  const Export doAlign6 = Function("DoAlign6");
  ASSERT_NE(doAlign6, nullptr);
  Problems p;
  std::string afterEnter;
  std::array<uint8_t, 12> block;
  block.fill(0xEE);
  int32_t result = -1;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Alignment", kAppearMs);
      if (!p.Check(dialog != nullptr, "the alignment dialog did not appear")) return;
      if (!RangeMessageKeepsTheDialogOpen(p, dialog, 1154, "45", "Please enter a number from 0 to 30.", true)) return;
      // The dialog writes the limited value once the message box returns.
      drive::WaitUntil([&] { return drive::GetText(dialog, 1154) == std::string("30"); }, kCloseMs);
      // The wait's result is ignored on purpose of the check below: after a timeout this reads
      // whatever the edit holds, and the comparison with "30" reports it.
      afterEnter = drive::GetText(dialog, 1154).value_or("(none)");
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\alignment-260.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!p.Check(drive::ClickButton(dialog, 1099), "clicking Cancel")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the dialog stayed open after Cancel");
    });
    ASSERT_TRUE(driver.started());
    result = doAlign6(0, 0, reinterpret_cast<uintptr_t>(block.data()), 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  // The export returns 1 after Cancel as well, so the untouched block and the log are what show
  // that nothing was stored.
  EXPECT_EQ(result, 1);
  EXPECT_EQ(afterEnter, "30") << "Enter limits the value and keeps the dialog open";
  std::array<uint8_t, 12> untouched;
  untouched.fill(0xEE);
  EXPECT_EQ(block, untouched);
  EXPECT_EQ(ReadFile("C:\\pelomon\\pelomon.log").find("MonSetAlignment"), std::string::npos);
}

TEST_F(ZebAdv32OnScreen, TheCartridgeWizardChecksTheChoiceAndAdvisesAnAlignment) {
  // Replaces the whole file written by SetUp, so the alignment keys are gone for this test.
  std::ofstream(kStateFile, std::ios::binary) << "left_kind = 5\nleft_changed = 1\nleft_ink_count = 900\n";
  const Export wizard = Function("DoInstallCartridge");
  ASSERT_NE(wizard, nullptr);
  Problems p;
  std::string advice;
  std::array<uint8_t, 8> block;
  block.fill(0xEE);
  int32_t result = -1;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Install Cartridge", kAppearMs);
      if (!p.Check(dialog != nullptr, "the wizard did not appear")) return;
      if (!p.Check(drive::ClickButton(dialog, 1148), "choosing the high-capacity colour cartridge")) return;
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\cartridge-107.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      // Posted for the same reason as in the range check: the advice box opens before the wizard
      // closes, and this thread has to answer it.
      if (!p.Check(drive::PostClick(dialog, 1098), "clicking Ok")) return;
      const HWND box = drive::WaitForDialog("Error", kAppearMs);
      if (!p.Check(box != nullptr, "no alignment advice appeared")) return;
      advice = drive::GetText(box, 0xFFFF).value_or("(none)");
      if (!p.Check(drive::ClickButton(box, IDOK), "answering the advice")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the wizard stayed open after Ok");
    });
    ASSERT_TRUE(driver.started());
    result = wizard(0, 0, reinterpret_cast<uintptr_t>(block.data()), 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  // Searching backwards from position 0 can only match at the start, so this is a prefix test; the
  // rest of the advice is left open.
  EXPECT_EQ(advice.rfind("To get the best print-outs, you must align your cartridge.", 0), 0u) << advice;
  EXPECT_EQ(block, (std::array<uint8_t, 8>{5, 0, 1, 0, 20, 0, 1, 0}));
  // The count started at 900, so finding 0 shows that confirming the cartridge reset it.
  EXPECT_NE(ReadFile(kStateFile).find("left_ink_count = 0"), std::string::npos);
}

// Three exports run in turn and share one problem list. The assertion after each ends the test on
// a problem, so the next dialog starts with an empty list.
TEST_F(ZebAdv32OnScreen, PaperColourAndVersionDialogsShowAndAnswer) {
  Problems p;
  // The custom paper size: limited at the start, one step down with the
  // arrow key, OK.
  std::array<uint8_t, 6> paper = {250, 0, 0x2C, 0x01, 9, 9};  // 250 x 300
  int32_t result = -1;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Custom paper", kAppearMs);
      if (!p.Check(dialog != nullptr, "the paper dialog did not appear")) return;
      p.Check(drive::GetText(dialog, 1103) == "215", "width shown limited");
      // One step down from the limited width, 215 to 214.
      if (!p.Check(drive::PressKey(drive::Item(dialog, 1103), VK_DOWN), "down arrow in the width")) return;
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\paper-259.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!p.Check(drive::ClickButton(dialog, 1098), "clicking OK")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the paper dialog stayed open after OK");
    });
    ASSERT_TRUE(driver.started());
    result = Function("DoCustSize")(reinterpret_cast<uintptr_t>(paper.data()), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  // The height goes from 300 (0x012C) to 297 (0x0129) without being touched, and the trailing 9, 9
  // becomes the word 1.
  EXPECT_EQ(paper, (std::array<uint8_t, 6>{214, 0, 0x29, 0x01, 1, 0}));  // 214 x 297

  // The colour setting: saturation to its lowest with the Home key.
  std::array<uint8_t, 14> colour = {25, 0, 0xF9, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};  // red 25, green -7
  std::string saturationShown;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Color Setting", kAppearMs);
      if (!p.Check(dialog != nullptr, "the colour dialog did not appear")) return;
      if (!p.Check(drive::PressKey(drive::Item(dialog, 1081), VK_HOME), "Home on the saturation slider")) return;
      drive::WaitUntil([&] { return drive::GetText(dialog, 1117) == std::string("-100"); }, kCloseMs);
      saturationShown = drive::GetText(dialog, 1117).value_or("(none)");
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\color-251.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!p.Check(drive::ClickButton(dialog, IDOK), "clicking OK")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the colour dialog stayed open after OK");
    });
    ASSERT_TRUE(driver.started());
    result = Function("DebugEgg")(reinterpret_cast<uintptr_t>(colour.data()), 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(saturationShown, "-100");
  // Red and green come back unchanged. The saturation word is 0xFFCE, which is -50 as a signed
  // value, while the dialog showed -100: the stored number is half the displayed one here. The
  // last word becomes 1.
  EXPECT_EQ(colour, (std::array<uint8_t, 14>{25, 0, 0xF9, 0xFF, 0, 0, 0, 0, 0, 0, 0xCE, 0xFF, 1, 0}));

  // The version box: the libraries in the system folder have versions, the
  // driver and the model's plug-in are not there.
  std::string versions;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("ShowVersion", kAppearMs);
      if (!p.Check(dialog != nullptr, "the version box did not appear")) return;
      // The box puts its text into the static when it paints, which may
      // come a little after the window shows on a busy machine.
      drive::WaitUntil([&] { return !drive::GetText(dialog, 1153).value_or("").empty(); }, kAppearMs);
      versions = drive::GetText(dialog, 1153).value_or("(none)");
      const drive::Screenshot shot = drive::SaveScreenshot(dialog, g_screenshotFolder + "\\version-106.bmp");
      if (!p.Check(shot.saved, "screenshot: " + shot.error)) return;
      if (!p.Check(drive::ClickButton(dialog, 1151), "clicking OK")) return;
      p.Check(drive::WaitUntilClosed(dialog, kCloseMs), "the version box stayed open after OK");
    });
    ASSERT_TRUE(driver.started());
    result = Function("ShowVersion")(0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  // Nothing follows "Pelo.drv:" because that file is absent. Either line ending is accepted.
  EXPECT_EQ(versions.rfind("Pelo.drv:  \r\nZebAdv32.dll:  ", 0) == 0 ||
                versions.rfind("Pelo.drv:  \nZebAdv32.dll:  ", 0) == 0,
            true)
      << versions;
  // ZEBADV32_VERSION has to expand to a string literal, as it is joined to the text before it. The
  // other two libraries are checked only up to "1.".
  for (const char* line : {"ZebAdv32.dll:  " ZEBADV32_VERSION, "Pelomon.dll:  1.", "Pelo32.dll:  1."}) {
    EXPECT_NE(versions.find(line), std::string::npos) << line << " in " << versions;
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Runs before the argument count is checked because it removes the GoogleTest flags it
  // recognises from argc and argv, leaving the two paths at positions 1 and 2.
  testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: zebadv32_wine_tests ZEBADV32_DLL SCREENSHOT_FOLDER\n");
    // Differs from the 1 that RUN_ALL_TESTS returns for failed tests.
    return 2;
  }
  g_library = argv[1];
  g_screenshotFolder = argv[2];
  return RUN_ALL_TESTS();
}
