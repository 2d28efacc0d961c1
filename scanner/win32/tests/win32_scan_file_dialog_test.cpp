// The save dialog adapter under Wine, on a display: a second thread works
// the common dialog as a user would (the type list, the name box, the Save
// and Cancel buttons) while the test's thread shows it.
#include <windows.h>
//
#include <commdlg.h>
#include <dlgs.h>
#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/win32/scan_file_dialogs_win32.h"

namespace {

using q455::SaveFileHooks;
using q455::SaveFileRequest;
using q455::SaveFileResult;
using q455::win32::NulSeparatedFilter;
using q455::win32::SplitDialogPath;
using q455::win32::Win32FileDialogs;

TEST(SaveDialogFilterTest, BarsBecomeNulsAndTheTextEndsInTwoNuls) {
  using namespace std::string_literals;
  const struct {
    std::string filter, converted;
  } cases[] = {
      {"Text Files (*.txt)|*.txt|RTF Files (*.rtf)|*.rtf||",
       "Text Files (*.txt)\0*.txt\0RTF Files (*.rtf)\0*.rtf\0\0\0\0"s},
      {"Tiff files (*.tif)|*.tif", "Tiff files (*.tif)\0*.tif\0\0"s},
      {"", "\0\0"s},
  };
  for (const auto& c : cases) EXPECT_EQ(NulSeparatedFilter(c.filter), c.converted) << c.filter;
}

TEST(SaveDialogPathTest, SplitsAtTheLastSeparator) {
  const struct {
    std::string path, folder, name;
  } cases[] = {
      {"C:\\users\\me\\Documents\\scan 1.tif", "C:\\users\\me\\Documents", "scan 1.tif"},
      {"C:\\a.bmp", "C:", "a.bmp"},
      {"Z:/tmp/x.png", "Z:/tmp", "x.png"},
      {"name.bmp", "", "name.bmp"},
  };
  for (const auto& c : cases) {
    std::string folder = "old", name = "old";
    SplitDialogPath(c.path, folder, name);
    EXPECT_EQ(folder, c.folder) << c.path;
    EXPECT_EQ(name, c.name) << c.path;
  }
}

// Records the notifications; the first confirmation is refused.
class RecordingHooks : public SaveFileHooks {
 public:
  std::optional<std::string> OnTypeChange(const std::string& name, int index) override {
    std::lock_guard<std::mutex> lock(mutex);
    typeChanges.push_back(name + "|" + std::to_string(index));
    return name + ".type" + std::to_string(index);
  }
  bool OnFileNameOk(const std::string& folder, const std::string& name, int index) override {
    std::lock_guard<std::mutex> lock(mutex);
    confirmations.push_back(folder + "|" + name + "|" + std::to_string(index));
    return confirmations.size() > 1;
  }
  size_t TypeChanges() {
    std::lock_guard<std::mutex> lock(mutex);
    return typeChanges.size();
  }
  size_t Confirmations() {
    std::lock_guard<std::mutex> lock(mutex);
    return confirmations.size();
  }

  std::mutex mutex;
  std::vector<std::string> typeChanges, confirmations;
};

bool WaitFor(const std::function<bool()>& condition, int milliseconds = 20000) {
  for (int waited = 0; waited < milliseconds; waited += 50) {
    if (condition()) return true;
    Sleep(50);
  }
  return condition();
}

BOOL CALLBACK FindOurDialog(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (process == GetCurrentProcessId() && std::string(name) == "#32770" && IsWindowVisible(window) &&
      GetDlgItem(window, cmb1) != nullptr) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The visible save dialog of this process, once it is there.
HWND AwaitDialog() {
  HWND dialog = nullptr;
  WaitFor([&] {
    EnumWindows(FindOurDialog, reinterpret_cast<LPARAM>(&dialog));
    return dialog != nullptr;
  });
  return dialog;
}

HWND NameBox(HWND dialog) {
  const HWND combo = GetDlgItem(dialog, cmb13);
  return combo != nullptr ? combo : GetDlgItem(dialog, edt1);
}

std::string Text(HWND window) {
  char text[2048] = {};
  GetWindowTextA(window, text, sizeof text);
  return text;
}

// Picks type `index` in the type list as the list itself would tell the
// dialog.
void PickType(HWND dialog, int index) {
  const HWND list = GetDlgItem(dialog, cmb1);
  SendMessageA(list, CB_SETCURSEL, static_cast<WPARAM>(index - 1), 0);
  SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(cmb1, CBN_SELENDOK), reinterpret_cast<LPARAM>(list));
}

void Press(HWND dialog, int button) { PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0); }

LOGFONTA FontOf(HWND window) {
  LOGFONTA font{};
  const auto handle = reinterpret_cast<HFONT>(SendMessageA(window, WM_GETFONT, 0, 0));
  if (handle != nullptr) GetObjectA(handle, sizeof font, &font);
  return font;
}

class Win32FileDialogTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    folder = std::string(temp) + "q455-save-" + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
  }
  void TearDown() override { RemoveDirectoryA(folder.c_str()); }

  // Runs `user` on a second thread while the dialog is shown here; what it
  // finds wrong comes back in `problems`.
  std::optional<SaveFileResult> Show(const SaveFileRequest& request, SaveFileHooks& hooks,
                                     const std::function<void(HWND)>& user) {
    std::thread worker([&] {
      const HWND dialog = AwaitDialog();
      if (dialog == nullptr) {
        Problem("the dialog never showed");
        return;
      }
      user(dialog);
    });
    std::optional<SaveFileResult> result = dialogs.GetSaveFileNameA(request, hooks);
    worker.join();
    return result;
  }
  void Problem(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex);
    problems.push_back(text);
  }

  Win32FileDialogs dialogs;
  std::string folder;
  std::mutex mutex;
  std::vector<std::string> problems;
};

// The type change rewrites the name box with the hook's text, a refused
// name keeps the dialog open, the accepted one ends it with its type; the
// dialog wears the menu font and is in front.
TEST_F(Win32FileDialogTest, HooksSteerTheNameAndTheConfirmation) {
  SaveFileRequest request;
  request.filter = "Bitmap files (*.bmp)|*.bmp|Tiff files (*.tif)|*.tif||";
  request.fileName = "Image1";
  request.initialFolder = folder;
  request.overwritePrompt = true;
  request.menuFontAndForeground = true;
  RecordingHooks hooks;
  NONCLIENTMETRICSA metrics{};
  metrics.cbSize = sizeof metrics;
  ASSERT_TRUE(SystemParametersInfoA(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0));

  std::string initialName, changedName, foreground;
  bool openAfterRefusal = false;
  std::vector<std::string> fonts;
  const std::optional<SaveFileResult> result = Show(request, hooks, [&](HWND dialog) {
    WaitFor([&] { return GetForegroundWindow() == dialog; }, 5000);
    foreground = GetForegroundWindow() == dialog ? "dialog" : "other";
    for (const HWND window : {dialog, NameBox(dialog), GetDlgItem(dialog, cmb1), GetDlgItem(dialog, IDOK)}) {
      const LOGFONTA font = FontOf(window);
      fonts.push_back(std::string(font.lfFaceName) + "/" + std::to_string(font.lfHeight));
    }
    initialName = Text(NameBox(dialog));
    PickType(dialog, 2);
    if (!WaitFor([&] { return hooks.TypeChanges() == 1; })) Problem("no type change reached the hook");
    changedName = Text(NameBox(dialog));
    SetWindowTextA(NameBox(dialog), "refused.tif");
    Press(dialog, IDOK);
    if (!WaitFor([&] { return hooks.Confirmations() == 1; })) Problem("no confirmation reached the hook");
    Sleep(500);
    openAfterRefusal = IsWindow(dialog) && IsWindowVisible(dialog);
    SetWindowTextA(NameBox(dialog), "kept name.tif");
    Press(dialog, IDOK);
    if (!WaitFor([&] { return !IsWindow(dialog); })) {
      Problem("the dialog stayed open after the accepted name");
      Press(dialog, IDCANCEL);
    }
  });

  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(initialName, "Image1");
  EXPECT_EQ(changedName, "Image1.type2");
  EXPECT_EQ(hooks.typeChanges, std::vector<std::string>{"Image1|2"});
  EXPECT_TRUE(openAfterRefusal);
  EXPECT_EQ(hooks.confirmations, (std::vector<std::string>{folder + "|refused.tif|2", folder + "|kept name.tif|2"}));
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->path, folder + "\\kept name.tif");
  EXPECT_EQ(result->filterIndex, 2);
  const std::string menuFont =
      std::string(metrics.lfMenuFont.lfFaceName) + "/" + std::to_string(metrics.lfMenuFont.lfHeight);
  EXPECT_EQ(fonts, std::vector<std::string>(4, menuFont));
  EXPECT_EQ(foreground, "dialog");
}

// A name longer than 127 characters comes back whole. The type list starts
// at the requested type, and a name without an extension gets that type's:
// the dialog adds one only when it was given a default extension.
TEST_F(Win32FileDialogTest, LongNamesAreKeptAndTheDefaultExtensionAdded) {
  SaveFileRequest request;
  request.filter = "Text Files (*.txt)|*.txt|RTF Files (*.rtf)|*.rtf||";
  request.filterIndex = 2;
  request.defaultExtension = "txt";
  request.initialFolder = folder;
  request.pathMustExist = true;
  SaveFileHooks plain;
  const std::string name(150, 'n');
  int listed = -1;
  const std::optional<SaveFileResult> result = Show(request, plain, [&](HWND dialog) {
    listed = static_cast<int>(SendMessageA(GetDlgItem(dialog, cmb1), CB_GETCURSEL, 0, 0));
    SetWindowTextA(NameBox(dialog), name.c_str());
    Press(dialog, IDOK);
    if (!WaitFor([&] { return !IsWindow(dialog); })) {
      Problem("the dialog stayed open");
      Press(dialog, IDCANCEL);
    }
  });
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_EQ(listed, 1);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->path, folder + "\\" + name + ".rtf");
  EXPECT_EQ(result->filterIndex, 2);
}

BOOL CALLBACK FindMessageBox(HWND window, LPARAM found) {
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  if (process == GetCurrentProcessId() && std::string(name) == "#32770" && IsWindowVisible(window) &&
      GetDlgItem(window, cmb1) == nullptr && GetDlgItem(window, 0xFFFF) != nullptr) {
    *reinterpret_cast<HWND*>(found) = window;
    return FALSE;
  }
  return TRUE;
}

// The text of the message box this process shows, once it is there, after
// which `button` answers it. Empty when none came. (Wine's captions are its
// own: none on the first box below, "Error" on the question.)
std::string AnswerMessageBox(int button) {
  HWND box = nullptr;
  WaitFor(
      [&] {
        box = nullptr;
        EnumWindows(FindMessageBox, reinterpret_cast<LPARAM>(&box));
        return box != nullptr;
      },
      10000);
  if (box == nullptr) return "";
  const std::string seen = Text(GetDlgItem(box, 0xFFFF));
  PostMessageA(box, WM_COMMAND, MAKEWPARAM(button, BN_CLICKED), 0);
  WaitFor([&] { return !IsWindow(box); }, 5000);
  return seen;
}

// The system's own checks, which the headless dialog copies with the same
// texts: a folder that does not exist is refused, and an existing file is
// replaced only after a yes (the first no keeps the dialog open).
TEST_F(Win32FileDialogTest, AMissingFolderIsRefusedAndAnExistingFileNeedsAYes) {
  const std::string existing = folder + "\\old.bmp";
  const HANDLE file = CreateFileA(existing.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  CloseHandle(file);
  SaveFileRequest request;
  request.filter = "Bitmap files (*.bmp)|*.bmp||";
  request.fileName = "Image1";
  request.initialFolder = folder;
  request.overwritePrompt = true;
  request.pathMustExist = true;
  SaveFileHooks plain;
  std::vector<std::string> boxes;
  bool openAfterNo = false;
  const std::optional<SaveFileResult> result = Show(request, plain, [&](HWND dialog) {
    SetWindowTextA(NameBox(dialog), "nosuch\\a.bmp");
    Press(dialog, IDOK);
    boxes.push_back(AnswerMessageBox(IDOK));
    SetWindowTextA(NameBox(dialog), "old.bmp");
    Press(dialog, IDOK);
    boxes.push_back(AnswerMessageBox(IDNO));
    Sleep(300);
    openAfterNo = IsWindow(dialog) && IsWindowVisible(dialog);
    Press(dialog, IDOK);
    boxes.push_back(AnswerMessageBox(IDYES));
    if (!WaitFor([&] { return !IsWindow(dialog); })) {
      Problem("the dialog stayed open after the yes");
      Press(dialog, IDCANCEL);
    }
  });
  DeleteFileA(existing.c_str());
  EXPECT_EQ(problems, std::vector<std::string>{});
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0], q455::kPathMissing);
  EXPECT_EQ(boxes[1], q455::kReplaceQuestion);
  EXPECT_EQ(boxes[2], boxes[1]);
  EXPECT_TRUE(openAfterNo);
  ASSERT_TRUE(result.has_value());
  EXPECT_EQ(result->path, existing);
}

TEST_F(Win32FileDialogTest, CancelGivesNoResult) {
  SaveFileRequest request;
  request.filter = "Tiff files (*.tif)|*.tif||";
  request.fileName = "Image7";
  request.initialFolder = folder;
  RecordingHooks hooks;
  const std::optional<SaveFileResult> result = Show(request, hooks, [&](HWND dialog) { Press(dialog, IDCANCEL); });
  EXPECT_EQ(problems, std::vector<std::string>{});
  EXPECT_FALSE(result.has_value());
  EXPECT_TRUE(hooks.confirmations.empty());
}

}  // namespace
