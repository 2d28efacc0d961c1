/*
 * Starts programs and opens files through the Windows API, turning an argument vector into the
 * single command line that Windows expects. CreateProcessAndWait has CommandLineFromArguments
 * build that line, which in turn passes each argument after the program through QuoteArgument;
 * ShellExecuteOpen quotes its one parameter the same way. No state is kept between calls.
 */
#include "platform/win32/scan_shell_win32.h"

#include <windows.h>
//
#include <shellapi.h>

namespace q455::win32 {

// For example, a"b becomes "a\"b", and an empty argument becomes "" so that it still counts as
// one.
std::string QuoteArgument(const std::string& argument) {
  if (!argument.empty() && argument.find_first_of(" \t\n\v\"") == std::string::npos) return argument;
  std::string quoted = "\"";
  size_t backslashes = 0;
  for (const char c : argument) {
    if (c == '\\') {
      ++backslashes;
      continue;
    }
    // Backslashes are literal unless a quote follows them.
    quoted.append(c == '"' ? backslashes * 2 + 1 : backslashes, '\\');
    backslashes = 0;
    quoted += c;
  }
  quoted.append(backslashes * 2, '\\');
  quoted += '"';
  return quoted;
}

std::optional<std::string> CommandLineFromArguments(const std::vector<std::string>& arguments) {
  if (arguments.empty() || arguments[0].empty()) return std::nullopt;
  const std::string& program = arguments[0];
  if (program.find_first_of("\"\r\n") != std::string::npos) return std::nullopt;
  const bool quoted = program.find_first_of(" \t") != std::string::npos;
  std::string line;
  if (quoted) line += '"';
  line += program;
  if (quoted) line += '"';
  for (size_t i = 1; i < arguments.size(); ++i) {
    line += ' ';
    line += QuoteArgument(arguments[i]);
  }
  return line;
}

intptr_t Win32Shell::ShellExecuteOpen(const std::string& file, const std::string& parameter) {
  const std::string quoted = QuoteArgument(parameter);
  return reinterpret_cast<intptr_t>(
      ::ShellExecuteA(nullptr, "open", file.c_str(), quoted.c_str(), nullptr, SW_SHOWNORMAL));
}

std::string Win32Shell::GetShortPathNameA(const std::string& path) {
  std::string buffer(MAX_PATH, '\0');
  for (int attempt = 0; attempt < 3; ++attempt) {
    const DWORD n = ::GetShortPathNameA(path.c_str(), buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return path;
    // Too small: n is the size needed, its terminator included.
    if (n >= buffer.size()) {
      buffer.assign(n + 1, '\0');
      continue;
    }
    buffer.resize(n);
    return buffer;
  }
  return path;
}

bool Win32Shell::CreateProcessAndWait(const std::vector<std::string>& arguments) {
  // The line repeats the program's name because the child takes its first word as argv[0].
  const std::optional<std::string> line = CommandLineFromArguments(arguments);
  if (!line) return false;
  // CreateProcessA may write into the command line.
  std::string writable = *line;
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESHOWWINDOW;
  startup.wShowWindow = SW_SHOWNORMAL;
  PROCESS_INFORMATION process{};
  if (!::CreateProcessA(arguments[0].c_str(), writable.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup,
                        &process)) {
    return false;
  }
  // Closing a handle does not end the process; only the process handle is needed for the wait,
  // which has no time limit.
  CloseHandle(process.hThread);
  WaitForSingleObject(process.hProcess, INFINITE);
  CloseHandle(process.hProcess);
  // True means the program was started; its exit code is not read.
  return true;
}

}  // namespace q455::win32
