// Port: reading the start of a file (CreateFileA and ReadFile, or fopen and
// fread). Paths are given in the Windows form the callers build; the
// adapter maps them onto its OS.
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
};

}  // namespace q455
