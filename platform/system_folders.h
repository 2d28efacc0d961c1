// Port: the system's folders and the little file access the recorder needs
// (GetSystemDirectoryA, GetTempPathA, fopen/fclose, and a scratch file in
// the temporary folder).
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/printer_spooler.h"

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

// A scratch file that holds data moved out of memory. Only this process can
// open it; it is removed when the object goes away, and by the OS when the
// process ends without that (it has no name on the host, and is opened for
// deletion on close on Windows).
class SpillFile {
 public:
  virtual ~SpillFile() = default;
  // Appends the bytes at the end of the file; false when not all of them
  // were written (disk full, I/O error). The file is unusable afterwards.
  virtual bool Append(const uint8_t* data, size_t size) = 0;
  // Reads exactly `size` bytes starting at `offset`; false on an error or
  // when the file ends first.
  virtual bool ReadAt(uint64_t offset, uint8_t* data, size_t size) = 0;
  // Sends `length` bytes from `offset` to an open printer without passing
  // them through this process, where the OS can: true when all were sent,
  // false when the transfer failed part way. No value when the OS cannot do
  // it for this printer and nothing was sent; the caller then reads the
  // bytes and writes them itself.
  virtual std::optional<bool> SendTo(uint64_t offset, uint64_t length, PrinterConnection& printer) {
    return std::nullopt;
  }
};

class FileAccess {
 public:
  virtual ~FileAccess() = default;
  // Creates a spill file in `folder` (a folder path with its trailing
  // separator, as GetTempPathA gives it); null when it cannot be created.
  virtual std::unique_ptr<SpillFile> CreateSpillFile(const std::string& folder) = 0;
  // Opens the file for appending as raw bytes (fopen mode "a+b", creating it
  // when missing) and closes it again. False when it could not be opened.
  virtual bool TouchForAppend(const std::string& path) = 0;
};

}  // namespace q455
