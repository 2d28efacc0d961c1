/*
 * Turns type-4 and type-5 payloads into a Figure and prints it. ReadFigure checks the header,
 * settles the form and passes the body to ReadPoints or ReadScans, both of which insist that it
 * end exactly where the payload ends. That exact fit also decides between the two brush layouts of
 * a scan body, which ReadBrushScans tries in turn. DecodeFigure reads the whole record before it
 * prints, and it prints from spans that point into the payload, so the payload must outlive the
 * Figure. An empty result means success.
 */
#include "spool/figure_decoder.h"

#include <iterator>
#include <sstream>
#include <string>
#include <utility>

#include "recorder/bytes.h"
#include "spool/decoder_support.h"

namespace pelo::dump {
namespace {

namespace lay = figure_offset;


// Tells bodies of variable-length scans from bodies of points. ReadFigure picks the body reader by
// it and DecodeFigure the noun for the count.
bool HasScans(uint16_t style) {
  return style == figure_style::kScanList || style == figure_style::kTurnedScanList;
}

const char* FormName(FigureForm form) {
  switch (form) {
    case FigureForm::kPen: return "pen form";
    case FigureForm::kBrush: return "brush form";
    case FigureForm::kBrushWithRop: return "brush form with raster operation";
  }
  return "";
}

// `itemCount` points of 8 bytes from `at` to the payload's end, exactly.
std::optional<PayloadProblem> ReadPoints(std::span<const uint8_t> payload, size_t at, uint16_t itemCount,
                                         std::vector<FigurePoint>& points) {
  const uint64_t need = uint64_t{itemCount} * lay::kPointSize;
  // Callers have checked that the payload reaches `at`, otherwise this subtraction would wrap.
  // With 3 points the need is 24 bytes: a body of 20 is blamed on itemCount, one of 28 on the
  // first of its 4 surplus bytes.
  const uint64_t have = payload.size() - at;
  if (have < need) {
    return Problem(lay::kItemCount, Cat("itemCount ", itemCount, " needs ", need, " body bytes from offset ", at,
                                        ", but the record holds ", have));
  }
  if (have > need) {
    return Problem(at + need, Cat(Count(have - need, "byte"), have - need == 1 ? " follows " : " follow ",
                                  "the ", Count(itemCount, "point")));
  }
  points.reserve(itemCount);
  for (size_t k = 0; k < itemCount; ++k) {
    const uint8_t* p = payload.data() + at + k * lay::kPointSize;
    points.push_back({LoadI32(p), LoadI32(p + 4)});
  }
  return std::nullopt;
}

// `itemCount` scans from `at` that end exactly at the payload's end. Each
// scan is xCount, top, bottom, xCount x values and xCount again, in 16-bit
// words.
std::optional<PayloadProblem> ReadScans(std::span<const uint8_t> payload, size_t at, uint16_t itemCount,
                                        std::vector<FigureScan>& scans) {
  constexpr size_t kWord = 2;
  // The words a scan has even without x values: xCount, top, bottom and the repeated xCount, 8
  // bytes together.
  constexpr size_t kFixedWords = 4;
  const uint8_t* p = payload.data();
  const size_t end = payload.size();
  size_t pos = at;
  // The counter is wider than itemCount: a 16-bit one could never pass 65535, and the loop would
  // not end for that count.
  for (unsigned i = 1; i <= itemCount; ++i) {
    const std::string name = Cat("scan ", i, " of ", itemCount);
    // `pos` never passes `end`, because each scan's size is checked before `pos` moves on, so the
    // difference cannot wrap.
    if (end - pos < kFixedWords * kWord) {
      return Problem(pos, Cat("only ", Count(end - pos, "byte"), end - pos == 1 ? " remains" : " remain", " for ",
                              name, "; a scan takes at least ", kFixedWords * kWord));
    }
    const uint16_t xCount = LoadU16(p + pos);
    if (xCount % 2 != 0) {
      return Problem(pos, Cat(name, " has xCount ", xCount, ", an odd number; x values come in (start, end) pairs"));
    }
    // An xCount of 4 gives (4 + 4) * 2 = 16 bytes: the x values take bytes 6 to 13 of the scan and
    // the repeated count bytes 14 and 15.
    const size_t size = (size_t{xCount} + kFixedWords) * kWord;
    if (end - pos < size) {
      return Problem(pos, Cat(name, " with xCount ", xCount, " needs ", size, " bytes, but only ", end - pos,
                              " remain in the record"));
    }
    const size_t trailingAt = pos + size - kWord;
    const uint16_t trailing = LoadU16(p + trailingAt);
    // The repeated count is a check on the layout: when the body is read from the wrong offset,
    // the two counts are unlikely to agree.
    if (trailing != xCount) {
      return Problem(trailingAt, Cat(name, " ends with xCount ", trailing, ", but starts with ", xCount));
    }
    FigureScan scan;
    scan.top = LoadU16(p + pos + kWord);
    scan.bottom = LoadU16(p + pos + 2 * kWord);
    scan.x.reserve(xCount);
    for (size_t k = 0; k < xCount; ++k) scan.x.push_back(LoadU16(p + pos + (3 + k) * kWord));
    // Added only after its checks, so after a problem the list holds complete scans and nothing of
    // the failing one.
    scans.push_back(std::move(scan));
    pos += size;
  }
  // Leftover bytes are a problem and not ignored, since ReadFigure accepts a brush form only when
  // its scans use up the record.
  if (pos != end) {
    return Problem(pos, Cat(Count(end - pos, "byte"), end - pos == 1 ? " follows " : " follow ", "the last of ",
                            Count(itemCount, "scan")));
  }
  return std::nullopt;
}

// A type-5 record of scans in the brush form that starts its body at `body`.
std::optional<PayloadProblem> ReadBrushScans(std::span<const uint8_t> payload, size_t body, Figure& figure) {
  // Must come first: the raster operation and the brush both lie before the body, so this check
  // covers their reads as well.
  if (payload.size() < body) {
    return Problem(payload.size(),
                   Cat("the payload of ", Count(payload.size(), "byte"), " ends before the body at ", body));
  }
  figure.form = body == lay::kBrushWithRopBody ? FigureForm::kBrushWithRop : FigureForm::kBrush;
  figure.bodyOffset = body;
  figure.rop2 = body == lay::kBrushWithRopBody ? LoadI32(payload.data() + lay::kRop2) : 0;
  // The brush ends where the body starts, so its offset follows from the form: 278 - 270 = 8
  // behind a raster operation, 274 - 270 = 4 without one.
  figure.brush = payload.subspan(body - lay::kBrushSize, lay::kBrushSize);
  // Drops the scans that a failed attempt with the other form may have left. The other form fields
  // are overwritten above.
  figure.scans.clear();
  return ReadScans(payload, body, figure.itemCount, figure.scans);
}

}  // namespace

// The null result doubles as the validity test for styles in ReadFigure and DecodeFigure, so a
// style added here must also get a body reader and a listing.
const char* FigureStyleName(uint16_t style) {
  switch (style) {
    case figure_style::kPolyline: return "polyline";
    case figure_style::kScanline: return "scanline";
    case figure_style::kTurnedScanline: return "turned scanline";
    case figure_style::kScanList: return "scan list";
    case figure_style::kTurnedScanList: return "turned scan list";
    default: return nullptr;
  }
}

// The fixed extent of the span puts the length in the type, so the three loads need no check here.
Pen ReadPen(std::span<const uint8_t, figure_offset::kPenSize> block) {
  return {LoadU32(block.data() + pen_layout::kStyle), LoadI32(block.data() + pen_layout::kWidth),
          LoadU32(block.data() + pen_layout::kColour)};
}

const char* PenStyleName(uint32_t style) {
  static constexpr const char* kNames[] = {"solid", "dash", "dot", "dash dot", "dash dot dot", "null",
                                           "inside frame"};
  // The style is the index into the table, so the order of the names matters: 5 gives "null",
  // matching kNull.
  return style < std::size(kNames) ? kNames[style] : nullptr;
}

const char* Rop2Name(int32_t rop2) {
  static constexpr const char* kNames[] = {
      "black",   "not merge pen", "mask not pen", "not copy pen", "mask pen not", "not",
      "xor pen", "not mask pen",  "mask pen",     "not xor pen",  "nop",          "merge not pen",
      "copy pen", "merge pen not", "merge pen",   "white"};
  // The codes start at 1 and the table at 0, so 13 gives entry 12, "copy pen".
  return rop2 >= 1 && rop2 <= 16 ? kNames[rop2 - 1] : nullptr;
}

std::optional<PayloadProblem> ReadFigure(uint16_t type, std::span<const uint8_t> payload,
                                         const RecordContext& context, Figure& figure) {
  // Clears what the caller passed in. After an early return the style is then 0, which has no
  // name, and DecodeFigure relies on that to print nothing.
  figure = Figure{};
  if (type != 4 && type != 5) return Problem(0, Cat("type ", type, " is not a figure record"));
  if (payload.size() < lay::kAttributes) {
    return Problem(payload.size(), Cat("figure payload of ", Count(payload.size(), "byte"),
                                       " ends before its style and item count (", lay::kAttributes, " bytes)"));
  }
  figure.style = LoadU16(payload.data() + lay::kStyle);
  figure.itemCount = LoadU16(payload.data() + lay::kItemCount);
  // The style is stored before it is tested, so a caller can still see the unknown value after the
  // problem.
  if (FigureStyleName(figure.style) == nullptr) {
    return Problem(lay::kStyle, Cat("unknown figure style ", figure.style, " (records hold 18, 4, 152, 5 or 153)"));
  }

  if (type == 4) {
    if (payload.size() < lay::kPenBody) {
      return Problem(payload.size(), Cat("pen-form figure of ", Count(payload.size(), "byte"), " ends inside its ",
                                         lay::kPenSize, "-byte pen, before the body at ", lay::kPenBody));
    }
    figure.form = FigureForm::kPen;
    figure.pen = payload.subspan(lay::kAttributes, lay::kPenSize);
    figure.bodyOffset = lay::kPenBody;
  } else if (figure.style == figure_style::kPolyline) {
    // Refused before any brush is read, so a type-5 record that gets past here has either scanline
    // points or scans.
    return Problem(lay::kStyle, "a polyline (style 18) is recorded with the pen (type 4), never with a brush");
  } else if (!HasScans(figure.style)) {
    if (payload.size() < lay::kBrushBody) {
      return Problem(payload.size(), Cat("brush-form figure of ", Count(payload.size(), "byte"), " ends inside its ",
                                         lay::kBrushSize, "-byte brush, before the body at ", lay::kBrushBody));
    }
    figure.form = FigureForm::kBrush;
    figure.brush = payload.subspan(lay::kAttributes, lay::kBrushSize);
    figure.bodyOffset = lay::kBrushBody;
  } else {
    // One page per sheet writes the raster operation, several pages per sheet
    // do not; a stream from a writer that differs still reads when its scans
    // fit the other form.
    const bool onePage = context.pagesPerSheet == 1;
    // With one page per sheet the body is tried at 278 and then at 274, with any other number the
    // other way round. The first form that fits wins, and the second is not tried if the first
    // succeeds.
    const size_t first = onePage ? lay::kBrushWithRopBody : lay::kBrushBody;
    const size_t second = onePage ? lay::kBrushBody : lay::kBrushWithRopBody;
    std::optional<PayloadProblem> firstProblem = ReadBrushScans(payload, first, figure);
    if (!firstProblem) return std::nullopt;
    // The second form's own problem is dropped here, and only the first one's is kept for the
    // message.
    if (!ReadBrushScans(payload, second, figure)) return std::nullopt;
    // Neither fits: the problem of the form the header expects, which a
    // reader of the stream is most likely to need.
    ReadBrushScans(payload, first, figure);
    // The repeated read above serves to refill `figure` with the fields of the first form, which
    // the second attempt overwrote. Its result is ignored because firstProblem already holds it.
    // The message gains a prefix, while the offset stays that of the first attempt.
    firstProblem->message = Cat("the scans fit neither brush form; with the body at ", first, " (",
                                FormName(first == lay::kBrushBody ? FigureForm::kBrush : FigureForm::kBrushWithRop),
                                ", expected for ", onePage ? "one page" : "several pages", " per sheet): ",
                                firstProblem->message);
    return firstProblem;
  }

  // Only pen-form scans get here, since the branch for type-5 scans has returned in each case.
  if (HasScans(figure.style)) return ReadScans(payload, figure.bodyOffset, figure.itemCount, figure.scans);
  if (auto problem = ReadPoints(payload, figure.bodyOffset, figure.itemCount, figure.points)) return problem;
  // Only a polyline needs an even count. A scanline has one leading point and then any number of
  // spans, so 4 points are as valid as 3.
  if (figure.style == figure_style::kPolyline && figure.itemCount % 2 != 0) {
    return Problem(lay::kItemCount, Cat("polyline itemCount ", figure.itemCount,
                                        " is odd; its points are segment ends, two per segment"));
  }
  return std::nullopt;
}

std::optional<PayloadProblem> DecodeFigure(uint16_t type, std::span<const uint8_t> payload, std::ostream& out,
                                           std::string_view indent, const RecordContext& context) {
  Figure f;
  const std::optional<PayloadProblem> problem = ReadFigure(type, payload, context, f);
  const char* styleName = FigureStyleName(f.style);
  // A style without a name comes only with a problem, so returning here cannot pass a bad record
  // off as good.
  if (styleName == nullptr) return problem;
  const bool scans = HasScans(f.style);
  out << indent << "figure: style " << f.style << " (" << styleName << "), "
      << Count(f.itemCount, scans ? "scan" : "point");
  // The line is closed without a form, because reading may have stopped before the form was
  // settled. The count printed is the record's claim, not the number of items read.
  if (problem) {
    out << '\n';
    return problem;
  }
  out << ", " << FormName(f.form) << " (body at " << f.bodyOffset << ")\n";

  if (f.form == FigureForm::kPen) {
    // ReadFigure made this span exactly the pen's size, which first<> requires.
    const Pen pen = ReadPen(f.pen.first<figure_offset::kPenSize>());
    const char* penName = PenStyleName(pen.style);
    out << indent << "pen: style " << pen.style << " (" << (penName ? penName : "unknown") << "), width "
        << pen.width << ", colour " << Hex32(pen.colour) << '\n';
  } else {
    if (f.form == FigureForm::kBrushWithRop) {
      const char* ropName = Rop2Name(f.rop2);
      out << indent << "rop2: " << f.rop2 << " (" << (ropName ? ropName : "unknown") << ")\n";
    }
    ListBrush(out, indent, f.brush.data());
  }

  switch (f.style) {
    case figure_style::kPolyline:
      // Writing k + 1 on the left keeps an empty list from wrapping below zero. ReadFigure has
      // refused odd counts, so no last point is dropped. Numbers start at 1: k = 2 prints "points
      // 3-4".
      for (size_t k = 0; k + 1 < f.points.size(); k += 2) {
        const FigurePoint& a = f.points[k];
        const FigurePoint& b = f.points[k + 1];
        out << indent << "points " << k + 1 << '-' << k + 2 << ": ";
        // Both points must match in this order. The same two points reversed are listed as an
        // ordinary segment.
        if (a == kBreakFirst && b == kBreakSecond) {
          out << "break marker\n";
        } else {
          out << '(' << a.x << ", " << a.y << ") to (" << b.x << ", " << b.y << ")\n";
        }
      }
      break;
    case figure_style::kScanline:
    case figure_style::kTurnedScanline:
      for (size_t k = 0; k < f.points.size(); ++k) {
        const FigurePoint& p = f.points[k];
        // The first point places the line, and each later one is a span whose x and y are its two
        // ends. The points (10, 50) and (3, 7) in a scanline print as "point 1: (10, 50), the row"
        // and "span 1: 3 to 7".
        if (k == 0) {
          out << indent << "point 1: (" << p.x << ", " << p.y << "), "
              << (f.style == figure_style::kScanline ? "the row" : "the column") << '\n';
        } else {
          out << indent << "span " << k << ": " << p.x << " to " << p.y << '\n';
        }
      }
      break;
    // Stands for the two scan styles, as the other named styles have their cases and unnamed ones
    // returned earlier.
    default:
      for (size_t i = 0; i < f.scans.size(); ++i) {
        const FigureScan& s = f.scans[i];
        out << indent << "scan " << i + 1 << ": top " << s.top << ", bottom " << s.bottom << ", xCount "
            << s.x.size();
        // ReadScans let only even counts through, so the pairs come out whole: 3, 7, 12, 20 prints
        // ": 3 to 7, 12 to 20". A scan without x values ends after "xCount 0".
        for (size_t k = 0; k + 1 < s.x.size(); k += 2) out << (k == 0 ? ": " : ", ") << s.x[k] << " to " << s.x[k + 1];
        out << '\n';
      }
      break;
  }
  return std::nullopt;
}

}  // namespace pelo::dump
