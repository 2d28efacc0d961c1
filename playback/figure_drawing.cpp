#include "playback/figure_drawing.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <utility>

#include "playback/raster_ops.h"

namespace pelo::playback {
namespace {

namespace style = pelo::figure_style;
using dump::Figure;
using dump::FigurePoint;

constexpr uint8_t kPatCopy = 0xF0;

// The sheet dots a figure may change, ends exclusive: its band's rows and
// the sheet's width, as far as they lie on the picture.
struct Area {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  bool empty() const { return right <= left || bottom <= top; }
};

Area AreaOf(const Raster& picture, const SheetFrame& frame, const dump::BandHeader& band) {
  return {std::max<int64_t>(0, -int64_t{frame.originX}),
          std::max<int64_t>(band.top, -int64_t{frame.originY}),
          std::min<int64_t>(band.width, int64_t{picture.width} - frame.originX),
          std::min<int64_t>(band.bottom, int64_t{picture.height} - frame.originY)};
}

// Fills runs of dots with one paint: the pen's colour copied, or a brush
// combined with the sheet by a ternary index. Everything outside the area
// is cut off here.
class Painter {
 public:
  Painter(Raster& picture, const SheetFrame& frame, const Area& area, uint8_t index, const BrushPattern& brush,
          std::optional<uint32_t> copyColour)
      : picture_(picture), frame_(frame), area_(area), index_(index), brush_(brush) {
    if (copyColour) {
      colour_ = {static_cast<uint8_t>(*copyColour >> 16), static_cast<uint8_t>(*copyColour >> 8),
                 static_cast<uint8_t>(*copyColour)};
      copy_ = true;
    }
  }

  const Area& area() const { return area_; }

  // Row y, columns [x0, x1).
  void Row(int64_t y, int64_t x0, int64_t x1) {
    if (y < area_.top || y >= area_.bottom) return;
    x0 = std::max(x0, area_.left);
    x1 = std::min(x1, area_.right);
    if (x1 <= x0) return;
    const auto count = static_cast<size_t>(x1 - x0);
    uint8_t* dst = At(x0, y);
    if (copy_) {
      for (size_t k = 0; k < count; ++k) std::memcpy(dst + 3 * k, colour_.data(), 3);
      return;
    }
    ApplyRopRow(uint32_t{index_} << 16, dst, nullptr, brush_, static_cast<int32_t>(x0), static_cast<int32_t>(y),
                count);
  }

  // Column x, rows [y0, y1).
  void Column(int64_t x, int64_t y0, int64_t y1) {
    if (x < area_.left || x >= area_.right) return;
    y0 = std::max(y0, area_.top);
    y1 = std::min(y1, area_.bottom);
    for (int64_t y = y0; y < y1; ++y) {
      if (copy_) {
        std::memcpy(At(x, y), colour_.data(), 3);
      } else {
        ApplyRopRow(uint32_t{index_} << 16, At(x, y), nullptr, brush_, static_cast<int32_t>(x),
                    static_cast<int32_t>(y), 1);
      }
    }
  }

 private:
  uint8_t* At(int64_t x, int64_t y) {
    return picture_.Row(static_cast<int32_t>(frame_.originY + y)) + static_cast<size_t>(frame_.originX + x) * 3;
  }

  Raster& picture_;
  const SheetFrame& frame_;
  Area area_;
  uint8_t index_;
  const BrushPattern& brush_;
  bool copy_ = false;
  std::array<uint8_t, 3> colour_{};
};

int64_t FloorDiv(int64_t a, int64_t b) {  // b > 0
  const int64_t q = a / b;
  return (a % b != 0 && a < 0) ? q - 1 : q;
}

// A segment from (u0, v0) to (u1, v1) along its major axis u (|u1 - u0| >=
// |v1 - v0|, u0 <= u1), drawn with a w x w square whose first dot lies
// `lead` before its centre. Dot i (0 <= i <= n) of the segment is
// (u0 + i, v0 + round(i dv / n)). Along u, a square of every dot whose u
// lies within reach covers u; those dots' v are a contiguous run, since v
// moves by at most 1 per step, so every u gets one run across v. `run`
// fills (u, [v0, v1)).
template <typename Run>
void Sweep(int64_t u0, int64_t v0, int64_t u1, int64_t v1, int64_t w, int64_t lead, int64_t uLo, int64_t uHi,
           Run run) {
  const int64_t n = u1 - u0, dv = v1 - v0;
  auto vAt = [&](int64_t i) { return n == 0 ? v0 : v0 + FloorDiv(2 * i * dv + n, 2 * n); };
  const int64_t trail = w - 1 - lead;
  const int64_t from = std::max(u0 - trail, uLo), to = std::min(u1 + lead, uHi - 1);
  for (int64_t u = from; u <= to; ++u) {
    const int64_t iA = std::max<int64_t>(0, u - trail - u0), iB = std::min(n, u + lead - u0);
    if (iA > iB) continue;
    const int64_t a = vAt(iA), b = vAt(iB);
    run(u, std::min(a, b) - lead, std::max(a, b) - lead + w);
  }
}

bool Far(const FigurePoint& p) {
  return p.x > kFarthestPoint || p.x < -kFarthestPoint || p.y > kFarthestPoint || p.y < -kFarthestPoint;
}

void Segment(Painter& paint, FigurePoint a, FigurePoint b, int64_t w) {
  if (Far(a) || Far(b)) return;
  const int64_t lead = (w - 1) / 2;
  const Area& area = paint.area();
  const int64_t dx = int64_t{b.x} - a.x, dy = int64_t{b.y} - a.y;
  if ((dx < 0 ? -dx : dx) >= (dy < 0 ? -dy : dy)) {
    if (dx < 0) std::swap(a, b);
    Sweep(a.x, a.y, b.x, b.y, w, lead, area.left, area.right,
          [&](int64_t x, int64_t y0, int64_t y1) { paint.Column(x, y0, y1); });
  } else {
    if (dy < 0) std::swap(a, b);
    Sweep(a.y, a.x, b.y, b.x, w, lead, area.top, area.bottom,
          [&](int64_t y, int64_t x0, int64_t x1) { paint.Row(y, x0, x1); });
  }
}

void DrawPolyline(Painter& paint, const Figure& f, int32_t penWidth) {
  const int64_t w = std::max<int64_t>(1, penWidth);
  for (size_t k = 0; k + 1 < f.points.size(); k += 2) {
    const FigurePoint& a = f.points[k];
    const FigurePoint& b = f.points[k + 1];
    if (a == dump::kBreakFirst && b == dump::kBreakSecond) continue;
    Segment(paint, a, b, w);
  }
}

void DrawScanline(Painter& paint, const Figure& f) {
  if (f.points.empty()) return;
  const FigurePoint& at = f.points[0];
  for (size_t k = 1; k < f.points.size(); ++k) {
    const FigurePoint& span = f.points[k];
    if (f.style == style::kScanline) {
      paint.Row(at.y, span.x, span.y);
    } else {
      paint.Column(at.x, span.x, span.y);
    }
  }
}

void DrawScans(Painter& paint, const Figure& f) {
  const Area& area = paint.area();
  for (const dump::FigureScan& scan : f.scans) {
    for (size_t k = 0; k + 1 < scan.x.size(); k += 2) {
      const int64_t start = scan.x[k], end = scan.x[k + 1];
      if (f.style == style::kScanList) {
        const int64_t last = std::min<int64_t>(scan.bottom, area.bottom);
        for (int64_t y = std::max<int64_t>(scan.top, area.top); y < last; ++y) paint.Row(y, start, end);
      } else {
        const int64_t last = std::min(end, area.bottom);
        for (int64_t y = std::max(start, area.top); y < last; ++y) {
          paint.Row(y, int64_t{scan.bottom} + 1, int64_t{scan.top} + 1);
        }
      }
    }
  }
}

}  // namespace

void DrawFigure(Raster& picture, const SheetFrame& frame, const dump::BandHeader& band, const Figure& f) {
  const Area area = AreaOf(picture, frame, band);
  if (area.empty()) return;

  uint8_t index = kPatCopy;
  BrushPattern brush;
  std::optional<uint32_t> copyColour;
  int32_t penWidth = 1;
  if (f.form == FigureForm::kPen) {
    const dump::Pen pen = dump::ReadPen(f.pen.first<figure_offset::kPenSize>());
    if (pen.style == dump::pen_style::kNull) return;
    copyColour = pen.colour;
    penWidth = pen.width;
  } else {
    brush = ReadBrush(f.brush.data());
    if (brush.hollow) return;
    if (f.form == FigureForm::kBrushWithRop) {
      const std::optional<uint8_t> rop = Rop2Index(f.rop2);
      if (!rop) return;
      index = *rop;
    }
  }
  Painter paint(picture, frame, area, index, brush, copyColour);

  switch (f.style) {
    case style::kPolyline:
      DrawPolyline(paint, f, penWidth);
      break;
    case style::kScanline:
    case style::kTurnedScanline:
      DrawScanline(paint, f);
      break;
    case style::kScanList:
    case style::kTurnedScanList:
      DrawScans(paint, f);
      break;
    default:
      break;
  }
}

}  // namespace pelo::playback
