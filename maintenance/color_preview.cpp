#include "maintenance/color_preview.h"

#include <algorithm>
#include <cstring>
#include <initializer_list>

namespace zeb {

namespace {

// The integer steps of the computation, named so a reader sees where it
// truncates or shifts. Every operand of Half and Shift7 is non-negative, so
// the arithmetic shift equals the truncating division.
constexpr int32_t LimitToByte(int32_t v) { return std::clamp(v, 0, 255); }
constexpr int32_t LimitSlider(int32_t v) { return std::clamp(v, kSliderMin, kSliderMax); }
constexpr int32_t Half(int32_t v) { return v >> 1; }
constexpr int32_t Shift7(int32_t v) { return v >> 7; }
constexpr int32_t TruncDiv(int32_t a, int32_t b) { return a / b; }
inline int32_t TruncToInt(double v) { return static_cast<int32_t>(v); }

// Balance and the tone table, per channel: v -> Tone(Limit(v + balance)).
using ChannelTable = std::array<uint8_t, 256>;

ChannelTable BalancedToneTable(const ChannelTable& tone, int32_t balance) {
  ChannelTable table;
  for (int32_t v = 0; v < 256; ++v) table[v] = tone[LimitToByte(v + balance)];
  return table;
}

// Hue as a sextant position H = whole + remainder / chroma, kept exact.
// A float or double H is no good here: trunc(C' x f) below must give back
// the channel exactly where C' x f is a whole number (at saturation 0 every
// pixel must stay as it was), and both fall just below it for some 300,000
// of the (hue, chroma, new chroma) combinations; with a double, (r, g, b) =
// (13, 10, 12) would come out (13, 10, 13) with every slider at 0.
struct Hue {
  int32_t whole = 0;      // F, 0..6
  int32_t remainder = 0;  // f x chroma, 0..chroma-1
};

// chroma > 0; r, g, b 0..255 with max - min == chroma.
Hue HueOf(int32_t r, int32_t g, int32_t b, int32_t chroma) {
  int32_t scaled;  // H x chroma
  if (b > r && b > g) {
    scaled = (r - g) + 4 * chroma;
  } else if (g > r) {
    scaled = (b - r) + 2 * chroma;
  } else {
    scaled = g - b;
  }
  if (scaled < 0) scaled += 6 * chroma;
  if (scaled > 6 * chroma) scaled -= 6 * chroma;
  const int32_t whole = TruncDiv(scaled, chroma);
  return {whole, scaled - whole * chroma};
}

// The new chroma for step S (-128..128), limited by the lightness sum so
// that the rebuilt channels stay within 0..255.
int32_t NewChroma(int32_t chroma, int32_t sum, int32_t step) {
  if (step < 0) return Shift7(chroma * (step + 128));
  if (step == 0) return chroma;
  const int32_t wanted = step == 128 ? sum : TruncDiv(chroma * 128, 128 - step);
  return std::min(wanted, sum >= 256 ? 510 - sum : sum);
}

// One pixel, in place (bgr: blue, green, red).
//
// Why the rebuilt channels stay within 0..255: C' <= min(A, 510 - A) always
// (the limit above for S > 0; for S <= 0, C' <= C = max - min, and both
// A - C = 2 min and 510 - A - C = 2 (255 - max) are >= 0). So max' =
// (A + C') / 2 <= 255, min' = A - max' = ceil((A - C') / 2) >= 0, the
// rising channel min' + trunc(C' f) lies in min'..min' + C' - 1 and the
// falling one in min' + 1..min' + C' = ceil((A + C') / 2) <= 255. Nothing
// needs limiting, and the byte stores below never cut a value.
void Saturate(uint8_t* bgr, int32_t step) {
  const int32_t b = bgr[0], g = bgr[1], r = bgr[2];
  const int32_t high = std::max({r, g, b}), low = std::min({r, g, b});
  const int32_t sum = high + low;     // A
  const int32_t chroma = high - low;  // C
  if (sum == 0) {
    bgr[0] = bgr[1] = bgr[2] = 0;
    return;
  }
  const int32_t newChroma = NewChroma(chroma, sum, step);
  if (newChroma == 0) {
    bgr[0] = bgr[1] = bgr[2] = static_cast<uint8_t>(Half(sum));
    return;
  }
  // A grey pixel has H = 0: at S = 128 it takes chroma and turns red-wards.
  const Hue hue = chroma == 0 ? Hue{} : HueOf(r, g, b, chroma);
  const int32_t top = Half(sum + newChroma);                                           // max'
  const int32_t bottom = sum - top;                                                    // min'
  const int32_t part = chroma == 0 ? 0 : TruncDiv(newChroma * hue.remainder, chroma);  // trunc(C' x f)
  const int32_t rise = bottom + part;
  const int32_t fall = bottom + newChroma - part;
  int32_t nr, ng, nb;
  switch (hue.whole) {
    case 1:
      nr = fall, ng = top, nb = bottom;
      break;
    case 2:
      nr = bottom, ng = top, nb = rise;
      break;
    case 3:
      nr = bottom, ng = fall, nb = top;
      break;
    case 4:
      nr = rise, ng = bottom, nb = top;
      break;
    case 5:
      nr = top, ng = bottom, nb = fall;
      break;
    default:  // 0 or 6
      nr = top, ng = rise, nb = bottom;
      break;
  }
  bgr[0] = static_cast<uint8_t>(nb);
  bgr[1] = static_cast<uint8_t>(ng);
  bgr[2] = static_cast<uint8_t>(nr);
}

}  // namespace

std::optional<Bgr24Image> Bgr24Image::Create(int32_t width, int32_t height) {
  if (width < 0 || height < 0) return std::nullopt;
  const uint64_t stride = (static_cast<uint64_t>(width) * 3 + 3) / 4 * 4;
  if (stride * static_cast<uint64_t>(height) > kMaxBytes) return std::nullopt;
  Bgr24Image image;
  image.width_ = width;
  image.height_ = height;
  image.stride_ = static_cast<size_t>(stride);
  image.bits_.assign(static_cast<size_t>(stride) * static_cast<size_t>(height), 0);
  return image;
}

int32_t SaturationStep(int32_t slider) noexcept {
  // trunc(slider / 100 x 128) in integers: the same value for every slider
  // position (slider x 128 / 100 is never within rounding of a whole number
  // unless it is one), and exactly +-128 at +-100, where a float product
  // could land just below.
  return TruncDiv(LimitSlider(slider) * 128, 100);
}

std::array<uint8_t, 256> ToneTable(int32_t brightness, int32_t contrast) noexcept {
  const int32_t b = LimitSlider(brightness), c = LimitSlider(contrast);
  // Double, not float: some quotients come within 1/255000 of the point
  // where + 0.499 reaches the next whole number, closer than float's
  // precision at 255 guarantees; double is exact at every one of these
  // 256 x 201 points. The table is built once per call, so its cost is nil.
  std::array<uint8_t, 256> table;
  for (int32_t v = 0; v < 256; ++v) {
    const int32_t l1 = LimitToByte(v + 2 * b);
    int32_t l2 = l1;
    if (c > 0) {
      if (l1 < c) {
        l2 = 0;
      } else if (l1 > 255 - c) {
        l2 = 255;
      } else {
        l2 = TruncToInt((l1 - c) * 255.0 / (255 - 2 * c) + 0.499);
      }
    } else if (c < 0) {
      l2 = LimitToByte(TruncToInt(l1 * (255.0 + 2 * c) / 255.0 - c + 0.499));
    }
    table[v] = static_cast<uint8_t>(l2);
  }
  return table;
}

PreviewResult ComputeColorPreview(const Bgr24Image& source, const PreviewSliders& settings,
                                  Bgr24Image& preview) noexcept {
  for (int32_t v :
       {settings.red, settings.green, settings.blue, settings.brightness, settings.contrast, settings.saturation}) {
    if (v < kSliderMin || v > kSliderMax) return PreviewResult::kSettingOutOfRange;
  }
  if (preview.Width() != source.Width() || preview.Height() != source.Height()) return PreviewResult::kSizeMismatch;

  const std::array<uint8_t, 256> tone = ToneTable(settings.brightness, settings.contrast);
  const ChannelTable blueTable = BalancedToneTable(tone, settings.blue);
  const ChannelTable greenTable = BalancedToneTable(tone, settings.green);
  const ChannelTable redTable = BalancedToneTable(tone, settings.red);
  const int32_t step = SaturationStep(settings.saturation);
  const size_t rowBytes = static_cast<size_t>(source.Width()) * 3;

  for (int32_t y = 0; y < source.Height(); ++y) {
    const uint8_t* in = source.Row(y);
    uint8_t* out = preview.Row(y);
    for (size_t i = 0; i < rowBytes; i += 3) {
      out[i] = blueTable[in[i]];
      out[i + 1] = greenTable[in[i + 1]];
      out[i + 2] = redTable[in[i + 2]];
      Saturate(out + i, step);
    }
    std::memset(out + rowBytes, 0, preview.Stride() - rowBytes);
  }
  return PreviewResult::kDone;
}

}  // namespace zeb
