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

std::string g_library;
std::string g_screenshotFolder;
constexpr DWORD kAppearMs = 30000;
constexpr DWORD kCloseMs = 10000;
constexpr const char* kStateFile = "C:\\pelomon\\state.txt";

// What the driver thread could not do, in order.
struct Problems {
  std::vector<std::string> list;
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

std::string ReadFile(const char* path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class ZebAdv32OnScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    ::CreateDirectoryA("C:\\pelomon", nullptr);
    ::DeleteFileA("C:\\pelomon\\pelomon.log");
    std::ofstream(kStateFile, std::ios::binary)
        << "alignment_a = 4\nalignment_b = 20\nalignment_c = 40\nalignment_d = 7\nalignment_h = 2\n";
    module = ::LoadLibraryA(g_library.c_str());
    ASSERT_NE(module, nullptr) << "cannot load " << g_library;
  }
  void TearDown() override {
    if (module != nullptr) ::FreeLibrary(module);
  }
  Export Function(const char* name) {
    return reinterpret_cast<Export>(reinterpret_cast<void*>(::GetProcAddress(module, name)));
  }

  // Clicks OK with `bad` typed into the edit and answers the range message:
  // true when the message came with this text and the dialog stayed open.
  static bool RangeMessageKeepsTheDialogOpen(Problems& p, HWND dialog, int edit, const std::string& bad,
                                             const std::string& message, bool byEnter) {
    if (!p.Check(drive::SetText(dialog, edit, bad), "typing " + bad)) return false;
    const bool sent = byEnter ? drive::PostKey(drive::Item(dialog, edit), VK_RETURN) : drive::PostClick(dialog, 1098);
    if (!p.Check(sent, "pressing OK or Enter")) return false;
    const HWND box = drive::WaitForDialog("ZebAdv32", kAppearMs);
    if (!p.Check(box != nullptr, "no range message appeared")) return false;
    const std::optional<std::string> text = drive::GetText(box, 0xFFFF);
    if (!p.Check(text == message, "range message: \"" + text.value_or("(none)") + "\"")) return false;
    if (!p.Check(drive::ClickButton(box, IDOK) && drive::WaitUntilClosed(box, kCloseMs), "answering the message"))
      return false;
    return p.Check(::IsWindowVisible(dialog) != FALSE, "the dialog closed after the range message");
  }

  HMODULE module = nullptr;
};

TEST_F(ZebAdv32OnScreen, DoAlignShowsThePrinterValuesLimitedAndWritesWhatTheUserConfirmed) {
  const Export doAlign = Function("DoAlign");
  ASSERT_NE(doAlign, nullptr);
  Problems p;
  std::string shownB;
  std::array<uint8_t, 12> block;
  block.fill(0xEE);
  int32_t result = -1;
  {
    drive::DriverThread driver([&] {
      const HWND dialog = drive::WaitForDialog("Alignment", kAppearMs);
      if (!p.Check(dialog != nullptr, "the alignment dialog did not appear")) return;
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
    ASSERT_TRUE(driver.started());
    result = doAlign(3, 9, reinterpret_cast<uintptr_t>(block.data()), 0, 0, 0, 0, 0, 0, 0);
  }
  ASSERT_TRUE(p.list.empty()) << p.Joined();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(shownB, "15") << "B = 20 from the printer is shown limited";
  EXPECT_EQ(block, (std::array<uint8_t, 12>{17, 0, 15, 0, 8, 0, 30, 0, 2, 0, 1, 0}));
  const std::string state = ReadFile(kStateFile);
  for (const char* line : {"alignment_a = 17", "alignment_b = 15", "alignment_c = 30", "alignment_d = 8"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
  }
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
  EXPECT_EQ(result, 1);
  EXPECT_EQ(afterEnter, "30") << "Enter limits the value and keeps the dialog open";
  std::array<uint8_t, 12> untouched;
  untouched.fill(0xEE);
  EXPECT_EQ(block, untouched);
  EXPECT_EQ(ReadFile("C:\\pelomon\\pelomon.log").find("MonSetAlignment"), std::string::npos);
}

}  // namespace

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  if (argc < 3) {
    std::fprintf(stderr, "usage: zebadv32_wine_tests ZEBADV32_DLL SCREENSHOT_FOLDER\n");
    return 2;
  }
  g_library = argv[1];
  g_screenshotFolder = argv[2];
  return RUN_ALL_TESTS();
}
