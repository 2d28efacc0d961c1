/*
 * Builds line and area payloads in two steps: StartFigure sizes the record and writes the style,
 * item count and attribute block, then the calling MakeFigureRecord overload fills in the body.
 * Both steps take the body's position from FigureBodyOffset, so the form alone decides where
 * points or scan words begin. Long polylines go through MakePolylineRecords, which cuts them into
 * records whose counts fit the 16-bit field.
 */
#include "recorder/figure_record.h"

#include <algorithm>
#include <cstring>

#include "recorder/attribute_blocks.h"
#include "recorder/bytes.h"

namespace pelo {
namespace {

uint16_t RecordType(FigureForm form) {
  return form == FigureForm::kPen ? record_type::kFigurePen : record_type::kFigureBrush;
}

// The record with its header and attribute block filled and a zeroed body
// of `bodyBytes`.
DrawRecord StartFigure(uint16_t style, const FigureAttributes& a, size_t items, uint64_t bodyBytes) {
  const size_t bodyAt = FigureBodyOffset(a.form);
  DrawRecord record = MakeRecordUnfilled(RecordType(a.form), bodyAt + bodyBytes, bodyAt);
  uint8_t* p = record.payload.get();
  StoreU16(p + figure_offset::kStyle, style);
  // Only this field wraps: 70000 points store 4464 here, while the payload is still sized for all
  // of them.
  StoreU16(p + figure_offset::kItemCount, TruncU16(static_cast<int64_t>(items)));
  switch (a.form) {
    case FigureForm::kPen:
      if (a.pen != nullptr) std::memcpy(p + figure_offset::kAttributes, a.pen, kPhysPenSize);
      break;
    case FigureForm::kBrush:
      CopyBrush(a.brush, p + figure_offset::kAttributes);
      break;
    case FigureForm::kBrushWithRop:
      // The sign is kept, so a rop2 of -2 is stored as 0xFFFFFFFE; the brush then starts four
      // bytes later than in the plain brush form.
      StoreU32(p + figure_offset::kAttributes, static_cast<uint32_t>(static_cast<int32_t>(a.rop2)));
      CopyBrush(a.brush, p + figure_offset::kAttributes + 4);
      break;
  }
  return record;
}

}  // namespace

size_t FigureBodyOffset(FigureForm form) {
  switch (form) {
    case FigureForm::kPen:
      return figure_offset::kPenBody;
    case FigureForm::kBrush:
      return figure_offset::kBrushBody;
    case FigureForm::kBrushWithRop:
      return figure_offset::kBrushWithRopBody;
  }
  return figure_offset::kPenBody;
}

DrawRecord MakeFigureRecord(uint16_t style, const FigureAttributes& attributes, const FigurePoint* points,
                            size_t count) {
  DrawRecord record = StartFigure(style, attributes, count, uint64_t{8} * count);
  uint8_t* body = record.payload.get() + FigureBodyOffset(attributes.form);
  for (size_t i = 0; i < count; ++i) {
    StoreU32(body + 8 * i, static_cast<uint32_t>(points[i].x));
    StoreU32(body + 8 * i + 4, static_cast<uint32_t>(points[i].y));
  }
  return record;
}

std::vector<DrawRecord> MakePolylineRecords(const FigureAttributes& attributes, const FigurePoint* points,
                                            size_t count) {
  std::vector<DrawRecord> records;
  size_t from = 0;
  // The body runs at least once, so a count of 0 still gives one record without points. The limit
  // is even, which keeps segment pairs together: 70000 points become records of 65534 and 4466.
  do {
    const size_t n = std::min(count - from, kMaxPolylinePoints);
    records.push_back(MakeFigureRecord(figure_style::kPolyline, attributes, points + from, n));
    from += n;
  } while (from < count);
  return records;
}

DrawRecord MakeFigureRecord(uint16_t style, const FigureAttributes& attributes, const ScanList& scans) {
  // Item count and body size differ in unit here: one scan with two x values counts as 1 item but
  // takes six words, 12 bytes.
  DrawRecord record = StartFigure(style, attributes, scans.scans, uint64_t{2} * scans.words.size());
  uint8_t* body = record.payload.get() + FigureBodyOffset(attributes.form);
  for (size_t i = 0; i < scans.words.size(); ++i) StoreU16(body + 2 * i, scans.words[i]);
  return record;
}

}  // namespace pelo
