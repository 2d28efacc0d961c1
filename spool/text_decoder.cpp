/*
 * Parses one text-record payload into a TextRecord and prints that record as a listing. ReadText
 * picks a layout from the context and runs the reader for it; when a one-page layout fails, it
 * tries the other one-page layout. Each reader checks the bytes present before loading them, fills
 * the record as it goes and returns either nothing or a PayloadProblem with the payload offset at
 * fault. DecodeText prints whatever the record holds before it returns that problem, so a damaged
 * record still lists its good part. Glyph images are spans into the payload, which must outlive
 * the record.
 */
#include "spool/text_decoder.h"

#include <sstream>
#include <string>
#include <utility>

#include "recorder/bytes.h"
#include "spool/decoder_support.h"

namespace pelo::dump {
namespace {

namespace lay = text_layout;

const char* Follow(uint64_t n) { return n == 1 ? " follows" : " follow"; }

// The first 28 bytes of band runs and glyph pieces, the first 20 of scaled
// runs; `size` bytes are present.
void ReadCommon(const uint8_t* p, size_t size, TextRecord& t) {
  // Nothing is checked here: callers have already made sure of at least 20 bytes.
  t.x = LoadI32(p + lay::kX);
  t.top = LoadI32(p + lay::kTop);
  t.count = LoadI32(p + lay::kCount);
  t.rows = LoadI32(p + lay::kRows);
  t.textColor = LoadU32(p + lay::kTextColor);
  if (size < lay::kOpaque) return;
  t.backColor = LoadU32(p + lay::kBackColor);
  t.bkMode = LoadI16(p + lay::kBkMode);
  t.options = LoadI16(p + lay::kOptions);
}

std::array<int16_t, 4> ReadWords(const uint8_t* p) {
  return {LoadI16(p), LoadI16(p + 2), LoadI16(p + 4), LoadI16(p + 6)};
}

// The header of a band run or glyph piece: the 28 fixed bytes, the opaque
// words with options 2, then `tail` more bytes.
std::optional<PayloadProblem> ReadOpaqueHeader(std::span<const uint8_t> payload, const char* what, size_t tail,
                                               TextRecord& t, size_t& header) {
  const size_t n = payload.size();
  // The first check covers the fixed bytes and the tail, which is enough to load options; only
  // then is it known whether 8 more bytes are due. A glyph piece, with a tail of 10, needs 38
  // bytes, or 46 with options 2.
  if (n < lay::kOpaque + tail) {
    return Problem(n, Cat(what, " payload of ", Count(n, "byte"), " ends before its ", lay::kOpaque + tail,
                          "-byte header"));
  }
  ReadCommon(payload.data(), n, t);
  header = lay::kOpaque + tail;
  // Compared for equality, not tested as a bit: options 3 carries no opaque words.
  if (t.options != kTextOpaqueOption) return std::nullopt;
  header += lay::kOpaqueSize;
  if (n < header) {
    return Problem(n, Cat(what, " payload of ", Count(n, "byte"), " with options 2 ends before its ", header,
                          "-byte header (", lay::kOpaqueSize, " bytes of opaque ",
                          tail == 0 ? "rectangle" : "cell", " at ", lay::kOpaque, ")"));
  }
  // The opaque words sit between the fixed bytes and the tail, so they move the tail from 28 to
  // 36.
  t.opaqueWords = ReadWords(payload.data() + lay::kOpaque);
  return std::nullopt;
}

// Must run before count or rows is cast to an unsigned type, where a negative value would turn
// into a huge one.
std::optional<PayloadProblem> CheckCountAndRows(const TextRecord& t, const char* rowsName) {
  if (t.count < 0) return Problem(lay::kCount, Cat("count ", t.count, " is negative"));
  if (t.rows < 0) return Problem(lay::kRows, Cat(rowsName, ' ', t.rows, " is negative"));
  return std::nullopt;
}

// Every entry takes at least its entry header, and `after` bytes follow the
// last one: a count the payload cannot hold is refused before anything is
// reserved for it.
std::optional<PayloadProblem> CheckRoomForEntries(const TextRecord& t, size_t size, size_t header, size_t entryHeader,
                                                  size_t after) {
  // Counts each entry as if its image were empty, so passing is necessary but not sufficient. A
  // band run of 3 glyphs needs 3 x 10 + 4 = 34 bytes after its header. The product is formed in 64
  // bits, which a count below 2^31 cannot overflow.
  const uint64_t least = static_cast<uint64_t>(t.count) * entryHeader + after;
  // Cannot wrap, since callers have checked that the payload holds the whole header.
  const uint64_t left = size - header;
  if (least <= left) return std::nullopt;
  return Problem(lay::kCount, Cat("count ", t.count, " needs at least ", least, " bytes after the ", header,
                                  "-byte header (", entryHeader, " per glyph entry",
                                  after > 0 ? Cat(" and ", after, " terminating zero bytes") : std::string(),
                                  "), but only ", left, left == 1 ? " remains" : " remain"));
}

// The image of an entry whose header ends at `imageAt`; `name` is the glyph's.
std::optional<PayloadProblem> TakeImage(std::span<const uint8_t> payload, size_t entryAt, size_t imageAt,
                                        const std::string& name, uint64_t width, uint64_t rows, TextGlyph& glyph) {
  // A width of 5 gives a stride of 8, so 2 rows take 16 bytes.
  glyph.stride = GlyphRowStride(width);
  const uint64_t bytes = rows * glyph.stride;  // rows below 2^31, stride at most 2^32
  // Callers have checked that the entry header fits, so imageAt is at most the payload size and
  // this cannot wrap.
  const uint64_t left = payload.size() - imageAt;
  if (bytes > left) {
    return Problem(entryAt, Cat(name, " (width ", width, ", rows ", rows, ") needs ", bytes, " image bytes at ",
                                imageAt, ", but only ", left, left == 1 ? " remains" : " remain", " in the record"));
  }
  glyph.image = payload.subspan(imageAt, static_cast<size_t>(bytes));
  return std::nullopt;
}

// Walks the entries with two cursors: pos in the payload and left on the sheet. With x 100, header
// 28 and rows 2, a glyph of width 5 and advance 6 takes 10 + 16 bytes, so the next entry starts at
// 54 with left 106. If that one has width 3, it takes 10 + 8 bytes, the zero bytes start at 72 and
// the payload must be 76 bytes long.
std::optional<PayloadProblem> ReadBandRun(std::span<const uint8_t> payload, TextRecord& t) {
  const uint8_t* p = payload.data();
  const size_t n = payload.size();
  size_t header = 0;
  if (auto problem = ReadOpaqueHeader(payload, "band-run text", 0, t, header)) return problem;
  // Set before the count checks: a nonzero headerSize tells DecodeText that the header fields can
  // be printed, even when a later check fails.
  t.headerSize = header;
  if (auto problem = CheckCountAndRows(t, "rows")) return problem;
  if (auto problem = CheckRoomForEntries(t, n, header, lay::kBandRunEntryHeader, lay::kBandRunTerminator)) {
    return problem;
  }
  t.glyphs.reserve(static_cast<size_t>(t.count));
  size_t pos = header;
  // 64 bits wide, so the advances of a long run cannot overflow it.
  int64_t left = t.x;
  for (int32_t k = 0; k < t.count; ++k) {
    const std::string name = Cat("glyph ", k + 1, " of ", t.count);
    // Needed although the count was checked: images of earlier glyphs may have used up the room
    // that check left for this header.
    if (n - pos < lay::kBandRunEntryHeader) {
      return Problem(pos, Cat("only ", Count(n - pos, "byte"), n - pos == 1 ? " remains" : " remain", " for ", name,
                              ", whose entry header takes ", lay::kBandRunEntryHeader));
    }
    TextGlyph g;
    g.offset = pos;
    g.left = left;
    g.top = t.top;
    g.width = LoadU32(p + pos);
    g.advance = LoadU16(p + pos + 4);
    g.rows = LoadU32(p + pos + 6);
    // Each entry repeats the record's rows. Requiring equality with a non-negative i32 also keeps
    // rows below 2^31, as the product in TakeImage needs.
    if (g.rows != static_cast<uint32_t>(t.rows)) {
      return Problem(pos + 6, Cat(name, " has rows ", g.rows, ", but the record's rows is ", t.rows));
    }
    if (auto problem = TakeImage(payload, pos, pos + lay::kBandRunEntryHeader, name, g.width, g.rows, g)) {
      return problem;
    }
    pos += lay::kBandRunEntryHeader + g.image.size();
    left += g.advance;
    // Added only after its image was found complete, so on a problem the list holds whole glyphs
    // and no partial one.
    t.glyphs.push_back(g);
  }
  const size_t end = pos + lay::kBandRunTerminator;
  if (n < end) {
    return Problem(pos, Cat("the glyphs end at ", pos, ", so with its ", lay::kBandRunTerminator,
                            " terminating zero bytes the payload would hold ", end, " bytes, but it holds ", n));
  }
  for (size_t i = pos; i < end; ++i) {
    if (p[i] != 0) {
      return Problem(i, Cat("terminating byte ", i - pos + 1, " of ", lay::kBandRunTerminator, " is ", int{p[i]},
                            ", not 0"));
    }
  }
  // The payload must end exactly here. This strictness also matters to ReadText, which takes a
  // failed read as a sign to try the other one-page layout.
  if (n > end) {
    return Problem(end, Cat(Count(n - end, "byte"), Follow(n - end), " the terminating zero bytes, which end the "
                            "payload at ", end));
  }
  return std::nullopt;
}

std::optional<PayloadProblem> ReadGlyphPiece(std::span<const uint8_t> payload, TextRecord& t) {
  const uint8_t* p = payload.data();
  const size_t n = payload.size();
  size_t header = 0;
  if (auto problem = ReadOpaqueHeader(payload, "glyph-piece text", lay::kPieceTail, t, header)) return problem;
  // An offset here, not a length as in ReadOpaqueHeader: 28, or 36 when opaque words are present.
  const size_t tail = header - lay::kPieceTail;
  t.visibleRows = LoadI32(p + tail);
  t.visibleRowsAgain = LoadI16(p + tail + 4);
  t.pieceAdvance = LoadI32(p + tail + 6);
  t.headerSize = header;
  // Tested first, so CheckCountAndRows below can only fail on rows.
  if (t.count != 1) return Problem(lay::kCount, Cat("a glyph piece holds 1 glyph, but count is ", t.count));
  if (auto problem = CheckCountAndRows(t, "pieceColumns")) return problem;
  if (t.visibleRows < 0) return Problem(tail, Cat("visibleRows ", t.visibleRows, " is negative"));
  // The second copy is 16 bits wide, so visibleRows is narrowed before comparing; a direct
  // comparison would refuse every piece with more than 32767 visible rows.
  if (t.visibleRowsAgain != TruncI16(t.visibleRows)) {
    return Problem(tail + 4, Cat("visibleRows is ", t.visibleRows, " at ", tail, " but ", t.visibleRowsAgain,
                                 " at ", tail + 4));
  }
  TextGlyph g;
  g.offset = header;
  g.left = t.x;
  g.top = t.top;
  // The piece is already turned, so visibleRows becomes the image width and pieceColumns its
  // height. With visibleRows 10 and pieceColumns 6, the stride is 12 and the image 72 bytes,
  // making a payload of 110 bytes without opaque words.
  g.width = static_cast<uint32_t>(t.visibleRows);
  g.rows = static_cast<uint32_t>(t.rows);
  g.advance = t.pieceAdvance;
  g.stride = GlyphRowStride(g.width);
  const uint64_t bytes = uint64_t{g.rows} * g.stride;
  const uint64_t have = n - header;
  if (have < bytes) {
    return Problem(header, Cat("the piece of ", t.rows, " rows of ", g.stride, " bytes (visibleRows ", t.visibleRows,
                               ", pieceColumns ", t.rows, ") needs ", bytes, " image bytes, but the record holds ",
                               have));
  }
  if (have > bytes) {
    return Problem(header + static_cast<size_t>(bytes),
                   Cat(Count(have - bytes, "byte"), Follow(have - bytes), " the piece's ", bytes, " image bytes"));
  }
  // Takes the rest of the payload, which the two checks above have shown to be exactly the image.
  g.image = payload.subspan(header);
  t.glyphs.push_back(g);
  return std::nullopt;
}

// Works like ReadBandRun, but has no opaque words, no rows in the entries and no terminating
// bytes. A run of one glyph of width 5 with rows 2 takes 20 + 6 + 16 = 42 bytes; a run of no
// glyphs is the 20-byte header alone.
std::optional<PayloadProblem> ReadScaledRun(std::span<const uint8_t> payload, TextRecord& t) {
  const uint8_t* p = payload.data();
  const size_t n = payload.size();
  const size_t header = lay::kScaledRunHeader;
  if (n < header) {
    return Problem(n, Cat("scaled-run text payload of ", Count(n, "byte"), " ends before its ", header,
                          "-byte header"));
  }
  ReadCommon(p, n, t);
  t.headerSize = header;
  if (auto problem = CheckCountAndRows(t, "rows")) return problem;
  if (auto problem = CheckRoomForEntries(t, n, header, lay::kScaledRunEntryHeader, 0)) return problem;
  t.glyphs.reserve(static_cast<size_t>(t.count));
  size_t pos = header;
  int64_t left = t.x;
  for (int32_t k = 0; k < t.count; ++k) {
    const std::string name = Cat("glyph ", k + 1, " of ", t.count);
    if (n - pos < lay::kScaledRunEntryHeader) {
      return Problem(pos, Cat("only ", Count(n - pos, "byte"), n - pos == 1 ? " remains" : " remain", " for ", name,
                              ", whose entry header takes ", lay::kScaledRunEntryHeader));
    }
    const int32_t width = LoadI32(p + pos);
    // Width is signed in this layout, so it is refused before the cast below, which would turn -1
    // into 4294967295.
    if (width < 0) return Problem(pos, Cat(name, " has width ", width, ", a negative number"));
    TextGlyph g;
    g.offset = pos;
    g.left = left;
    g.top = t.top;
    g.width = static_cast<uint32_t>(width);
    // Signed here, unlike in a band run, so a glyph can start to the left of the one before it.
    g.advance = LoadI16(p + pos + 4);
    g.rows = static_cast<uint32_t>(t.rows);
    if (auto problem = TakeImage(payload, pos, pos + lay::kScaledRunEntryHeader, name, g.width, g.rows, g)) {
      return problem;
    }
    pos += lay::kScaledRunEntryHeader + g.image.size();
    left += g.advance;
    t.glyphs.push_back(g);
  }
  // TakeImage keeps pos within the payload, so a difference means bytes left over.
  if (pos != n) {
    return Problem(pos, Cat(Count(n - pos, "byte"), Follow(n - pos),
                            t.count == 0 ? std::string(" the header of a run of no glyphs")
                                         : Cat(" the last of ", Count(static_cast<uint64_t>(t.count), "glyph"))));
  }
  return std::nullopt;
}

// Describes the layout that was read, which after the retry in ReadText may not be the one the
// context gives.
const char* LayoutMeaning(TextLayout layout) {
  switch (layout) {
    case TextLayout::kBandRun: return "one page per sheet, portrait";
    case TextLayout::kGlyphPiece: return "one page per sheet, landscape";
    case TextLayout::kScaledRun: return "several pages per sheet";
  }
  return "";
}

// Nothing for a glyph of no columns: its rows carry no bytes, so their
// count is bounded by nothing the payload holds.
void ListArt(std::ostream& out, std::string_view indent, const TextGlyph& g) {
  if (g.width == 0) return;
  std::string line;
  // Bounded by the payload: with at least one column, each row takes at least 4 bytes of it. At
  // turns y, counted from the top, into the bottom-first storage order.
  for (uint32_t y = 0; y < g.rows; ++y) {
    line.assign(indent);
    line += "  ";
    for (uint32_t x = 0; x < g.width; ++x) line += GlyphArtChar(g.At(x, y));
    out << line << '\n';
  }
}

}  // namespace

TextLayout TextLayoutOf(const RecordContext& context) {
  // Tested before orientation, which plays no part for these values. Any other number of pages is
  // treated as a one-page layout.
  if (context.pagesPerSheet == 2 || context.pagesPerSheet == 4 || context.pagesPerSheet == 6) {
    return TextLayout::kScaledRun;
  }
  return context.orientation == 1 ? TextLayout::kBandRun : TextLayout::kGlyphPiece;
}

const char* TextLayoutName(TextLayout layout) {
  switch (layout) {
    case TextLayout::kBandRun: return "band run";
    case TextLayout::kGlyphPiece: return "glyph piece";
    case TextLayout::kScaledRun: return "scaled run";
  }
  return "";
}

// Relies on layout being set as well as the words. For a glyph piece, the words 120, 30, 100, 60
// give left 100, top 30, right 120, bottom 60. The edges are not checked for order.
std::optional<TextArea> TextRecord::Background() const {
  if (!opaqueWords) return std::nullopt;
  const std::array<int16_t, 4>& w = *opaqueWords;
  // A glyph piece's cell gives its right edge first and its left edge third.
  if (layout == TextLayout::kGlyphPiece) return TextArea{w[2], w[1], w[0], w[3]};
  return TextArea{w[0], w[1], w[2], w[3]};
}

std::optional<PayloadProblem> ReadText(std::span<const uint8_t> payload, const RecordContext& context,
                                       TextRecord& text) {
  const auto read = [&](TextLayout layout, TextRecord& into) -> std::optional<PayloadProblem> {
    // Clears what the caller passed in, so glyphs from an earlier read cannot mix with the new
    // ones.
    into = TextRecord{};
    into.layout = layout;
    switch (layout) {
      case TextLayout::kBandRun: return ReadBandRun(payload, into);
      case TextLayout::kGlyphPiece: return ReadGlyphPiece(payload, into);
      case TextLayout::kScaledRun: return ReadScaledRun(payload, into);
    }
    return std::nullopt;
  };
  const TextLayout layout = TextLayoutOf(context);
  std::optional<PayloadProblem> problem = read(layout, text);
  if (!problem || layout == TextLayout::kScaledRun) return problem;
  // The header holds the orientation the document ended with; pages drawn
  // before a turn carry the other one-page layout.
  TextRecord other;
  // Read into a separate record, so that if both layouts fail, text and problem still describe the
  // layout the context gave. An empty result means success, hence the negation.
  if (!read(layout == TextLayout::kBandRun ? TextLayout::kGlyphPiece : TextLayout::kBandRun, other)) {
    // Glyph images point into the payload and not into the record, so they stay valid after the
    // move.
    text = std::move(other);
    return std::nullopt;
  }
  return problem;
}

char GlyphArtChar(uint8_t value) {
  // The two end values are taken out first, leaving 1 to 85, 86 to 170 and 171 to 254 for the grey
  // characters.
  if (value == 0) return '.';
  if (value == 255) return '#';
  if (value <= 85) return ':';
  if (value <= 170) return '+';
  return '*';
}

std::optional<PayloadProblem> DecodeText(std::span<const uint8_t> payload, std::ostream& out,
                                         std::string_view indent, const RecordContext& context,
                                         const TextListing& listing) {
  TextRecord t;
  const std::optional<PayloadProblem> problem = ReadText(payload, context, t);
  // The readers set headerSize only once the whole header is present, so at 0 there are no fields
  // worth listing.
  if (t.headerSize == 0) return problem;  // not even the header was there

  out << indent << "text: " << TextLayoutName(t.layout) << " (" << LayoutMeaning(t.layout) << "), ";
  if (t.layout == TextLayout::kGlyphPiece) {
    out << "sheetX " << t.x << ", column " << t.top << ", count " << t.count << ", pieceColumns " << t.rows << '\n';
  } else {
    // A negative count gets here when CheckCountAndRows refused it; it is printed as stored, since
    // the cast would show a huge number.
    out << (t.count < 0 ? Cat("count ", t.count) : Count(static_cast<uint64_t>(t.count), "glyph")) << " from x "
        << t.x << ", top " << t.top << ", rows " << t.rows << '\n';
  }
  if (t.layout == TextLayout::kScaledRun) {
    out << indent << "colour: text " << Hex32(t.textColor) << '\n';
  } else {
    out << indent << "colours: text " << Hex32(t.textColor) << ", background " << Hex32(t.backColor) << ", bkMode "
        << t.bkMode << ", options " << t.options << '\n';
  }
  if (t.opaqueWords) {
    const std::array<int16_t, 4>& w = *t.opaqueWords;
    // Background has a value whenever opaqueWords does, so the dereference needs no check of its
    // own.
    const TextArea a = *t.Background();
    if (t.layout == TextLayout::kGlyphPiece) {
      // Shows the words in stored order, right edge first, then the same cell with its edges
      // sorted out by Background.
      out << indent << "opaque cell: " << w[0] << ", " << w[1] << ", " << w[2] << ", " << w[3] << " (sheet columns "
          << a.left << " to " << a.right << ", rows " << a.top << " to " << a.bottom << ")\n";
    } else {
      out << indent << "opaque rectangle: left " << w[0] << ", top " << w[1] << ", right " << w[2] << ", bottom "
          << w[3] << '\n';
    }
  }
  if (t.layout == TextLayout::kGlyphPiece) {
    out << indent << "visibleRows: " << t.visibleRows << " (again " << t.visibleRowsAgain << "), advance "
        << t.pieceAdvance << '\n';
  }
  // After a problem this lists the glyphs read before it, which may be none.
  for (size_t k = 0; k < t.glyphs.size(); ++k) {
    const TextGlyph& g = t.glyphs[k];
    if (t.layout == TextLayout::kGlyphPiece) {
      // The end column and end row are exclusive: a piece at column 100 that is 10 wide prints 100
      // to 110.
      out << indent << "piece at " << g.offset << ": " << g.width << " x " << g.rows << " pixels, stride " << g.stride
          << "; sheet columns " << g.left << " to " << g.left + g.width << ", rows " << g.top << " to "
          << g.top + g.rows << '\n';
    } else {
      out << indent << "glyph " << k + 1 << " at " << g.offset << ": width " << g.width << ", advance " << g.advance
          << ", rows " << g.rows << ", stride " << g.stride << "; left edge " << g.left << '\n';
    }
    if (listing.glyphImages) ListArt(out, indent, g);
  }
  return problem;
}

PayloadDecoder TextPayloadDecoder(TextListing listing) {
  // Captures listing by copy, because the returned decoder is called after this function's
  // parameter is gone.
  return [listing](std::span<const uint8_t> payload, std::ostream& out, std::string_view indent,
                   const RecordContext& context) { return DecodeText(payload, out, indent, context, listing); };
}

}  // namespace pelo::dump
