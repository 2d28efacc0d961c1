// JobSettings: the 112-byte settings block the driver passes to StartDoc32.
//
// The job keeps the caller's bytes verbatim and changes only the fields it
// owns (margins, endDocValue, the page extents and orientation), so every
// field the printer's firmware reads reaches the spool header unchanged.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "recorder/bytes.h"

namespace pelo {

namespace settings_offset {
inline constexpr size_t kClipExtentY = 0;
inline constexpr size_t kPageWidth = 4;
inline constexpr size_t kPageHeight = 6;
inline constexpr size_t kPrinterName = 16;
inline constexpr size_t kPrinterNameSize = 40;
inline constexpr size_t kResolution = 56;
inline constexpr size_t kOrientation = 60;
inline constexpr size_t kReverseOrder = 62;
inline constexpr size_t kPaperSize = 64;
inline constexpr size_t kEndDocValue = 66;
inline constexpr size_t kPagesPerSheet = 84;
inline constexpr size_t kTileCount = 88;
inline constexpr size_t kMarginLeft = 92;
inline constexpr size_t kMarginTop = 94;
inline constexpr size_t kMarginRight = 96;
inline constexpr size_t kMarginBottom = 98;
}  // namespace settings_offset

struct JobSettings {
  static constexpr size_t kSize = 112;
  std::array<uint8_t, kSize> bytes{};

  uint16_t U16(size_t offset) const { return LoadU16(bytes.data() + offset); }
  void SetU16(size_t offset, uint16_t v) { StoreU16(bytes.data() + offset, v); }

  uint16_t clipExtentY() const { return U16(settings_offset::kClipExtentY); }
  uint16_t pageWidth() const { return U16(settings_offset::kPageWidth); }
  uint16_t pageHeight() const { return U16(settings_offset::kPageHeight); }
  uint16_t resolution() const { return U16(settings_offset::kResolution); }
  uint16_t orientation() const { return U16(settings_offset::kOrientation); }
  uint16_t reverseOrder() const { return U16(settings_offset::kReverseOrder); }
  uint16_t paperSize() const { return U16(settings_offset::kPaperSize); }
  uint16_t endDocValue() const { return U16(settings_offset::kEndDocValue); }
  uint16_t pagesPerSheet() const { return U16(settings_offset::kPagesPerSheet); }
  uint16_t tileCount() const { return U16(settings_offset::kTileCount); }
  uint16_t marginLeft() const { return U16(settings_offset::kMarginLeft); }
  uint16_t marginTop() const { return U16(settings_offset::kMarginTop); }
  uint16_t marginRight() const { return U16(settings_offset::kMarginRight); }
  uint16_t marginBottom() const { return U16(settings_offset::kMarginBottom); }

  void setPageWidth(uint16_t v) { SetU16(settings_offset::kPageWidth, v); }
  void setPageHeight(uint16_t v) { SetU16(settings_offset::kPageHeight, v); }
  void setOrientation(uint16_t v) { SetU16(settings_offset::kOrientation, v); }
  void setEndDocValue(uint16_t v) { SetU16(settings_offset::kEndDocValue, v); }

  // The printer name, up to its terminating zero or the end of its 40 bytes.
  std::string printerName() const {
    const char* p = reinterpret_cast<const char*>(bytes.data() + settings_offset::kPrinterName);
    size_t n = 0;
    while (n < settings_offset::kPrinterNameSize && p[n] != '\0') ++n;
    return std::string(p, n);
  }
};

// Margins in the order left, top, right, bottom.
struct Margins {
  uint16_t left, top, right, bottom;
};
inline Margins GetMargins(const JobSettings& s) {
  return {s.marginLeft(), s.marginTop(), s.marginRight(), s.marginBottom()};
}
inline void SetMargins(JobSettings& s, const Margins& m) {
  s.SetU16(settings_offset::kMarginLeft, m.left);
  s.SetU16(settings_offset::kMarginTop, m.top);
  s.SetU16(settings_offset::kMarginRight, m.right);
  s.SetU16(settings_offset::kMarginBottom, m.bottom);
}

}  // namespace pelo
