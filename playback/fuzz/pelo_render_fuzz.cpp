// Plays arbitrary bytes back as a spool stream. The renderer must never
// crash, must refuse exactly what the reader refuses, and must draw every
// stream the reader accepts unless its paper is larger than it draws.
#include <cstddef>
#include <cstdint>
#include <span>

#include "playback/renderer.h"
#include "spool/spool_reader.h"

namespace {

// Small paper keeps each run fast; larger paper is refused, not drawn.
constexpr int32_t kFuzzPaperDots = 600;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::span<const uint8_t> stream(data, size);
  pelo::dump::DumpOptions options;
  options.summary = true;
  const pelo::dump::DumpResult checked = pelo::dump::CheckSpool(stream, options);

  unsigned sheets = 0;
  const pelo::playback::RenderResult rendered = pelo::playback::RenderSpool(
      stream,
      [&](const pelo::playback::RenderedSheet& s) {
        // Every picture is the whole paper.
        if (s.picture.width != s.frame.paperWidth || s.picture.height != s.frame.paperHeight) __builtin_trap();
        ++sheets;
        return true;
      },
      {}, kFuzzPaperDots);
  const bool tooLarge = rendered.frame.paperWidth > kFuzzPaperDots || rendered.frame.paperHeight > kFuzzPaperDots;
  if (!checked.ok && rendered.check.ok) __builtin_trap();
  if (checked.ok && !rendered.check.ok && !tooLarge) __builtin_trap();
  if (rendered.check.ok && !tooLarge && sheets != static_cast<unsigned>(data[112] | data[113] << 8)) __builtin_trap();
  return 0;
}
