// The scan program's shell port on Windows: ShellExecuteA, GetShortPathNameA
// and CreateProcessA with a wait. Arguments are quoted so that the started
// program's CommandLineToArgvW (and the C runtime's argv) gives back each
// one exactly; no command interpreter ever reads them.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "platform/scan_platform.h"

namespace q455::win32 {

// One argument after the program's name, quoted where it has to be: as it
// is when it is not empty and holds no blank, tab, newline or quote; else
// in quotes, each quote preceded by a backslash, and the backslashes in
// front of a quote or of the closing quote doubled.
std::string QuoteArgument(const std::string& argument);

// The command line of an argument vector. The program's name (the first
// argument) is read by other rules, without backslash escapes: it is put in
// quotes when it holds a blank or tab. No value when there is no program,
// or its name holds a quote or a line break (no Windows path does, and no
// quoting can carry it).
std::optional<std::string> CommandLineFromArguments(const std::vector<std::string>& arguments);

class Win32Shell final : public Shell {
 public:
  intptr_t ShellExecuteOpen(const std::string& file, const std::string& parameter) override;
  std::string GetShortPathNameA(const std::string& path) override;
  // The program is arguments[0] as given, passed as the application name:
  // no search path and no ".exe" added, so a program path with blanks
  // cannot start another program named by its first word.
  bool CreateProcessAndWait(const std::vector<std::string>& arguments) override;
};

}  // namespace q455::win32
