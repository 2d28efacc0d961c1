/*
 * Sends raw print data to the Windows spooler through a printer handle. The spooler object opens a
 * printer by name and hands back a connection that owns the handle; the document, page and write
 * calls then go through it, with a document started before its pages. The handle is closed by
 * ClosePrinter or, failing that, by the destructor.
 */
#include <windows.h>
#include <winspool.h>

#include <vector>

#include "platform/win32/defaults_win32.h"

namespace q455::win32 {
namespace {

class WinPrinterConnection final : public PrinterConnection {
 public:
  explicit WinPrinterConnection(HANDLE handle) : handle_(handle) {}
  ~WinPrinterConnection() override { ClosePrinter(); }
  // A copy would close the same handle twice.
  WinPrinterConnection(const WinPrinterConnection&) = delete;
  WinPrinterConnection& operator=(const WinPrinterConnection&) = delete;

  uint32_t StartDocPrinterA(const std::string& documentName, const std::string& dataType) override {
    // DOC_INFO_1A takes non-const strings, so the names are copied into writable, terminated
    // buffers that live until the call returns.
    std::vector<char> name(documentName.begin(), documentName.end());
    name.push_back('\0');
    std::vector<char> type(dataType.begin(), dataType.end());
    type.push_back('\0');
    DOC_INFO_1A info{};
    info.pDocName = name.data();
    info.pOutputFile = nullptr;
    info.pDatatype = type.data();
    // The result is the print job's id, or 0 on failure.
    return ::StartDocPrinterA(handle_, 1, reinterpret_cast<LPBYTE>(&info));
  }
  bool StartPagePrinter() override { return ::StartPagePrinter(handle_) != FALSE; }
  bool EndPagePrinter() override { return ::EndPagePrinter(handle_) != FALSE; }
  bool WritePrinter(const uint8_t* data, uint32_t size) override {
    DWORD written = 0;
    // A short write counts as failure, even when the call itself succeeds.
    return ::WritePrinter(handle_, const_cast<uint8_t*>(data), size, &written) != FALSE && written == size;
  }
  bool EndDocPrinter() override { return ::EndDocPrinter(handle_) != FALSE; }
  bool AbortPrinter() override { return ::AbortPrinter(handle_) != FALSE; }
  bool ClosePrinter() override {
    if (handle_ == nullptr) return false;
    const bool ok = ::ClosePrinter(handle_) != FALSE;
    // Cleared even if closing failed, so a second call returns false and the destructor does not
    // close again.
    handle_ = nullptr;
    return ok;
  }

 private:
  HANDLE handle_;
};

class WinSpooler final : public PrinterSpooler {
 public:
  std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) override {
    std::vector<char> name(printerName.begin(), printerName.end());
    name.push_back('\0');
    HANDLE handle = nullptr;
    if (!::OpenPrinterA(name.data(), &handle, nullptr) || handle == nullptr) return nullptr;
    return std::make_unique<WinPrinterConnection>(handle);
  }
};

}  // namespace

PrinterSpooler& DefaultPrinterSpooler() {
  static WinSpooler spooler;
  return spooler;
}

}  // namespace q455::win32
