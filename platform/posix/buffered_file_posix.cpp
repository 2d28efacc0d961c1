/*
 * Gathers small writes in memory and sends them to a descriptor in order. Write and AppendFromFile
 * both empty the buffer through Flush before moving bytes directly, so nothing overtakes earlier
 * data. A failed write sets failed_, which lasts until Reset.
 */
#include "platform/posix/buffered_file_posix.h"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>

namespace q455::posix {

bool WriteAll(int fd, const uint8_t* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    // A write may take only part of the range; the loop goes on with the rest.
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

void BufferedFileWriter::Reset(int fd) {
  fd_ = fd;
  failed_ = false;
  buffer_.clear();
  buffer_.reserve(kBufferSize);
}

bool BufferedFileWriter::Write(const uint8_t* data, size_t size) {
  if (failed_) return false;
  // With 65,000 bytes held, 536 more fill the buffer exactly and stay; 537 flush it first.
  if (buffer_.size() + size <= kBufferSize) {
    buffer_.insert(buffer_.end(), data, data + size);
    return true;
  }
  if (!Flush()) return false;
  if (size >= kBufferSize) {
    failed_ = !WriteAll(fd_, data, size);
    return !failed_;
  }
  buffer_.insert(buffer_.end(), data, data + size);
  return true;
}

// copy_file_range moves the bytes between the two files inside the kernel;
// file systems that cannot (or two different ones on older kernels) refuse
// the first call, and the caller copies instead.
std::optional<bool> BufferedFileWriter::AppendFromFile(int from, uint64_t offset, uint64_t length) {
  constexpr uint64_t kMaxTransfer = 1u << 30;
  if (!Flush()) return false;
  bool first = true;
  while (length > 0) {
    if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
    auto at = static_cast<off_t>(offset);
    const ssize_t n =
        ::copy_file_range(from, &at, fd_, nullptr, static_cast<size_t>(std::min<uint64_t>(length, kMaxTransfer)), 0);
    if (n < 0 && errno == EINTR) continue;
    // Only before any byte has moved may the caller copy instead; later, its copy would repeat
    // bytes already appended.
    if (n < 0 && first && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
      return std::nullopt;
    }
    // Zero means the source ended before `length` bytes, which counts as failure.
    if (n <= 0) {
      failed_ = true;
      return false;
    }
    first = false;
    offset += static_cast<uint64_t>(n);
    length -= static_cast<uint64_t>(n);
  }
  return true;
}

bool BufferedFileWriter::Flush() {
  if (buffer_.empty()) return !failed_;
  if (!failed_) failed_ = !WriteAll(fd_, buffer_.data(), buffer_.size());
  // Cleared after a failure too; failed_ keeps the result false.
  buffer_.clear();
  return !failed_;
}

}  // namespace q455::posix
