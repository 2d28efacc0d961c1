// Port: the system's folders and the little file access the recorder needs
// (GetSystemDirectoryA, GetTempPathA, fopen/fclose).
#pragma once

#include <cstddef>
#include <optional>
#include <string>

namespace q455 {

class SystemFolders {
 public:
  virtual ~SystemFolders() = default;
  // The system folder, without a trailing separator. Empty optional when the
  // call fails or the path does not fit a buffer of bufferSize characters
  // (terminating zero included), as the Windows call does.
  virtual std::optional<std::string> GetSystemDirectoryA(size_t bufferSize) = 0;
  // The temporary folder, with its trailing separator; same failure rule.
  virtual std::optional<std::string> GetTempPathA(size_t bufferSize) = 0;
};

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // Opens the file for appending as raw bytes (fopen mode "a+b", creating it
  // when missing) and closes it again. False when it could not be opened.
  virtual bool TouchForAppend(const std::string& path) = 0;
};

}  // namespace q455
