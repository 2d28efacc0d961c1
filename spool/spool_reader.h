// Reader for the recorder's spool stream: lists a whole stream and checks its
// structure as it goes.
//
// The reader never throws on malformed input and never allocates from a
// length field: every count and length is checked against the bytes actually
// present before it is used. Listing stops at the first problem, so the text
// written to the stream up to then is still valid output.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace pelo::dump {

// Sizes of the fixed parts of the stream.
inline constexpr size_t kSpoolHeaderSize = 114;  // settings block + sheetTotal
inline constexpr size_t kBandHeaderSize = 12;
inline constexpr size_t kRecordHeaderSize = 6;

// The record a writer puts in the top band of a sheet on which nothing was
// drawn: type 84 with 26 zero bytes.
inline constexpr uint16_t kFillerType = 84;
inline constexpr uint32_t kFillerLength = 26;

// The display name of a record type, or nullptr for a type the stream must
// not contain.
const char* RecordTypeName(uint16_t type);

// A problem a payload decoder found; `offset` counts from the first payload
// byte and must not exceed the payload's size.
struct PayloadProblem {
  size_t offset = 0;
  std::string message;
};

// The header fields a payload's layout may depend on; the stream itself
// does not say which of several layouts a record has.
struct RecordContext {
  uint16_t pagesPerSheet = 0;
  uint16_t orientation = 0;
  uint16_t tileCount = 0;
};

// The context the 114-byte header gives (zeros for a shorter span).
RecordContext RecordContextOf(std::span<const uint8_t> header);

// Prints the fields of one record's payload, one line each, every line
// starting with `indent`. Returns a problem if the payload is malformed. The
// reader calls decoders also when it lists nothing (summary mode), with a
// stream that discards the text, so a decoder must not depend on its output.
// Fillers are recognised before any decoder is consulted and never reach one.
using PayloadDecoder = std::function<std::optional<PayloadProblem>(
    std::span<const uint8_t> payload, std::ostream& out, std::string_view indent,
    const RecordContext& context)>;

// Decoders by record type. A type without a decoder gets a hex preview.
using PayloadDecoderTable = std::map<uint16_t, PayloadDecoder>;

// The decoders this tool ships with; the place to register a new one.
PayloadDecoderTable DefaultPayloadDecoders();

// A band's header as the stream gives it.
struct BandHeader {
  uint16_t top = 0;
  uint16_t bottom = 0;
  uint16_t width = 0;
  uint16_t height = 0;
};

// Told about the stream's parts as the reader checks them, in stream order:
// the header, then per sheet its start, its bands with their records (each
// after its checks and its decoder passed; fillers are not passed on) and
// its end. Nothing after a problem reaches the visitor, but what came before
// it has; a visitor that wants only whole, valid streams checks the result.
class SpoolVisitor {
 public:
  virtual ~SpoolVisitor() = default;
  virtual void Header(std::span<const uint8_t> header) {}
  virtual void SheetStart(unsigned sheet, unsigned sheetTotal) {}
  virtual void Band(const BandHeader& band) {}
  virtual void Record(uint16_t type, std::span<const uint8_t> payload) {}
  // False stops the reading, which then reports a problem at that point.
  virtual bool SheetEnd(unsigned sheet) { return true; }
};

struct DumpOptions {
  // Header plus one line per sheet instead of every band and record.
  bool summary = false;
  // Payload bytes shown for records without a decoder.
  size_t previewBytes = 16;
  PayloadDecoderTable decoders = DefaultPayloadDecoders();
  // Told about every part that passed the checks; may be null.
  SpoolVisitor* visitor = nullptr;
};

struct DumpResult {
  bool ok = true;
  // Byte offset in the stream where the problem is; meaningless when ok.
  uint64_t offset = 0;
  std::string message;
};

// Reads a whole stream file into `bytes`; false when it cannot be read.
bool ReadStreamFile(const std::string& path, std::vector<uint8_t>& bytes);

// Lists `stream` to `out` and checks it. Returns the first problem found.
DumpResult DumpSpool(std::span<const uint8_t> stream, std::ostream& out,
                     const DumpOptions& options = {});

// Checks `stream` as DumpSpool does, with every decoder and the visitor,
// and lists nothing.
DumpResult CheckSpool(std::span<const uint8_t> stream, const DumpOptions& options = {});

}  // namespace pelo::dump
