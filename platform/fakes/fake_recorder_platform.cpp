/*
 * Implements the fakes behind the recorder's printer, library, folder and spill file ports. The
 * connections, libraries and spill files handed out keep a reference to the fake that made them
 * and report their calls or lifetimes there, so the fake must outlive them. Fault switches are
 * read at each call, which lets a test turn one on midway. Nothing here takes a lock.
 */
#include "platform/fakes/fake_recorder_platform.h"

#include <algorithm>
#include <new>

namespace q455::fakes {
namespace {

class FakeConnection final : public PrinterConnection {
 public:
  explicit FakeConnection(FakePrinterSpooler& spooler) : spooler_(spooler) { ++spooler_.openConnections; }
  ~FakeConnection() override {
    // Covers a connection dropped without ClosePrinter; closed_ keeps openConnections from being
    // lowered twice for one connection.
    if (!closed_) --spooler_.openConnections;
  }

  uint32_t StartDocPrinterA(const std::string& documentName, const std::string& dataType) override {
    spooler_.Note("StartDocPrinterA(" + documentName + "," + dataType + ")");
    // The id is not advanced, so two documents in a row get the same one unless nextJobId is
    // changed in between.
    return spooler_.startDocFails ? 0 : spooler_.nextJobId;
  }
  bool StartPagePrinter() override {
    spooler_.Note("StartPagePrinter");
    return !spooler_.pageCallsFail;
  }
  bool EndPagePrinter() override {
    spooler_.Note("EndPagePrinter");
    return !spooler_.pageCallsFail;
  }
  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    // Thrown before the counter, the log and the bytes change, so such a call leaves no trace in
    // them.
    if (spooler_.writeThrowsBadAlloc) throw std::bad_alloc();
    ++spooler_.writeCalls;
    // The call is already counted here: with failWritesFrom at 3, calls 1 and 2 succeed and the
    // third fails, adding a log entry but no bytes.
    if (spooler_.failWritesFrom != 0 && spooler_.writeCalls >= spooler_.failWritesFrom) {
      spooler_.Note("WritePrinter failed");
      return false;
    }
    spooler_.written.insert(spooler_.written.end(), data, data + size);
    spooler_.NoteWrite(size);
    return true;
  }
  bool EndDocPrinter() override {
    spooler_.Note("EndDocPrinter");
    return !spooler_.endDocFails;
  }
  bool AbortPrinter() override {
    spooler_.Note("AbortPrinter");
    return true;
  }
  bool ClosePrinter() override {
    spooler_.Note("ClosePrinter");
    if (!closed_) --spooler_.openConnections;
    closed_ = true;
    return true;
  }

 private:
  FakePrinterSpooler& spooler_;
  bool closed_ = false;
};

class FakeLibrary final : public LoadedLibrary {
 public:
  FakeLibrary(FakeLibraryLoader& loader, const std::map<std::string, void*>& exports)
      : loader_(loader), exports_(exports) {}
  ~FakeLibrary() override { ++loader_.freed; }
  void* GetProcAddress(const std::string& name) override {
    const auto it = exports_.find(name);
    return it == exports_.end() ? nullptr : it->second;
  }

 private:
  FakeLibraryLoader& loader_;
  // A copy, so a loaded library keeps its exports even if its entry in the loader's map is changed
  // later.
  std::map<std::string, void*> exports_;
};

class FakeSpillFile final : public SpillFile {
 public:
  explicit FakeSpillFile(FakeFileAccess& files) : files_(files) { ++files_.liveSpillFiles; }
  ~FakeSpillFile() override { --files_.liveSpillFiles; }

  bool Append(const uint8_t* data, size_t size) override {
    ++files_.appendCalls;
    if (files_.failAppendFrom != 0 && files_.appendCalls >= files_.failAppendFrom) return false;
    bytes_.insert(bytes_.end(), data, data + size);
    // Kept in the fake, so the peak can still be read after the spill file is gone.
    files_.largestSpill = std::max<uint64_t>(files_.largestSpill, bytes_.size());
    return true;
  }
  bool ReadAt(uint64_t offset, uint8_t* data, size_t size) override {
    ++files_.readCalls;
    // The offset is tested first so that the subtraction cannot wrap. With 10 bytes held, 4 bytes
    // at offset 8 are refused since only 2 remain; a read never returns a part.
    if (files_.spillReadFails || offset > bytes_.size() || size > bytes_.size() - offset) return false;
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), size, data);
    return true;
  }

 private:
  FakeFileAccess& files_;
  std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<SpillFile> FakeFileAccess::CreateSpillFile(const std::string& folder) {
  spillFolders.push_back(folder);
  if (spillCreateFails) return nullptr;
  return std::make_unique<FakeSpillFile>(*this);
}

std::unique_ptr<PrinterConnection> FakePrinterSpooler::OpenPrinterA(const std::string& printerName) {
  Note("OpenPrinterA(" + printerName + ")");
  if (printers.count(printerName) == 0) return nullptr;
  return std::make_unique<FakeConnection>(*this);
}

void FakePrinterSpooler::Note(const std::string& entry) { log.push_back(entry); }

void FakePrinterSpooler::NoteWrite(uint32_t size) {
  const std::string prefix = "WritePrinter:";
  // Writes of 10 and 20 bytes in a row become "WritePrinter:30"; any other entry between them
  // starts a new sum. The colon in the prefix keeps "WritePrinter failed" from being parsed as a
  // number.
  if (!log.empty() && log.back().rfind(prefix, 0) == 0) {
    log.back() = prefix + std::to_string(std::stoull(log.back().substr(prefix.size())) + size);
  } else {
    log.push_back(prefix + std::to_string(size));
  }
}

std::unique_ptr<LoadedLibrary> FakeLibraryLoader::LoadLibraryA(const std::string& path) {
  requested.push_back(path);
  const auto it = libraries.find(path);
  if (it == libraries.end()) return nullptr;
  ++loaded;
  return std::make_unique<FakeLibrary>(*this, it->second);
}

std::optional<std::string> FakeSystemFolders::GetSystemDirectoryA(size_t bufferSize) {
  bufferSizes.push_back(bufferSize);
  // The extra 1 is for the terminating zero: the default folder has 19 characters and needs a
  // buffer of 20.
  if (!systemDirectory || systemDirectory->size() + 1 > bufferSize) return std::nullopt;
  return systemDirectory;
}

std::optional<std::string> FakeSystemFolders::GetTempPathA(size_t bufferSize) {
  bufferSizes.push_back(bufferSize);
  if (!tempPath || tempPath->size() + 1 > bufferSize) return std::nullopt;
  return tempPath;
}

}  // namespace q455::fakes
