// The banded display list: sheets cut into horizontal bands, bands holding
// the records the recorders made from drawing calls.
//
// Ownership: a tile's sheet list owns its sheets, a sheet its bands, a band
// its records, a record its payload. Records keep the order of appending.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

namespace pelo {

namespace record_type {
inline constexpr uint16_t kFigurePen = 4;
inline constexpr uint16_t kFigureBrush = 5;
inline constexpr uint16_t kBlockTransfer = 76;
inline constexpr uint16_t kDeviceIndependentBitmap = 80;
inline constexpr uint16_t kStretchedImage = 81;
inline constexpr uint16_t kText = 84;
}  // namespace record_type

// Every record is framed by its type (2 bytes) and length (4 bytes).
inline constexpr uint32_t kRecordFrameSize = 6;

struct DrawRecord {
  uint16_t type = 0;
  uint32_t length = 0;
  std::unique_ptr<uint8_t[]> payload;  // length bytes; may be null when length is 0
};

// A record of the given type with a zero-filled payload of `length` bytes.
// Throws std::bad_alloc when the payload cannot be allocated, or when its
// length does not fit the 32-bit length field.
DrawRecord MakeRecord(uint16_t type, uint64_t length);

// As MakeRecord, but only the first `zeroed` bytes of the payload (at most
// `length`) are zero-filled; the bytes after them are left unset, for a
// recorder that writes every one of them itself (pixels and row padding).
// Saves a pass over large images.
DrawRecord MakeRecordUnfilled(uint16_t type, uint64_t length, uint64_t zeroed);

struct Band {
  uint16_t top = 0;
  uint16_t bottom = 0;  // top + height: one past the last row
  uint16_t width = 0;   // the sheet's short extent
  uint16_t height = 0;
  uint32_t byteLength = 0;  // sum over the records of frame + payload
  std::vector<DrawRecord> records;

  size_t recordCount() const { return records.size(); }
};

// Appends a record after the band's last one; constant time.
void AppendRecord(Band& band, DrawRecord record);

struct Sheet {
  uint16_t sheetNumber = 0;
  uint16_t bandCount = 0;  // bands holding records; set when the sheet is written
  uint16_t bandHeight = 0;
  std::vector<Band> bands;  // top to bottom
};

// Rows per band at a resolution: 800 at 300 dpi, 400 at 600 dpi; no value for
// any other resolution.
std::optional<uint16_t> BandHeightFor(uint16_t resolution);

// A sheet with no bands for a supported resolution (see BandHeightFor).
Sheet CreateSheet(uint16_t bandHeight);

// Cuts the sheet into bands along the larger of the two page extents; each
// band is as wide as the smaller one. Orientation does not matter.
void DivideIntoBands(Sheet& sheet, uint16_t pageWidth, uint16_t pageHeight);

}  // namespace pelo
