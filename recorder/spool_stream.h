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

// Sends bytes to an open printer in stream order, gathering small items into
// larger WritePrinter calls; the caller flushes at the end (what is still
// gathered when the writer goes away is dropped). With no connection it
// writes nothing. Write results are not acted on: a failed write does not
// stop the stream.
class SpoolWriter {
 public:
  explicit SpoolWriter(q455::PrinterConnection* connection);
  SpoolWriter(const SpoolWriter&) = delete;
  SpoolWriter& operator=(const SpoolWriter&) = delete;

  void Write(const uint8_t* data, size_t size);
  void WriteU16(uint16_t v);
  void WriteU32(uint32_t v);
  // Hands everything gathered so far to the printer; needed before any
  // other spooler call so the bytes keep their place in the document.
  void Flush();

 private:
  void Send(const uint8_t* data, size_t size);

  q455::PrinterConnection* connection_;
  std::vector<uint8_t> buffer_;  // empty when it could not be allocated
  size_t used_ = 0;
};

// The job's settings followed by the sheet total.
std::array<uint8_t, kSpoolHeaderSize> BuildSpoolHeader(const JobSettings& settings, uint16_t sheetTotal);

// Writes one sheet: its count of bands holding records, then each such band's
// header and records. A sheet with no record first gets the filler record
// (type 84, 26 zero bytes) in its top band, so it is still printed.
void WriteSheet(Sheet& sheet, SpoolWriter& out);

}  // namespace pelo
