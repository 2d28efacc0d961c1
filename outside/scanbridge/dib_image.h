// A scanned page, as SANE delivers it in one or three frames, turned into a
// Windows device-independent bitmap: the 1064-byte information block that
// DoMemXfer fills and the bits (rows bottom-up, padded to 4 bytes).
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace scanbridge {

// The largest image (bits) a page may have; a device announcing or sending
// more is refused rather than allowed to take the memory.
inline constexpr uint64_t kMaxImageBytes = uint64_t{1} << 30;

// The frame formats of SANE_Frame with the same numbers.
enum class FrameFormat : int { kGray = 0, kRgb = 1, kRed = 2, kGreen = 3, kBlue = 4 };

// One frame as read: `rows` complete lines of `bytesPerLine` bytes each in
// `data` (the backend's own layout: 1-bit samples packed most significant
// bit first with 1 meaning black, 16-bit samples in the host's byte order).
struct ScanFrame {
  int format = 0;  // a FrameFormat number; others are refused
  int depth = 0;   // bits per sample: 1, 8 or 16
  uint64_t pixelsPerLine = 0;
  uint64_t bytesPerLine = 0;
  uint64_t rows = 0;
  std::vector<uint8_t> data;  // at least rows * bytesPerLine bytes
};

struct DibImage {
  std::vector<uint8_t> info;  // kBitmapInfoSize bytes: header and palette
  std::vector<uint8_t> bits;
  uint32_t width = 0;
  uint32_t height = 0;
  uint32_t stride = 0;
  int bitCount = 0;  // 1, 8, 16 (grey), 24 or 48
};

// The page of `frames`: one GRAY or RGB frame, or RED, GREEN and BLUE in any
// order. Resolutions in dots per inch (0 when unknown). None, with the
// reason in `error`, for frames that do not form a page this can convert.
std::optional<DibImage> BuildDib(std::span<const ScanFrame> frames, double xDpi, double yDpi, std::string* error);

}  // namespace scanbridge
