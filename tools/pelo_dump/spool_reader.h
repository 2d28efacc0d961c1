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

// Prints the fields of one record's payload, one line each, every line
// starting with `indent`. Returns a problem if the payload is malformed. The
// reader calls decoders also when it lists nothing (summary mode), with a
// stream that discards the text, so a decoder must not depend on its output.
// Fillers are recognised before any decoder is consulted and never reach one.
using PayloadDecoder = std::function<std::optional<PayloadProblem>(
    std::span<const uint8_t> payload, std::ostream& out, std::string_view indent)>;

// Decoders by record type. A type without a decoder gets a hex preview.
using PayloadDecoderTable = std::map<uint16_t, PayloadDecoder>;

// The decoders this tool ships with; the place to register a new one.
PayloadDecoderTable DefaultPayloadDecoders();

struct DumpOptions {
  // Header plus one line per sheet instead of every band and record.
  bool summary = false;
  // Payload bytes shown for records without a decoder.
  size_t previewBytes = 16;
  PayloadDecoderTable decoders = DefaultPayloadDecoders();
};

struct DumpResult {
  bool ok = true;
  // Byte offset in the stream where the problem is; meaningless when ok.
  uint64_t offset = 0;
  std::string message;
};

// Lists `stream` to `out` and checks it. Returns the first problem found.
DumpResult DumpSpool(std::span<const uint8_t> stream, std::ostream& out,
                     const DumpOptions& options = {});

}  // namespace pelo::dump
