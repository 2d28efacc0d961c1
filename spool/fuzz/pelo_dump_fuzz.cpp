// Feeds arbitrary bytes to the spool reader in both listing modes.

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <span>
#include <streambuf>

#include "spool/spool_reader.h"

namespace {

// Accepts and drops all text, so the listing code runs in full.
class DiscardBuffer : public std::streambuf {
 protected:
  int_type overflow(int_type c) override { return traits_type::not_eof(c); }
  std::streamsize xsputn(const char*, std::streamsize n) override { return n; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  DiscardBuffer buffer;
  std::ostream out(&buffer);
  const std::span<const uint8_t> stream(data, size);
  for (bool summary : {false, true}) {
    pelo::dump::DumpOptions options;
    options.summary = summary;
    const pelo::dump::DumpResult r = pelo::dump::DumpSpool(stream, out, options);
    // A reported problem always lies within the file (at most at its end).
    if (!r.ok && (r.offset > size || r.message.empty())) __builtin_trap();
  }
  return 0;
}
