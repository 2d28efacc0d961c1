// The host spooler: printer P is the folder <root>/printers/P, and each raw
// document becomes the file job-<id>.prn there, with job-<id>.info beside it.
// A document is written to job-<id>.prn.part and renamed only when it ends,
// so an unfinished document is never taken for a finished one.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/posix/buffered_file_posix.h"
#include "platform/posix/defaults_posix.h"
#include "platform/posix/file_transfer_posix.h"
#include "platform/posix/host_root_posix.h"
#include "platform/posix/spooler_choice_posix.h"
#include "platform/printer_spooler.h"

namespace q455::posix {
namespace {

// A printer name names one folder below printers/ and nothing else.
bool IsPlainPrinterName(const std::string& name) {
  // Two dots are refused anywhere in the name, so "a..b" is turned down too.
  if (name.empty() || name == "." || name.find("..") != std::string::npos) return false;
  // The explicit length 3 keeps the NUL in the set; a NUL inside the name would otherwise cut the
  // path short at c_str().
  return name.find_first_of(std::string("/\\\0", 3)) == std::string::npos;
}

// The id of a "job-<id>.<ext>" entry, or 0 for any other name.
uint64_t JobIdOf(const char* entry) {
  if (std::strncmp(entry, "job-", 4) != 0) return 0;
  uint64_t id = 0;
  const char* p = entry + 4;
  if (*p < '0' || *p > '9') return 0;
  for (; *p >= '0' && *p <= '9'; ++p) {
    id = id * 10 + static_cast<uint64_t>(*p - '0');
    // Checked after each digit, so id is at most UINT32_MAX before the next multiplication and
    // cannot overflow 64 bits.
    if (id > UINT32_MAX) return 0;
  }
  // "job-12.prn.part" and "job-12.info" both give 12, so unfinished documents keep their ids in
  // use too; "job-12" without a dot gives 0.
  return *p == '.' ? id : 0;
}

// Key=value lines must stay one line each, whatever the document is called.
std::string InfoValue(const std::string& text) {
  std::string out = text;
  for (char& c : out) {
    const auto u = static_cast<unsigned char>(c);
    if (u < 0x20 || u == 0x7F) c = '?';
  }
  return out;
}

// One connection carries one document at a time, and fd_ >= 0 is the mark of an open one.
// StartDocPrinterA sets it; EndDocPrinter, AbortPrinter and ClosePrinter reset it to -1. After an
// end or abort another document may start, but not after ClosePrinter.
class HostPrinterConnection final : public PrinterConnection, public FileBackedDocument {
 public:
  explicit HostPrinterConnection(std::string folder) : folder_(std::move(folder)) {}
  ~HostPrinterConnection() override { ClosePrinter(); }
  HostPrinterConnection(const HostPrinterConnection&) = delete;
  HostPrinterConnection& operator=(const HostPrinterConnection&) = delete;

  uint32_t StartDocPrinterA(const std::string& documentName, const std::string& dataType) override {
    if (closed_ || fd_ >= 0) return 0;
    uint64_t highest = 0;
    if (DIR* dir = ::opendir(folder_.c_str())) {
      while (const dirent* entry = ::readdir(dir)) {
        const uint64_t id = JobIdOf(entry->d_name);
        if (id > highest) highest = id;
      }
      ::closedir(dir);
    } else {
      return 0;
    }
    // Another writer may take the same id between the scan and the create.
    for (uint64_t id = highest + 1; id <= UINT32_MAX && id <= highest + 100; ++id) {
      const std::string base = folder_ + "/job-" + std::to_string(id);
      // O_EXCL lets only one writer create a given .part file; the loser gets EEXIST and tries the
      // next number. With 7 as the highest id found, 8 to 107 are tried. Any other error ends the
      // attempt at once.
      const int fd = ::open((base + ".prn.part").c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
      if (fd < 0) {
        if (errno == EEXIST) continue;
        return 0;
      }
      fd_ = fd;
      base_ = base;
      documentName_ = documentName;
      dataType_ = dataType;
      pages_ = 0;
      bytes_ = 0;
      pageOpen_ = false;
      // The writer serves every document of this connection, so it has to be pointed at the new
      // descriptor before the first write.
      writer_.Reset(fd);
      return static_cast<uint32_t>(id);
    }
    return 0;
  }

  bool StartPagePrinter() override {
    if (fd_ < 0 || pageOpen_) return false;
    pageOpen_ = true;
    return true;
  }

  bool EndPagePrinter() override {
    if (fd_ < 0 || !pageOpen_) return false;
    pageOpen_ = false;
    // Pages are counted when they end, so one still open at EndDocPrinter is missing from the info
    // file.
    ++pages_;
    return true;
  }

  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    if (fd_ < 0 || writer_.failed()) return false;
    // Tested before the pointer, so an empty write succeeds even with null data.
    if (size == 0) return true;
    if (data == nullptr) return false;
    bytes_ += size;
    return writer_.Write(data, size);
  }

  std::optional<bool> AppendFromFile(int from, uint64_t offset, uint64_t length) override {
    if (fd_ < 0) return false;
    const std::optional<bool> appended = writer_.AppendFromFile(from, offset, length);
    // Only a result of true adds to the count; false and no value are passed on to the caller
    // uncounted.
    if (appended.value_or(false)) bytes_ += length;
    return appended;
  }

  bool EndDocPrinter() override {
    if (fd_ < 0) return false;
    bool ok = writer_.Flush();
    // close comes first in the expression so that it runs even after a failed flush. Its own
    // result matters as well, since a write error may only show up there.
    ok = (::close(fd_) == 0) && ok;
    // The document is over whatever the outcome: after a failure the .part file stays, and
    // AbortPrinter can no longer remove it.
    fd_ = -1;
    ok = ok && WriteInfo();
    // Renamed last, so by the time the .prn name appears its .info file is already in place.
    ok = ok && ::rename((base_ + ".prn.part").c_str(), (base_ + ".prn").c_str()) == 0;
    return ok;
  }

  bool AbortPrinter() override {
    if (fd_ < 0) return false;
    ::close(fd_);
    fd_ = -1;
    writer_.Discard();
    return ::unlink((base_ + ".prn.part").c_str()) == 0;
  }

  bool ClosePrinter() override {
    // The destructor calls this too; the flag makes that second call do nothing after an explicit
    // close.
    if (closed_) return false;
    closed_ = true;
    if (fd_ >= 0) {
      // A document that was never ended stays a .part file.
      writer_.Flush();
      ::close(fd_);
      fd_ = -1;
    }
    return true;
  }

 private:
  bool WriteInfo() {
    const std::string text = "document=" + InfoValue(documentName_) + "\n" + "datatype=" + InfoValue(dataType_) +
                             "\n" + "pages=" + std::to_string(pages_) + "\n" + "bytes=" + std::to_string(bytes_) +
                             "\n";
    const std::string part = base_ + ".info.part";
    const int fd = ::open(part.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, reinterpret_cast<const uint8_t*>(text.data()), text.size());
    ok = (::close(fd) == 0) && ok;
    return ok && ::rename(part.c_str(), (base_ + ".info").c_str()) == 0;
  }

  std::string folder_;
  std::string base_;
  std::string documentName_;
  std::string dataType_;
  BufferedFileWriter writer_;
  int fd_ = -1;
  uint64_t pages_ = 0;
  uint64_t bytes_ = 0;
  bool pageOpen_ = false;
  bool closed_ = false;
};

class HostSpooler final : public PrinterSpooler {
 public:
  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) override {
    if (!IsPlainPrinterName(printerName)) return nullptr;
    const std::string folder = HostRoot() + "/printers/" + printerName;
    struct stat st {};
    // The folder must already exist, as it is not created here. stat follows links, so a symbolic
    // link to a folder also works as a printer.
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return nullptr;
    return std::make_unique<HostPrinterConnection>(folder);
  }
};

}  // namespace

PrinterSpooler& FolderPrinterSpooler() {
  static HostSpooler spooler;
  return spooler;
}

}  // namespace q455::posix
