/*
 * Turns a print job into one packed little-endian byte stream: a settings header, then sheets made
 * of bands and their records. Fields pass through the writer, which gathers small items in a
 * buffer and hands longer runs to its sink. Once the sink refuses bytes, the writer stays failed
 * and drops what follows, so a flush must come last and the result be read after it.
 */
#include "recorder/spool_stream.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

namespace pelo {
namespace {

constexpr size_t kGatherSize = 64 * 1024;

}  // namespace

SpoolWriter::SpoolWriter(q455::PrinterConnection* connection) : printer_(connection) {
  // The sink is a member of this same object, so a copied writer would still point into the
  // original.
  if (connection != nullptr) sink_ = &printer_;
  try {
    if (sink_ != nullptr) buffer_.resize(kGatherSize);
  } catch (const std::bad_alloc&) {
    // Short of memory the items are sent one by one.
  }
}

SpoolWriter::SpoolWriter(ByteSink& sink) : sink_(&sink) {
  try {
    buffer_.resize(kGatherSize);
  } catch (const std::bad_alloc&) {
  }
}

void SpoolWriter::Write(const uint8_t* data, size_t size) {
  if (sink_ == nullptr || failed_ || size == 0) return;
  // With no buffer both tests hold for every size, so each item goes straight to the sink. With
  // 65530 bytes gathered, a 12-byte band header first flushes those, then starts the buffer again.
  if (used_ + size > buffer_.size()) {
    Flush();
    if (size >= buffer_.size()) {
      Send(data, size);
      return;
    }
  }
  std::memcpy(buffer_.data() + used_, data, size);
  used_ += size;
}

void SpoolWriter::WriteU16(uint16_t v) {
  uint8_t b[2];
  StoreU16(b, v);
  Write(b, sizeof b);
}

void SpoolWriter::WriteU32(uint32_t v) {
  uint8_t b[4];
  StoreU32(b, v);
  Write(b, sizeof b);
}

void SpoolWriter::Flush() {
  const size_t gathered = used_;
  used_ = 0;
  // With a null sink nothing is ever gathered, so Send is not reached and can use the sink
  // unchecked.
  if (gathered > 0) Send(buffer_.data(), gathered);
}

void SpoolWriter::Send(const uint8_t* data, size_t size) {
  if (!failed_ && !sink_->Put(data, size)) failed_ = true;
}

bool SpoolWriter::PrinterSink::Put(const uint8_t* data, size_t size) {
  while (size > 0) {
    const auto chunk = static_cast<uint32_t>(std::min<size_t>(size, std::numeric_limits<uint32_t>::max()));
    if (!connection_->WritePrinter(data, chunk)) return false;
    data += chunk;
    size -= chunk;
  }
  return true;
}

std::array<uint8_t, kSpoolHeaderSize> BuildSpoolHeader(const JobSettings& settings, uint16_t sheetTotal) {
  std::array<uint8_t, kSpoolHeaderSize> header{};
  std::memcpy(header.data(), settings.bytes.data(), JobSettings::kSize);
  StoreU16(header.data() + JobSettings::kSize, sheetTotal);
  return header;
}

void WriteSheet(Sheet& sheet, SpoolWriter& out) {
  size_t used = static_cast<size_t>(
      std::count_if(sheet.bands.begin(), sheet.bands.end(), [](const Band& b) { return b.recordCount() != 0; }));
  if (used == 0 && !sheet.bands.empty()) {
    try {
      AppendRecord(sheet.bands.front(), MakeRecord(record_type::kText, kFillerLength));
      used = 1;
    } catch (const std::bad_alloc&) {
      // Without the filler the sheet goes out with no bands.
    }
  }
  // The count goes out ahead of the bands, so it has to follow the same test as the skip in the
  // loop.
  sheet.bandCount = TruncU16(static_cast<int64_t>(used));
  out.WriteU16(sheet.bandCount);
  for (const Band& band : sheet.bands) {
    if (band.recordCount() == 0) continue;
    uint8_t header[kBandHeaderSize];
    StoreU16(header + 0, band.top);
    StoreU16(header + 2, band.bottom);
    StoreU16(header + 4, band.width);
    StoreU16(header + 6, band.height);
    // The length includes the 6-byte record frames: a single 283-byte payload gives 289.
    StoreU32(header + 8, band.byteLength);
    out.Write(header, sizeof header);
    for (const DrawRecord& record : band.records) {
      uint8_t frame[kRecordFrameSize];
      StoreU16(frame + 0, record.type);
      StoreU32(frame + 2, record.length);
      out.Write(frame, sizeof frame);
      out.Write(record.payload.get(), record.length);
    }
  }
}

}  // namespace pelo
