// The colour setting dialog's preview: the sample photograph with the six
// slider settings (red, green and blue balance, brightness, contrast,
// saturation) applied, recomputed whenever a slider moves.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zeb {

// A 24-bit picture laid out as a DIB's bits: rows bottom-up (row 0 is the
// bottom row of the picture), each pixel blue, green, red, every row padded
// to a multiple of 4 bytes. Always well formed: sizes only come from Create.
class Bgr24Image {
 public:
  // Pixel bytes (stride x height) an image may take, so no size computation
  // overflows, in 32-bit builds too.
  static constexpr size_t kMaxBytes = size_t{1} << 28;

  Bgr24Image() = default;  // 0 x 0

  // All pixels and padding bytes 0. nullopt when a size is negative or the
  // pixels would take more than kMaxBytes. May throw std::bad_alloc.
  static std::optional<Bgr24Image> Create(int32_t width, int32_t height);

  int32_t Width() const { return width_; }
  int32_t Height() const { return height_; }
  size_t Stride() const { return stride_; }

  // Row y (0 <= y < Height()), counted from the bottom of the picture.
  uint8_t* Row(int32_t y) { return bits_.data() + static_cast<size_t>(y) * stride_; }
  const uint8_t* Row(int32_t y) const { return bits_.data() + static_cast<size_t>(y) * stride_; }

  // Every row, bottom row first, padding included: the bits of a DIB.
  std::span<uint8_t> Bits() { return bits_; }
  std::span<const uint8_t> Bits() const { return bits_; }

 private:
  int32_t width_ = 0;
  int32_t height_ = 0;
  size_t stride_ = 0;
  std::vector<uint8_t> bits_;
};

// Slider positions, each kSliderMin..kSliderMax; 0 leaves the picture as it is.
struct PreviewSliders {
  int32_t red = 0;
  int32_t green = 0;
  int32_t blue = 0;
  int32_t brightness = 0;
  int32_t contrast = 0;
  int32_t saturation = 0;
};
inline constexpr int32_t kSliderMin = -100;
inline constexpr int32_t kSliderMax = 100;

enum class PreviewResult {
  kDone,
  kSettingOutOfRange,  // a slider value outside kSliderMin..kSliderMax
  kSizeMismatch,       // preview is not as wide and as high as source
};

// Writes source with `settings` applied into preview: colour balance, then
// brightness and contrast, then saturation. preview must already have
// source's size (make it once with Create and keep it: nothing is allocated
// here); it may be source itself. The padding bytes at the end of each
// preview row are set to 0. On any result but kDone preview is unchanged.
PreviewResult ComputeColorPreview(const Bgr24Image& source, const PreviewSliders& settings,
                                  Bgr24Image& preview) noexcept;

// The saturation slider as the step the computation uses, -128..128
// (-100 gives -128, 100 gives 128). Values outside the slider's range are
// limited into it first.
int32_t SaturationStep(int32_t slider) noexcept;

// The brightness and contrast table applied to every channel. Values
// outside the slider's range are limited into it first.
std::array<uint8_t, 256> ToneTable(int32_t brightness, int32_t contrast) noexcept;

}  // namespace zeb
