/*
 * Builds the records and bands of the display list. A sheet starts with just its band height,
 * which DivideIntoBands reads to cut the page, and records are then moved into the resulting
 * bands, each band keeping a running byte total.
 */
#include "recorder/display_list.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "recorder/bytes.h"

namespace pelo {

DrawRecord MakeRecord(uint16_t type, uint64_t length) {
  // Checked before the cast below, which would otherwise wrap and leave the length field smaller
  // than the payload.
  if (length > UINT32_MAX) throw std::bad_alloc();
  DrawRecord record;
  record.type = type;
  record.length = static_cast<uint32_t>(length);
  if (length > 0) record.payload = std::make_unique<uint8_t[]>(length);  // value-initialised: zero-filled
  return record;
}

DrawRecord MakeRecordUnfilled(uint16_t type, uint64_t length, uint64_t zeroed) {
  if (length > UINT32_MAX) throw std::bad_alloc();
  DrawRecord record;
  record.type = type;
  record.length = static_cast<uint32_t>(length);
  if (length > 0) {
    record.payload = std::make_unique_for_overwrite<uint8_t[]>(length);  // default-initialised: unset
    // The smaller value keeps the fill inside the payload: zeroed 40 with length 16 clears 16
    // bytes.
    std::memset(record.payload.get(), 0, std::min(zeroed, length));
  }
  return record;
}

void AppendRecord(Band& band, DrawRecord record) {
  // A 10-byte payload adds 16, the frame included.
  band.byteLength += kRecordFrameSize + record.length;
  band.records.push_back(std::move(record));
}

std::optional<uint16_t> BandHeightFor(uint16_t resolution) {
  if (resolution == 300) return 800;
  if (resolution == 600) return 400;
  return std::nullopt;
}

Sheet CreateSheet(uint16_t bandHeight) {
  Sheet sheet;
  sheet.bandHeight = bandHeight;
  return sheet;
}

void DivideIntoBands(Sheet& sheet, uint16_t pageWidth, uint16_t pageHeight) {
  const int32_t width = std::min(pageWidth, pageHeight);
  const int32_t length = std::max(pageWidth, pageHeight);
  const int32_t h = sheet.bandHeight;
  const int32_t n = CeilDiv(length, h);
  // Discards earlier bands together with their records, so divide before appending.
  sheet.bands.clear();
  sheet.bands.reserve(static_cast<size_t>(n));
  for (int32_t i = 0; i < n; ++i) {
    Band band;
    band.top = TruncU16(i * h);
    // The last band takes the remainder: length 3300 with h 800 gives four bands of 800 rows and
    // one of 100.
    band.height = TruncU16(i + 1 < n ? h : length - (n - 1) * h);
    band.width = TruncU16(width);
    band.bottom = TruncU16(band.top + band.height);
    sheet.bands.push_back(std::move(band));
  }
}

}  // namespace pelo
