// Port: the print spooler, shaped after the Windows spooler calls the recorder
// makes (OpenPrinterA ... ClosePrinter). The recorder holds everything in
// memory and talks to the spooler only at the start and end of a document.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace q455 {

// One open printer handle. Results mirror the Windows calls: false (or a job
// id of 0) means the call failed; the recorder does not act on most failures,
// but fakes and adapters report them truthfully.
class PrinterConnection {
 public:
  virtual ~PrinterConnection() = default;
  // Starts a level-1 document; returns the spooler's job id, 0 on failure.
  virtual uint32_t StartDocPrinterA(const std::string& documentName, const std::string& dataType) = 0;
  virtual bool StartPagePrinter() = 0;
  virtual bool EndPagePrinter() = 0;
  // Bytes reach the printer exactly in the order written; an adapter may buffer.
  virtual bool WritePrinter(const uint8_t* data, uint32_t size) = 0;
  virtual bool EndDocPrinter() = 0;
  // Drops the document that was started and not ended, so it is never printed.
  virtual bool AbortPrinter() = 0;
  virtual bool ClosePrinter() = 0;
};

class PrinterSpooler {
 public:
  virtual ~PrinterSpooler() = default;
  // Null when no printer of that name exists or it cannot be opened.
  virtual std::unique_ptr<PrinterConnection> OpenPrinterA(const std::string& printerName) = 0;
};

}  // namespace q455
