// Writes the arguments it was started with into the file that the
// environment variable Q455_ARGV_RECORD names, twice: as the C runtime split
// them and as CommandLineToArgvW splits the command line. Each argument is
// "<length>:<bytes>\n"; each list starts with "crt <count>\n" or
// "shell <count>\n". The file is written under another name and renamed,
// so a reader never sees it half written.
#include <windows.h>
//
#include <shellapi.h>

#include <cstdio>
#include <string>

namespace {

std::string Entry(const std::string& argument) { return std::to_string(argument.size()) + ":" + argument + "\n"; }

std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  if (n <= 0) return std::string();
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

}  // namespace

int main(int argc, char** argv) {
  char target[MAX_PATH * 2] = {};
  const DWORD n = GetEnvironmentVariableA("Q455_ARGV_RECORD", target, sizeof target);
  if (n == 0 || n >= sizeof target) return 2;
  std::string record = "crt " + std::to_string(argc) + "\n";
  for (int i = 0; i < argc; ++i) record += Entry(argv[i]);
  int count = 0;
  wchar_t** split = CommandLineToArgvW(GetCommandLineW(), &count);
  if (split == nullptr) return 3;
  record += "shell " + std::to_string(count) + "\n";
  for (int i = 0; i < count; ++i) record += Entry(Narrow(split[i]));
  LocalFree(split);

  const std::string partial = std::string(target) + ".partial";
  FILE* file = std::fopen(partial.c_str(), "wb");
  if (file == nullptr) return 4;
  const bool written = std::fwrite(record.data(), 1, record.size(), file) == record.size();
  if (std::fclose(file) != 0 || !written) return 4;
  return MoveFileExA(partial.c_str(), target, MOVEFILE_REPLACE_EXISTING) ? 0 : 4;
}
