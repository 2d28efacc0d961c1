// The descriptor spooler: what is written of a document goes into an
// unnamed temporary file (O_TMPFILE, or a named one removed the moment it
// is made), which the kernel frees with the last descriptor; sheets appended
// from the recorder's spill file stay there. At EndDocPrinter the pieces
// are copied to the printer's descriptor in order.
#include "platform/posix/fd_spooler_posix.h"

#include <fcntl.h>
#include <sys/sendfile.h>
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
    written_ += size;
    return writer_.Write(data, size);
  }

  // The recorder's spill file is final when its sheets are appended: the
  // document takes them by reference (a descriptor of its own on the file)
  // and sends them from there at its end, so they are written once less.
  std::optional<bool> AppendFromFile(int from, uint64_t offset, uint64_t length) override {
    if (file_ < 0 || writer_.failed()) return false;
    if (length == 0) return true;
    const int kept = ::fcntl(from, F_DUPFD_CLOEXEC, 0);
    if (kept < 0) return std::nullopt;  // the caller copies instead
    CloseWrittenPiece();
    pieces_.push_back({kept, offset, length});
    return true;
  }

  // The document reaches the descriptor only here, whole or (when the
  // descriptor fails part way) cut short with a failed result.
  bool EndDocPrinter() override {
    if (file_ < 0) return false;
    CloseWrittenPiece();
    bool ok = writer_.Flush();
    for (const Piece& piece : pieces_) ok = ok && CopyToOutput(piece);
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
  // A stretch of the document: bytes of the document's own file or of a
  // file appended by reference.
  struct Piece {
    int fd;  // file_, or a descriptor the document owns
    uint64_t offset, length;
  };

  // The bytes written since the last piece become a piece of their own.
  void CloseWrittenPiece() {
    if (written_ > pieceStart_) pieces_.push_back({file_, pieceStart_, written_ - pieceStart_});
    pieceStart_ = written_;
  }

  // The kernel copies between the files (sendfile takes any descriptor to
  // write to); where it cannot, the bytes pass through a buffer.
  bool CopyToOutput(const Piece& piece) {
    off_t at = static_cast<off_t>(piece.offset);
    uint64_t left = piece.length;
    while (left > 0) {
      const ssize_t n = ::sendfile(out_, piece.fd, &at, static_cast<size_t>(std::min<uint64_t>(left, 1u << 30)));
      if (n < 0 && errno == EINTR) continue;
      if (n < 0 && (errno == EINVAL || errno == ENOSYS)) break;
      if (n <= 0) return false;
      left -= static_cast<uint64_t>(n);
    }
    std::vector<uint8_t> chunk(left > 0 ? BufferedFileWriter::kBufferSize : 0);
    while (left > 0) {
      const ssize_t n = ::pread(piece.fd, chunk.data(), static_cast<size_t>(std::min<uint64_t>(left, chunk.size())), at);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      if (!WriteAll(out_, chunk.data(), static_cast<size_t>(n))) return false;
      at += n;
      left -= static_cast<uint64_t>(n);
    }
    return true;
  }

  void Drop() {
    for (const Piece& piece : pieces_) {
      if (piece.fd != file_) ::close(piece.fd);
    }
    pieces_.clear();
    ::close(file_);
    file_ = -1;
    written_ = pieceStart_ = 0;
    writer_.Discard();
    pageOpen_ = false;
  }

  int out_;
  int file_ = -1;
  uint32_t jobId_ = 0;
  BufferedFileWriter writer_;
  uint64_t written_ = 0;     // bytes written to file_
  uint64_t pieceStart_ = 0;  // where the open piece of file_ starts
  std::vector<Piece> pieces_;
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
