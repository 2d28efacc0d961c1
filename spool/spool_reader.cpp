/*
 * Walks a spool stream once from front to back, checking each part before reading it and printing
 * what it finds. A single position moves through the header, the sheets, their bands and the
 * bands' records, and each level returns false at the first problem so that the whole walk unwinds
 * with one stored result. Payloads go to a decoder looked up by record type, or to a hex preview.
 * In summary mode the detailed lines go to a discarding stream, so the same checks, decoders and
 * visitor calls run in both modes.
 */
#include "spool/spool_reader.h"

#include "spool/block_transfer_decoder.h"
#include "spool/decoder_support.h"
#include "spool/figure_decoder.h"
#include "spool/image_decoder.h"
#include "spool/text_decoder.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>
#include <sstream>
#include <streambuf>
#include <utility>

#include "recorder/bytes.h"
#include "recorder/job_settings.h"

namespace pelo::dump {
namespace {

namespace so = settings_offset;

// A type missing here ends the reading as unknown before the decoder table is consulted, so
// registering a decoder alone does not make a new type acceptable.
struct RecordTypeEntry {
  uint16_t type;
  const char* name;
};
constexpr RecordTypeEntry kRecordTypes[] = {
    {4, "figure (pen)"},
    {5, "figure (brush)"},
    {76, "block transfer"},
    {80, "device-independent bitmap"},
    {81, "stretched image"},
    {84, "text"},
};

enum class FieldKind { kNumber, kOrientation, kText, kReserved };
// Number and orientation fields must have size 2: ListHeader loads them as 16-bit values and uses
// `size` only for text and reserved ranges.
struct HeaderField {
  size_t offset;
  size_t size;
  const char* name;  // nullptr for a range the format leaves unnamed
  FieldKind kind;
};
constexpr HeaderField kHeaderFields[] = {
    {so::kClipExtentY, 2, "clipExtentY", FieldKind::kNumber},
    {2, 2, nullptr, FieldKind::kReserved},
    {so::kPageWidth, 2, "pageWidth", FieldKind::kNumber},
    {so::kPageHeight, 2, "pageHeight", FieldKind::kNumber},
    {8, 8, nullptr, FieldKind::kReserved},
    {so::kPrinterName, so::kPrinterNameSize, "printerName", FieldKind::kText},
    {so::kResolution, 2, "resolution", FieldKind::kNumber},
    {58, 2, nullptr, FieldKind::kReserved},
    {so::kOrientation, 2, "orientation", FieldKind::kOrientation},
    {so::kReverseOrder, 2, "reverseOrder", FieldKind::kNumber},
    {so::kPaperSize, 2, "paperSize", FieldKind::kNumber},
    {so::kEndDocValue, 2, "endDocValue", FieldKind::kNumber},
    {68, 16, nullptr, FieldKind::kReserved},
    {so::kPagesPerSheet, 2, "pagesPerSheet", FieldKind::kNumber},
    {86, 2, nullptr, FieldKind::kReserved},
    {so::kTileCount, 2, "tileCount", FieldKind::kNumber},
    {90, 2, nullptr, FieldKind::kReserved},
    {so::kMarginLeft, 2, "marginLeft", FieldKind::kNumber},
    {so::kMarginTop, 2, "marginTop", FieldKind::kNumber},
    {so::kMarginRight, 2, "marginRight", FieldKind::kNumber},
    {so::kMarginBottom, 2, "marginBottom", FieldKind::kNumber},
    {100, 12, nullptr, FieldKind::kReserved},
    {JobSettings::kSize, 2, "sheetTotal", FieldKind::kNumber},
};

// Every header byte is listed exactly once, whatever the offset constants say.
constexpr bool HeaderFieldsTileTheHeader() {
  // Walks the table with the offset the next entry must have. A gap, an overlap or a wrong order
  // makes an entry miss it, and a missing tail makes the final sum differ from 114, so the build
  // fails instead of the listing.
  size_t next = 0;
  for (const HeaderField& f : kHeaderFields) {
    if (f.offset != next) return false;
    next += f.size;
  }
  return next == kSpoolHeaderSize;
}
static_assert(HeaderFieldsTileTheHeader());

// Counts the colon too. The longest label in the table, "pagesPerSheet:", has 14 characters and so
// keeps one space before its value.
constexpr int kFieldNameWidth = 15;
constexpr const char* kBandIndent = "  ";
constexpr const char* kRecordIndent = "    ";
constexpr const char* kPayloadIndent = "      ";

// Swallows text so summary mode can still run payload decoders for their
// checks, and so formatting is exercised the same way in both modes.
class DiscardBuffer : public std::streambuf {
 protected:
  // The buffer has no put area, so single characters arrive here. Returning eof would signal
  // failure and set badbit on the stream; not_eof gives a success value even if c itself equals
  // eof.
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  // Claims that all n characters were written, since a smaller count would count as a failed
  // write.
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

// Bytes 10 and 255 give "0a ff"; an empty span gives an empty string.
std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s;
  for (uint8_t b : bytes) {
    if (!s.empty()) s += ' ';
    s += kDigits[b >> 4];
    s += kDigits[b & 15];
  }
  return s;
}

// A zero-terminated name as a quoted string; bytes that would garble a
// terminal show as \xNN.
std::string QuotedName(std::span<const uint8_t> field) {
  static constexpr char kDigits[] = "0123456789abcdef";
  std::string s = "\"";
  size_t n = 0;
  // Stops at the first zero or at the end of the field, so an unterminated name cannot run into
  // the next field. The bytes 41 22 1b 00 come out as "A\"\x1b" with the outer quotes.
  for (; n < field.size() && field[n] != 0; ++n) {
    uint8_t c = field[n];
    if (c == '"' || c == '\\') {
      s += '\\';
      s += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7f) {
      s += static_cast<char>(c);
    } else {
      s += "\\x";
      s += kDigits[c >> 4];
      s += kDigits[c & 15];
    }
  }
  s += '"';
  if (n == field.size()) s += " (no terminating zero)";
  return s;
}

// All three conditions are needed: a type 84 record of 26 bytes with one nonzero byte is an
// ordinary text record and goes to the decoder.
bool IsFiller(uint16_t type, std::span<const uint8_t> payload) {
  return type == kFillerType && payload.size() == kFillerLength &&
         std::all_of(payload.begin(), payload.end(), [](uint8_t b) { return b == 0; });
}

// Holds the state of one walk and is meant for a single Run. It keeps a pointer to the stream and
// references to the options and output, so all of these must outlive it.
class Reader {
 public:
  Reader(std::span<const uint8_t> stream, std::ostream& out, const DumpOptions& options)
      : data_(stream.data()),
        size_(stream.size()),
        options_(options),
        discard_(&discardBuffer_),
        // Summary mode lists no bands or records; routing them to a discarding
        // stream keeps one code path for both modes.
        detail_(options.summary ? discard_ : out),
        out_(out) {}

  DumpResult Run() {
    if (!Need(0, kSpoolHeaderSize, "the spool header")) return result_;
    ListHeader();
    // Set before any record is read, because decoders receive this context with every payload.
    context_ = RecordContextOf(std::span<const uint8_t>(data_, kSpoolHeaderSize));
    if (options_.visitor) options_.visitor->Header(std::span<const uint8_t>(data_, kSpoolHeaderSize));
    const uint16_t sheetTotal = LoadU16(data_ + JobSettings::kSize);
    pos_ = kSpoolHeaderSize;
    // The counter is wider than 16 bits, so a sheetTotal of 65535 still ends the loop. With
    // sheetTotal 0 the loop is skipped and the stream must end right after the header.
    for (unsigned sheet = 1; sheet <= sheetTotal; ++sheet) {
      if (!Sheet(sheet, sheetTotal)) return result_;
    }
    // Every step forward was checked against the file size, so pos_ is at most size_ and the
    // subtraction cannot wrap.
    if (pos_ != size_) {
      const uint64_t extra = size_ - pos_;
      Fail(pos_, Cat(Count(extra, "byte"), extra == 1 ? " follows" : " follow",
                     " the last sheet (sheetTotal ", sheetTotal, ")"));
      return result_;
    }
    out_ << "end of stream @" << pos_ << ": " << Count(sheetTotal, "sheet") << ", "
         << Count(totalBands_, "band") << ", " << Count(totalRecords_, "record") << '\n';
    return result_;
  }

 private:
  struct BandPlace {
    unsigned sheet;
    unsigned band;
    unsigned bandCount;
    std::string Name() const { return Cat("band ", band, " of ", bandCount, " on sheet ", sheet); }
  };

  // Returns false so that callers can write `return Fail(...)`. Each caller leaves at once, which
  // is why the stored problem is the first one.
  bool Fail(uint64_t offset, std::string message) {
    result_.ok = false;
    result_.offset = offset;
    result_.message = std::move(message);
    return false;
  }

  // True if `need` bytes are present at `at`; otherwise records the
  // truncation of `what`, which starts at `at`.
  bool Need(uint64_t at, uint64_t need, const std::string& what, const std::string& note = {}) {
    // `at` must not exceed size_, or this would wrap and report plenty of bytes. With 200 bytes in
    // the file, 12 needed at 190 finds 10 left and fails as "inside"; the same need at 200 fails
    // as "before".
    const uint64_t left = size_ - at;
    if (left >= need) return true;
    if (left == 0) {
      return Fail(at, Cat("file ends before ", what, " (", Count(need, "byte"), ")", note));
    }
    return Fail(at, Cat("file ends inside ", what, ": ", Count(need, "byte"), " needed, only ",
                        left, " remain", note));
  }

  // Neither loader checks bounds; the caller must first have passed Need for the range.
  uint16_t U16(uint64_t at) const { return LoadU16(data_ + at); }
  uint32_t U32(uint64_t at) const { return LoadU32(data_ + at); }

  void ListHeader() {
    out_ << "spool header @0, " << kSpoolHeaderSize << " bytes\n";
    for (const HeaderField& f : kHeaderFields) {
      std::string label = f.name ? std::string(f.name) : Cat("reserved@", f.offset);
      label += ':';
      // The max keeps resize from cutting a label that is longer than the column.
      label.resize(std::max<size_t>(label.size(), kFieldNameWidth), ' ');
      out_ << "  " << label;
      const std::span<const uint8_t> bytes(data_ + f.offset, f.size);
      switch (f.kind) {
        case FieldKind::kNumber:
          out_ << U16(f.offset);
          break;
        case FieldKind::kOrientation: {
          const uint16_t v = U16(f.offset);
          out_ << v << (v == 1 ? " (portrait)" : v == 2 ? " (landscape)" : " (unknown)");
          break;
        }
        case FieldKind::kText:
          out_ << QuotedName(bytes);
          break;
        case FieldKind::kReserved:
          out_ << Hex(bytes);
          break;
      }
      out_ << '\n';
    }
  }

  bool Sheet(unsigned sheet, unsigned sheetTotal) {
    const uint64_t start = pos_;
    if (!Need(pos_, 2, Cat("the band count of sheet ", sheet, " of ", sheetTotal))) return false;
    const uint16_t bandCount = U16(pos_);
    pos_ += 2;
    detail_ << "sheet " << sheet << " of " << sheetTotal << " @" << start << ": "
            << Count(bandCount, "band") << '\n';
    if (options_.visitor) options_.visitor->SheetStart(sheet, sheetTotal);

    // The totals run over the whole stream, so the sheet's own count is the difference from this
    // value.
    const uint64_t recordsBefore = totalRecords_;
    // Reset for each sheet: the first band may start at any top, and later ones are compared only
    // with bands of the same sheet.
    bool havePrevious = false;
    uint16_t previousTop = 0, previousBottom = 0;
    for (unsigned band = 1; band <= bandCount; ++band) {
      const BandPlace place{sheet, band, bandCount};
      const uint64_t bandStart = pos_;
      if (!Need(pos_, kBandHeaderSize, "the header of " + place.Name())) return false;
      const uint16_t top = U16(pos_);
      const uint16_t bottom = U16(pos_ + 2);
      const uint16_t width = U16(pos_ + 4);
      const uint16_t height = U16(pos_ + 6);
      const uint32_t byteLength = U32(pos_ + 8);
      // Summed in 32 bits so that an overflow shows: top 65000 and height 1000 give 66000, which
      // no 16-bit bottom can equal. In 16 bits the sum would wrap to 464 and could match.
      const uint32_t expectedBottom = uint32_t{top} + height;
      if (bottom != expectedBottom) {
        return Fail(bandStart, Cat(place.Name(), ": bottom ", bottom, " is not top + height (",
                                   top, " + ", height, " = ", expectedBottom, ")"));
      }
      // Not covered by the overlap test below: after a band of height 0 at top 100, another band
      // at top 100 would overlap nothing but is still out of order.
      if (havePrevious && top <= previousTop) {
        return Fail(bandStart, Cat(place.Name(), ": top ", top,
                                   " is not below the previous band's top ", previousTop,
                                   "; bands must go from top to bottom"));
      }
      // Bands may touch or leave a gap. After a band from 0 to 100, a top of 100 passes and 99
      // fails.
      if (havePrevious && top < previousBottom) {
        return Fail(bandStart, Cat(place.Name(), ": top ", top,
                                   " overlaps the previous band, which reaches bottom ",
                                   previousBottom));
      }
      havePrevious = true;
      previousTop = top;
      previousBottom = bottom;

      detail_ << kBandIndent << "band " << band << " of " << bandCount << " @" << bandStart
              << ": top " << top << ", bottom " << bottom << ", width " << width << ", height "
              << height << ", byteLength " << byteLength << '\n';
      // Records takes pos_ as the start of the band's records, so the header must be skipped
      // first. The visitor likewise hears of the band before its records are checked.
      pos_ += kBandHeaderSize;
      ++totalBands_;
      if (options_.visitor) options_.visitor->Band({top, bottom, width, height});
      if (!Records(place, byteLength)) return false;
    }

    // Called also for a sheet with no bands. A refusal takes the same route as a malformed stream,
    // and the sheet's summary line is then not printed.
    if (options_.visitor && !options_.visitor->SheetEnd(sheet)) {
      return Fail(pos_, Cat("stopped after sheet ", sheet, " of ", sheetTotal));
    }
    // Written to out_ directly, because detail_ discards everything in this mode.
    if (options_.summary) {
      out_ << "sheet " << sheet << " of " << sheetTotal << " @" << start << ": "
           << Count(bandCount, "band") << ", " << Count(totalRecords_ - recordsBefore, "record")
           << ", " << Count(pos_ - start, "byte") << '\n';
    }
    return true;
  }

  bool Records(const BandPlace& place, uint32_t byteLength) {
    // A 64-bit sum, so a large byteLength cannot wrap to a small end. The end may lie beyond the
    // file; the checks in the loop then fail when the data runs out.
    const uint64_t bandEnd = pos_ + byteLength;
    // When the band claims more than the file holds, a truncation message
    // alone would not show that byteLength is the likely culprit.
    const std::string beyondFile =
        bandEnd > size_ ? Cat("; the band's byteLength ", byteLength, " runs to offset ", bandEnd)
                        : std::string();
    // Each pass fails or advances by at least the 6 header bytes, so the loop ends even if every
    // length is 0. A byteLength of 0 gives a band without records.
    for (unsigned record = 1; pos_ < bandEnd; ++record) {
      const uint64_t start = pos_;
      const uint64_t leftInBand = bandEnd - pos_;
      // Records must fill the band exactly. With byteLength 40, a first record of 6 + 30 bytes
      // leaves 4, too few for another header.
      if (leftInBand < kRecordHeaderSize) {
        return Fail(start, Cat(place.Name(), ": byteLength ", byteLength, " leaves ",
                               Count(leftInBand, "byte"),
                               record == 1 ? std::string(" for its records")
                                           : Cat(" after record ", record - 1),
                               ", too few for a record header (", kRecordHeaderSize, " bytes)"));
      }
      if (!Need(pos_, kRecordHeaderSize, Cat("the header of record ", record, " in ", place.Name()),
                beyondFile)) {
        return false;
      }
      const uint16_t type = U16(pos_);
      const uint32_t length = U32(pos_ + 2);
      const char* name = RecordTypeName(type);
      if (name == nullptr) {
        return Fail(start, Cat("record ", record, " in ", place.Name(), " has unknown type ", type));
      }
      const uint64_t payloadStart = pos_ + kRecordHeaderSize;
      // Neither subtraction can wrap, as the band and the file were both shown to hold the record
      // header. The band is tested first, so a length that exceeds both limits is reported against
      // the band.
      if (length > bandEnd - payloadStart) {
        return Fail(start, Cat("record of type ", type, " claims ", length,
                               " payload bytes, but only ", bandEnd - payloadStart,
                               " remain in ", place.Name(), " (byteLength ", byteLength, ")"));
      }
      if (length > size_ - payloadStart) {
        return Fail(start, Cat("record of type ", type, " claims ", length,
                               " payload bytes, but only ", size_ - payloadStart,
                               " remain in the file", beyondFile));
      }
      const std::span<const uint8_t> payload(data_ + payloadStart, length);
      // Leaves the line open; ListPayload ends it on every path.
      detail_ << kRecordIndent << "record " << record << " @" << start << ": type " << type << ", "
              << name << ", length " << length;
      if (!ListPayload(place, record, type, name, payloadStart, payload)) return false;
      // Reached only after the payload passed. Fillers are kept from the visitor but still count
      // in totalRecords_.
      if (options_.visitor && !IsFiller(type, payload)) options_.visitor->Record(type, payload);
      // The next record's position comes from the length field, not from how much the decoder
      // used.
      pos_ = payloadStart + length;
      ++totalRecords_;
    }
    return true;
  }

  // Finishes the record's line (and adds the decoder's lines, if any).
  bool ListPayload(const BandPlace& place, unsigned record, uint16_t type, const char* name,
                   uint64_t payloadStart, std::span<const uint8_t> payload) {
    if (IsFiller(type, payload)) {
      detail_ << ": filler (empty sheet)\n";
      return true;
    }
    const auto decoder = options_.decoders.find(type);
    // An entry may hold an empty function, which would throw if called; such a type gets the
    // preview as if it had no entry.
    if (decoder != options_.decoders.end() && decoder->second) {
      detail_ << '\n';
      const std::optional<PayloadProblem> problem = decoder->second(payload, detail_, kPayloadIndent, context_);
      if (problem) {
        // Turns the payload offset into a stream offset: 12 in a payload that starts at 150
        // becomes 162. The clamp keeps the result within the file even if a decoder reports an
        // offset past its payload.
        const uint64_t at = payloadStart + std::min<uint64_t>(problem->offset, payload.size());
        return Fail(at, Cat("record ", record, " (type ", type, ", ", name, ") in ", place.Name(),
                            ": ", problem->message));
      }
      return true;
    }
    if (!payload.empty()) {
      // With the default of 16, a 40-byte payload shows 16 bytes and "... (24 more)". With
      // previewBytes 0 only the count of hidden bytes appears, and an empty payload adds nothing
      // to the line.
      const size_t shown = std::min(payload.size(), options_.previewBytes);
      detail_ << ':';
      if (shown > 0) detail_ << ' ' << Hex(payload.first(shown));
      if (shown < payload.size()) detail_ << " ... (" << payload.size() - shown << " more)";
    }
    detail_ << '\n';
    return true;
  }

  const uint8_t* data_;
  uint64_t size_;
  const DumpOptions& options_;
  // Members are initialised in the order declared here: discard_ needs the buffer, and detail_ may
  // be bound to discard_, so these three must stay in this order.
  DiscardBuffer discardBuffer_;
  std::ostream discard_;
  std::ostream& detail_;
  std::ostream& out_;
  uint64_t pos_ = 0;
  uint64_t totalBands_ = 0;
  uint64_t totalRecords_ = 0;
  // Starts out as ok and is changed only by Fail, so a walk without problems returns it untouched.
  DumpResult result_;
  RecordContext context_;
};

}  // namespace

const char* RecordTypeName(uint16_t type) {
  for (const RecordTypeEntry& e : kRecordTypes) {
    if (e.type == type) return e.name;
  }
  return nullptr;
}

RecordContext RecordContextOf(std::span<const uint8_t> header) {
  RecordContext c;
  // Callers may pass any span, so the size is checked before the loads; a short one keeps the zero
  // defaults.
  if (header.size() < kSpoolHeaderSize) return c;
  c.pagesPerSheet = LoadU16(header.data() + so::kPagesPerSheet);
  c.orientation = LoadU16(header.data() + so::kOrientation);
  c.tileCount = LoadU16(header.data() + so::kTileCount);
  return c;
}

PayloadDecoderTable DefaultPayloadDecoders() {
  // Decoders whose layout the header does not change ignore the context.
  auto contextFree = [](auto decode) -> PayloadDecoder {
    return [decode](std::span<const uint8_t> payload, std::ostream& out, std::string_view indent,
                    const RecordContext&) { return decode(payload, out, indent); };
  };
  // One decode function serves both figure types, so the type is captured by value and stays with
  // the stored function.
  auto figure = [](uint16_t type) -> PayloadDecoder {
    return [type](std::span<const uint8_t> payload, std::ostream& out, std::string_view indent,
                  const RecordContext& context) { return DecodeFigure(type, payload, out, indent, context); };
  };
  return {{4, figure(4)},
          {5, figure(5)},
          {76, contextFree(DecodeBlockTransfer)},
          {80, contextFree(DecodeImage)},
          {81, contextFree(DecodeStretchedImage)},
          {84, TextPayloadDecoder({})}};
}

DumpResult DumpSpool(std::span<const uint8_t> stream, std::ostream& out, const DumpOptions& options) {
  // The temporary Reader lives until Run has returned its result by value, and the arguments
  // outlive it.
  return Reader(stream, out, options).Run();
}

DumpResult CheckSpool(std::span<const uint8_t> stream, const DumpOptions& options) {
  // Declared before the stream that uses it, so it is also destroyed after it. The options are
  // passed on unchanged, so the visitor and decoders still run.
  DiscardBuffer discard;
  std::ostream quiet(&discard);
  return DumpSpool(stream, quiet, options);
}

// Reads in chunks rather than trusting a size query, which can lie for
// directories and special files.
bool ReadStreamFile(const std::string& path, std::vector<uint8_t>& bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  std::error_code sizeError;
  const std::uintmax_t size = std::filesystem::file_size(path, sizeError);
  // Only a hint that saves reallocations. If the size is unknown, the loop below still reads the
  // file and the vector grows as needed.
  if (!sizeError && size <= bytes.max_size()) bytes.reserve(static_cast<size_t>(size));
  constexpr size_t kChunk = size_t{1} << 20;
  std::vector<char> chunk(kChunk);
  while (in) {
    in.read(chunk.data(), static_cast<std::streamsize>(chunk.size()));
    // The last read usually comes up short and sets failbit, yet gcount still tells how many bytes
    // arrived. They are appended before the loop tests the stream again; otherwise the tail of the
    // file would be lost.
    const auto got = static_cast<size_t>(in.gcount());
    bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(chunk.data()),
                 reinterpret_cast<const uint8_t*>(chunk.data()) + got);
  }
  // The loop also ends on a read error, so only reaching the end of the file counts as success.
  // After a failure `bytes` may hold a partial file.
  return in.eof() && !in.bad();
}

}  // namespace pelo::dump
