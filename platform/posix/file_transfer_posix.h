// What the host's spill file and printer share: a printer whose document is
// a file can take bytes from another file inside the kernel.
#pragma once

#include <cstdint>
#include <optional>

namespace q455::posix {

class FileBackedDocument {
 public:
  virtual ~FileBackedDocument() = default;
  // Appends `length` bytes of the file `fd` from `offset` to the document,
  // after what was written before. True when all were appended, false when
  // the transfer failed part way; no value when the kernel cannot copy
  // between these two files and nothing was appended.
  virtual std::optional<bool> AppendFromFile(int fd, uint64_t offset, uint64_t length) = 0;
};

}  // namespace q455::posix
