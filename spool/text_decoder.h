// Payload decoder for text records (type 84). Every form carries its text as
// glyph images: 8 bits per pixel (255 ink, 0 none, values between for
// scaled glyphs), rows padded to a multiple of 4 bytes and stored bottom row
// first.
//
// The record does not say which of its three layouts it has; the stream's
// header does:
//
// - band run (one page per sheet, portrait): a run of glyphs within one band,
//     i32 x, i32 top, i32 count, i32 rows, u32 textColor, u32 backColor,
//     i16 bkMode, i16 options, [options 2 only: 4 x i16 opaque rectangle
//     left, top, right, bottom], then count entries of u32 width,
//     u16 advance, u32 rows and rows x stride(width) image bytes, then 4 zero
//     bytes. Glyph k starts at x plus the advances before it, rows
//     top..top + rows.
// - glyph piece (one page per sheet, landscape): one piece of one glyph,
//     already turned onto the sheet, i32 sheetX, i32 column, i32 1,
//     i32 pieceColumns, u32 textColor, u32 backColor, i16 bkMode,
//     i16 options, [options 2 only: the opaque cell, 4 x i16: right x edge,
//     first row, left x edge, row end], i32 visibleRows, i16 visibleRows
//     again, i32 advance, then an image visibleRows wide and pieceColumns
//     high at sheet (sheetX, column).
// - scaled run (2, 4 or 6 pages per sheet), in sheet coordinates and
//     without background: i32 x, i32 top, i32 count, i32 rows,
//     u32 textColor, then count entries of i32 width, i16 advance and
//     rows x stride(width) image bytes, placed from x by their advances.
//
// Colours are 0x00BBGGRR. Only options 2 exactly carries an opaque area,
// which is filled with the background colour under the glyphs. Coordinates
// are the sheet's dots from the printable area's top left.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <string_view>
#include <vector>

#include "spool/spool_reader.h"

namespace pelo::dump {

enum class TextLayout { kBandRun, kGlyphPiece, kScaledRun };

// 2, 4 or 6 pages per sheet: scaled runs; else portrait (orientation 1):
// band runs; else glyph pieces.
TextLayout TextLayoutOf(const RecordContext& context);
// "band run", "glyph piece", "scaled run".
const char* TextLayoutName(TextLayout layout);

// The options value that carries an opaque area; no other value does.
inline constexpr int16_t kTextOpaqueOption = 2;

// Field offsets, from the payload's first byte.
namespace text_layout {
inline constexpr size_t kX = 0;  // sheetX in a glyph piece
inline constexpr size_t kTop = 4;  // column in a glyph piece
inline constexpr size_t kCount = 8;
inline constexpr size_t kRows = 12;  // pieceColumns in a glyph piece
inline constexpr size_t kTextColor = 16;
inline constexpr size_t kBackColor = 20;
inline constexpr size_t kBkMode = 24;
inline constexpr size_t kOptions = 26;
inline constexpr size_t kOpaque = 28;  // 4 x i16, options 2 only
inline constexpr size_t kOpaqueSize = 8;
// Band runs: header, entries of width, advance and rows, 4 zero bytes.
inline constexpr size_t kBandRunHeader = 28;
inline constexpr size_t kBandRunEntryHeader = 10;
inline constexpr size_t kBandRunTerminator = 4;
// Glyph pieces: visibleRows (i32), visibleRows (i16), advance (i32) after
// the header's first 28 (or 36) bytes, then the image.
inline constexpr size_t kPieceTail = 10;
inline constexpr size_t kPieceHeader = 38;
// Scaled runs: header, entries of width and advance.
inline constexpr size_t kScaledRunHeader = 20;
inline constexpr size_t kScaledRunEntryHeader = 6;
}  // namespace text_layout

// Bytes in one padded row of an 8-bit image `width` pixels wide; 64 bits, so
// no 32-bit width wraps it.
constexpr uint64_t GlyphRowStride(uint64_t width) { return (width + 3) / 4 * 4; }

// One glyph image and where it lies on the sheet.
struct TextGlyph {
  size_t offset = 0;   // payload offset of the entry (of the image in a piece)
  int64_t left = 0;    // sheet column of the image's first column
  int64_t top = 0;     // sheet row of the image's top row
  uint32_t width = 0;  // pixels per row
  uint32_t rows = 0;
  int32_t advance = 0;
  uint64_t stride = 0;
  std::span<const uint8_t> image;  // rows x stride bytes, bottom row first

  // The value at column x of row y counted from the top; both in range.
  uint8_t At(uint32_t x, uint32_t y) const { return image[static_cast<size_t>((uint64_t{rows} - 1 - y) * stride + x)]; }
};

// A sheet rectangle, ends exclusive.
struct TextArea {
  int64_t left = 0, top = 0, right = 0, bottom = 0;
  friend bool operator==(const TextArea&, const TextArea&) = default;
};

struct TextRecord {
  TextLayout layout = TextLayout::kBandRun;
  // Header fields as stored. A glyph piece keeps sheetX in x, column in top
  // and pieceColumns in rows.
  int32_t x = 0;
  int32_t top = 0;
  int32_t count = 0;
  int32_t rows = 0;
  uint32_t textColor = 0;
  uint32_t backColor = 0;  // band runs and glyph pieces
  int16_t bkMode = 0;      // band runs and glyph pieces
  int16_t options = 0;     // band runs and glyph pieces
  // The opaque rectangle (band run) or cell (glyph piece) words as stored;
  // options 2 only.
  std::optional<std::array<int16_t, 4>> opaqueWords;
  // Glyph pieces only.
  int32_t visibleRows = 0;
  int16_t visibleRowsAgain = 0;
  int32_t pieceAdvance = 0;
  size_t headerSize = 0;
  std::vector<TextGlyph> glyphs;  // a glyph piece has one

  // The area the background colour fills, or none without opaque words.
  std::optional<TextArea> Background() const;
};

// Reads a type-84 payload in the layout the context gives into `text`,
// whose glyph images then point into `payload`. On a problem, `text` holds
// what was read before it. Counts are checked against the bytes present
// before anything is reserved, so no count can make it allocate more than a
// small multiple of the payload's size.
std::optional<PayloadProblem> ReadText(std::span<const uint8_t> payload, const RecordContext& context,
                                       TextRecord& text);

struct TextListing {
  // Each glyph image as text art: one line per row, top row first, '.' for
  // 0, ':' '+' '*' for rising grey values, '#' for 255.
  bool glyphImages = false;
};

// The character for one glyph image value in the art.
char GlyphArtChar(uint8_t value);

// Lists a text record: its layout, header fields, opaque area and glyphs.
std::optional<PayloadProblem> DecodeText(std::span<const uint8_t> payload, std::ostream& out,
                                         std::string_view indent, const RecordContext& context,
                                         const TextListing& listing = {});

// DecodeText with `listing`, for a decoder table.
PayloadDecoder TextPayloadDecoder(TextListing listing);

}  // namespace pelo::dump
