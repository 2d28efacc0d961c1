// Stands in for the user of ZorvexMFP.exe in tests: starts a program, and
// while it runs presses OK (IDOK) in every dialog it shows whose OK button
// is enabled (the save dialog, the print setup dialog, message boxes), each
// once and again if it is still there two seconds later. Every dialog pressed is written to LOG as
// "<caption>|<text of its message, if any>". The exit status is the
// program's, or 120 when it cannot be started.
//
//   zorvex_dialog_presser.exe LOG PROGRAM [ARGUMENT...]
#include <windows.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "platform/win32/scan_shell_win32.h"

namespace {

constexpr int kMessageTextId = 0xFFFF;  // the static text of a message box

struct Search {
  DWORD process;
  std::vector<HWND> dialogs;
};

BOOL CALLBACK CollectDialogs(HWND window, LPARAM parameter) {
  auto* search = reinterpret_cast<Search*>(parameter);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  char name[32] = {};
  GetClassNameA(window, name, sizeof name);
  // Only dialogs with an OK button the user could press: the program's own
  // main window is a dialog too, with its buttons disabled.
  const HWND ok = GetDlgItem(window, IDOK);
  if (process == search->process && std::string(name) == "#32770" && IsWindowVisible(window) &&
      IsWindowEnabled(window) && ok != nullptr && IsWindowEnabled(ok)) {
    search->dialogs.push_back(window);
  }
  return TRUE;
}

std::string Text(HWND window) {
  char text[1024] = {};
  if (window != nullptr) GetWindowTextA(window, text, sizeof text);
  return text;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: %s LOG PROGRAM [ARGUMENT...]\n", argv[0]);
    return 2;
  }
  FILE* log = std::fopen(argv[1], "wb");
  if (log == nullptr) return 2;
  const std::vector<std::string> arguments(argv + 2, argv + argc);
  const std::optional<std::string> line = q455::win32::CommandLineFromArguments(arguments);
  std::string writable = line.value_or("");
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!line || !CreateProcessA(arguments[0].c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                               &startup, &process)) {
    std::fprintf(stderr, "cannot start %s\n", arguments[0].c_str());
    std::fclose(log);
    return 120;
  }
  CloseHandle(process.hThread);
  std::map<HWND, DWORD> pressedAt;
  while (WaitForSingleObject(process.hProcess, 100) == WAIT_TIMEOUT) {
    Search search{process.dwProcessId, {}};
    EnumWindows(CollectDialogs, reinterpret_cast<LPARAM>(&search));
    const DWORD now = GetTickCount();
    for (const HWND dialog : search.dialogs) {
      const auto pressed = pressedAt.find(dialog);
      if (pressed != pressedAt.end() && now - pressed->second < 2000) continue;
      if (pressed == pressedAt.end()) {
        std::fprintf(log, "%s|%s\n", Text(dialog).c_str(), Text(GetDlgItem(dialog, kMessageTextId)).c_str());
        std::fflush(log);
      }
      pressedAt[dialog] = now;
      PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED), 0);
    }
  }
  DWORD status = 1;
  GetExitCodeProcess(process.hProcess, &status);
  CloseHandle(process.hProcess);
  std::fclose(log);
  return static_cast<int>(status);
}
