// In-memory fakes of the recorder's ports, for tests of the recorder core.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "platform/recorder_platform.h"

namespace q455::fakes {

// Records every spooler call in order. Consecutive WritePrinter calls are
// merged into one "WritePrinter:<bytes>" entry so tests see the structure of
// a document (header, page pairs, sheets) rather than how writes were cut.
class FakePrinterSpooler final : public PrinterSpooler {
 public:
  std::set<std::string> printers{"Q455"};
  uint32_t nextJobId = 7;
  // Simulates memory running out inside the spooler call.
  bool writeThrowsBadAlloc = false;
  // Faults of a spooler that loses its printer: StartDocPrinterA gives no
  // job, the Nth WritePrinter call (counted from 1) and every later one
  // fails, a page call fails, or the end of the document is refused.
  bool startDocFails = false;
  uint64_t failWritesFrom = 0;  // 0: no write fails
  bool pageCallsFail = false;
  bool endDocFails = false;
  uint64_t writeCalls = 0;
  std::vector<std::string> log;
  std::vector<uint8_t> written;
  int openConnections = 0;

  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) override;
  void Note(const std::string& entry);
  void NoteWrite(uint32_t size);
};

class FakeLibraryLoader final : public LibraryLoader {
 public:
  // Libraries that load, by the exact path asked for, with their exports.
  std::map<std::string, std::map<std::string, void*>> libraries;
  std::vector<std::string> requested;
  int loaded = 0;
  int freed = 0;

  std::unique_ptr<LoadedLibrary> LoadLibraryA(const std::string& path) override;
};

class FakeSystemFolders final : public SystemFolders {
 public:
  std::optional<std::string> systemDirectory = std::string("C:\\WINDOWS\\system32");
  std::optional<std::string> tempPath = std::string("C:\\TEMP\\");
  std::vector<size_t> bufferSizes;

  std::optional<std::string> GetSystemDirectoryA(size_t bufferSize) override;
  std::optional<std::string> GetTempPathA(size_t bufferSize) override;
};

// Spill files are held in memory. Faults: creation refused, the Nth
// Append call (counted over every spill file, from 1) and every later one
// failing, as on a full disk, and reads failing.
class FakeFileAccess final : public FileAccess {
 public:
  std::vector<std::string> touched;
  bool succeed = true;

  std::vector<std::string> spillFolders;  // the folder of every creation asked for
  bool spillCreateFails = false;
  uint64_t failAppendFrom = 0;  // 0: no Append fails
  bool spillReadFails = false;
  uint64_t appendCalls = 0;
  uint64_t readCalls = 0;
  int liveSpillFiles = 0;
  uint64_t largestSpill = 0;  // bytes of the largest spill file so far

  bool TouchForAppend(const std::string& path) override {
    touched.push_back(path);
    return succeed;
  }
  std::unique_ptr<SpillFile> CreateSpillFile(const std::string& folder) override;
};

struct FakeRecorderPlatform {
  FakePrinterSpooler spooler;
  FakeLibraryLoader loader;
  FakeSystemFolders folders;
  FakeFileAccess files;
  RecorderPlatform platform{spooler, loader, folders, files};
};

}  // namespace q455::fakes
