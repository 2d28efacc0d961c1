// How the host's file-backed spoolers write a document: through a buffer,
// and from the recorder's spill file inside the kernel where it can.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace q455::posix {

// Writes all of `data`, again after interruptions; false on an error.
bool WriteAll(int fd, const uint8_t* data, size_t size);

class BufferedFileWriter {
 public:
  static constexpr size_t kBufferSize = 64 * 1024;

  // Writes to `fd` from now on (the caller keeps it open and closes it),
  // forgetting what was buffered for another file and any failure.
  void Reset(int fd);
  // False once a write to the file failed; later writes fail too.
  bool Write(const uint8_t* data, size_t size);
  // FileBackedDocument::AppendFromFile onto the file, after the buffer.
  std::optional<bool> AppendFromFile(int from, uint64_t offset, uint64_t length);
  bool Flush();
  // Forgets the buffered bytes (a document dropped).
  void Discard() { buffer_.clear(); }
  bool failed() const { return failed_; }

 private:
  int fd_ = -1;
  std::vector<uint8_t> buffer_;
  bool failed_ = false;
};

}  // namespace q455::posix
