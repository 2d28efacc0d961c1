// The raw spool stream: the 114-byte header, then each sheet as its band
// count, band headers and records, all little-endian and packed.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "platform/printer_spooler.h"
#include "recorder/display_list.h"
#include "recorder/job_settings.h"

namespace pelo {

inline constexpr size_t kSpoolHeaderSize = 114;
inline constexpr size_t kBandHeaderSize = 12;
inline constexpr uint32_t kFillerLength = 26;
static_assert(kSpoolHeaderSize == JobSettings::kSize + 2);

// Where a SpoolWriter's bytes go: the printer, or the spill file.
class ByteSink {
 public:
  virtual ~ByteSink() = default;
  // False when the bytes could not all be taken.
  virtual bool Put(const uint8_t* data, size_t size) = 0;
};

// Sends bytes in stream order, gathering small items into larger writes;
// the caller flushes at the end (what is still gathered when the writer goes
// away is dropped). Written to a printer, write results are not acted on: a
// failed WritePrinter does not stop the stream, and with no connection
// nothing is written. Written to another sink, the first refused write
// makes the writer failed, and it passes nothing on after that.
class SpoolWriter {
 public:
  explicit SpoolWriter(q455::PrinterConnection* connection);
  explicit SpoolWriter(ByteSink& sink);
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  void Write(const uint8_t* data, size_t size);
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  // Hands everything gathered so far to the sink; needed before any other
  // spooler call so the bytes keep their place in the document.
  void Flush();
  bool failed() const { return failed_; }

 private:
  class PrinterSink final : public ByteSink {
   public:
    explicit PrinterSink(q455::PrinterConnection* connection) : connection_(connection) {}
    bool Put(const uint8_t* data, size_t size) override;

   private:
    q455::PrinterConnection* connection_;
  };

  void Send(const uint8_t* data, size_t size);

  PrinterSink printer_{nullptr};
  ByteSink* sink_ = nullptr;  // null: nothing is written
  std::vector<uint8_t> buffer_;  // empty when it could not be allocated
  size_t used_ = 0;
  bool failed_ = false;
};

// The job's settings followed by the sheet total.
std::array<uint8_t, kSpoolHeaderSize> BuildSpoolHeader(const JobSettings& settings, uint16_t sheetTotal);

// Writes one sheet: its count of bands holding records, then each such band's
// header and records. A sheet with no record first gets the filler record
// (type 84, 26 zero bytes) in its top band, so it is still printed.
void WriteSheet(Sheet& sheet, SpoolWriter& out);

}  // namespace pelo
