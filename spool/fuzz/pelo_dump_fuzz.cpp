// Feeds arbitrary bytes to the spool reader in both listing modes, the full
// one with the glyph images of text records.

#include <cstddef>
#include <cstdint>
#include <span>

#include "spool/spool_reader.h"
#include "spool/text_decoder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stream(data, size);
  for (bool summary : {false, true}) {
    pelo::dump::DumpOptions options;
    options.summary = summary;
    // The full listing draws glyph images as pelo-dump --glyphs does.
    if (!summary) options.decoders[84] = pelo::dump::TextPayloadDecoder({.glyphImages = true});
    // The listing runs in full and its text is dropped.
    const pelo::dump::DumpResult r = pelo::dump::CheckSpool(stream, options);
    // A reported problem always lies within the file (at most at its end).
    if (!r.ok && (r.offset > size || r.message.empty())) __builtin_trap();
  }
  return 0;
}
