// The descriptor spooler: a document goes into an unnamed temporary file
// (O_TMPFILE, or a named one removed the moment it is made), which the
// kernel frees with the last descriptor, and is copied to the printer's
// descriptor at EndDocPrinter.
#include "platform/posix/fd_spooler_posix.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/posix/buffered_file_posix.h"
#include "platform/posix/file_transfer_posix.h"

namespace q455::posix {
namespace {

std::string TemporaryFolder() {
  const char* dir = std::getenv("TMPDIR");
  return (dir != nullptr && dir[0] != '\0') ? dir : "/tmp";
}

int OpenUnnamedFile() {
  const std::string dir = TemporaryFolder();
  int fd = ::open(dir.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return fd;
  std::string path = dir + "/q455-document-XXXXXX";
  fd = ::mkostemp(path.data(), O_CLOEXEC);
  if (fd < 0) return -1;
  ::unlink(path.c_str());
  return fd;
}

class FdPrinterConnection final : public PrinterConnection, public FileBackedDocument {
 public:
  explicit FdPrinterConnection(int out) : out_(out) {}
  ~FdPrinterConnection() override { ClosePrinter(); }
  FdPrinterConnection(const FdPrinterConnection&) = delete;
  FdPrinterConnection& operator=(const FdPrinterConnection&) = delete;

  uint32_t StartDocPrinterA(const std::string&, const std::string&) override {
    if (closed_ || file_ >= 0) return 0;
    file_ = OpenUnnamedFile();
    if (file_ < 0) return 0;
    pageOpen_ = false;
    writer_.Reset(file_);
    return ++jobId_;
  }

  bool StartPagePrinter() override {
    if (file_ < 0 || pageOpen_) return false;
    pageOpen_ = true;
    return true;
  }

  bool EndPagePrinter() override {
    if (file_ < 0 || !pageOpen_) return false;
    pageOpen_ = false;
    return true;
  }

  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    if (file_ < 0 || writer_.failed()) return false;
    if (size == 0) return true;
    if (data == nullptr) return false;
    return writer_.Write(data, size);
  }

  std::optional<bool> AppendFromFile(int from, uint64_t offset, uint64_t length) override {
    if (file_ < 0) return false;
    return writer_.AppendFromFile(from, offset, length);
  }

  // The document reaches the descriptor only here, whole or (when the
  // descriptor fails part way) cut short with a failed result.
  bool EndDocPrinter() override {
    if (file_ < 0) return false;
    bool ok = writer_.Flush() && CopyToOutput();
    Drop();
    return ok;
  }

  bool AbortPrinter() override {
    if (file_ < 0) return false;
    Drop();
    return true;
  }

  bool ClosePrinter() override {
    if (closed_) return false;
    closed_ = true;
    if (file_ >= 0) Drop();  // an unended document is never sent
    return true;
  }

 private:
  bool CopyToOutput() {
    std::vector<uint8_t> chunk(BufferedFileWriter::kBufferSize);
    off_t at = 0;
    for (;;) {
      const ssize_t n = ::pread(file_, chunk.data(), chunk.size(), at);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) return false;
      if (n == 0) return true;
      if (!WriteAll(out_, chunk.data(), static_cast<size_t>(n))) return false;
      at += n;
    }
  }

  void Drop() {
    ::close(file_);
    file_ = -1;
    writer_.Discard();
    pageOpen_ = false;
  }

  int out_;
  int file_ = -1;
  uint32_t jobId_ = 0;
  BufferedFileWriter writer_;
  bool pageOpen_ = false;
  bool closed_ = false;
};

class FdSpooler final : public PrinterSpooler {
 public:
  explicit FdSpooler(int fd) : fd_(fd) {}
  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string&) override {
    if (fd_ < 0) return nullptr;
    return std::make_unique<FdPrinterConnection>(fd_);
  }

 private:
  int fd_;
};

}  // namespace

PrinterSpooler& StdoutPrinterSpooler() {
  static FdSpooler spooler(STDOUT_FILENO);
  return spooler;
}

std::unique_ptr<PrinterSpooler> MakeFdPrinterSpooler(int fd) { return std::make_unique<FdSpooler>(fd); }

}  // namespace q455::posix
