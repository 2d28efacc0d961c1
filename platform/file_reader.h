// Port: reading files (CreateFileA and ReadFile, or fopen and fread). Paths
// are given in the Windows form the callers build; the adapter maps them
// onto its OS.
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace q455 {

class FileReader {
 public:
  virtual ~FileReader() = default;
  // The file's first bytes, at most `limit` of them (fewer when the file is
  // shorter); no value when it cannot be opened or read.
  virtual std::optional<std::string> ReadFileStart(const std::string& path, size_t limit) = 0;
  // The whole of the library file the OS loader would load for `path` (a
  // full path such as "C:\WINDOWS\system32\Pelo32.dll"): on Windows that
  // file; on the host the file the loader's "X.dll is libX.so" rule names,
  // found regardless of case. No value when it is missing, is not a regular
  // file, cannot be read or holds more than `limit` bytes.
  virtual std::optional<std::string> ReadLibraryFile(const std::string& path, size_t limit) = 0;
};

}  // namespace q455
