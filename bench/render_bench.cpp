// Playing a sheet back, next to what the memory and libpng allow, in the
// same run:
//
//   build/host/bench/render_bench
//
// BM_RenderSheet rasterises a full A4 sheet at 600 dpi covered by one
// photograph-like DIB (recorded through the recorder, band by band) without
// writing a picture; BM_FreshCopy copies the same number of bytes as the
// sheet's picture into freshly allocated memory. BM_EncodePng encodes that
// picture with the renderer's PNG writer, BM_LibpngAlone with libpng called
// directly at the same settings.
#include <benchmark/benchmark.h>
#include <png.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "playback/picture_io.h"
#include "playback/renderer.h"
#include "recorder/bytes.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"

namespace {

using pelo::playback::Raster;

// Four measurements share one sheet built on demand. SheetStream records a synthetic image into a
// job on the fake platform and keeps the spooled bytes; SheetPicture plays those bytes back and
// keeps the raster. Both results sit in function-local statics, so the first caller pays for
// building them and later callers read the same data. Each benchmark therefore calls these
// functions outside its timing loop. Rates count the raster's uncompressed bytes, also for the PNG
// cases, so copying, rendering and encoding can be compared directly.
constexpr int32_t kWidth = 4960, kHeight = 7014;

// The spool stream of one A4 600 dpi page covered by one 24-bit DIB.
const std::vector<uint8_t>& SheetStream() {
  static const std::vector<uint8_t> stream = [] {
    // Header bytes not set below stay zero, which marks the DIB as uncompressed, and the positive
    // height means that its rows run bottom-up.
    std::vector<uint8_t> info(40, 0);
    pelo::StoreU32(info.data(), 40);
    pelo::StoreI32(info.data() + 4, kWidth);
    pelo::StoreI32(info.data() + 8, kHeight);
    pelo::StoreU16(info.data() + 12, 1);
    pelo::StoreU16(info.data() + 14, 24);
    // DIB rows are padded to a multiple of four bytes. Here 4960 * 3 = 14880 needs no padding,
    // while a width of 4961 would round 14883 up to 14884.
    const size_t row = (static_cast<size_t>(kWidth) * 3 + 3) / 4 * 4;
    std::vector<uint8_t> bits(row * kHeight);
    for (int32_t y = 0; y < kHeight; ++y)
      for (int32_t x = 0; x < kWidth; ++x) {
        uint8_t* p = bits.data() + row * y + 3 * x;
        // The casts keep the low eight bits, so the ramps wrap: x = 4959 gives 309, stored as 53.
        p[0] = static_cast<uint8_t>(x / 16), p[1] = static_cast<uint8_t>(y / 16);
        p[2] = static_cast<uint8_t>((x ^ y) / 8);
      }
    // The page size here has to match the image and the clip below, or the DIB would no longer
    // cover exactly one page.
    std::array<uint8_t, 112> block{};
    namespace off = pelo::settings_offset;
    pelo::StoreU16(block.data() + off::kClipExtentY, kHeight);
    pelo::StoreU16(block.data() + off::kPageWidth, kWidth);
    pelo::StoreU16(block.data() + off::kPageHeight, kHeight);
    std::memcpy(block.data() + off::kPrinterName, "Q455", 4);
    pelo::StoreU16(block.data() + off::kResolution, 600);
    pelo::StoreU16(block.data() + off::kOrientation, 1);
    pelo::StoreU16(block.data() + off::kPaperSize, 9);
    pelo::StoreU16(block.data() + off::kPagesPerSheet, 1);
    pelo::StoreU16(block.data() + off::kTileCount, 1);
    q455::fakes::FakeRecorderPlatform fake;
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    auto started = pelo::StartDoc(block.data(), "bench", fake.platform);
    // The first two clip values stay zero, so the clip runs from the page's origin to its full
    // width and height.
    std::vector<uint8_t> clip(8), drawMode(32, 0);
    pelo::StoreI16(clip.data() + 4, static_cast<int16_t>(kWidth));
    pelo::StoreI16(clip.data() + 6, static_cast<int16_t>(kHeight));
    pelo::RecordDIBitsToDevice(*started.job, {0, 0, clip.data(), drawMode.data(), bits.data(), info.data()});
    // The page is finished before the job is ended, and the spooler's bytes are read after EndDoc
    // has taken over the job.
    pelo::OnePageDump(*started.job);
    pelo::EndDoc(std::move(started.job), nullptr);
    return fake.spooler.written;
  }();
  return stream;
}

const Raster& SheetPicture() {
  static const Raster picture = [] {
    Raster out;
    pelo::playback::RenderSpool(SheetStream(), [&](const pelo::playback::RenderedSheet& s) {
      // The sheet is handed over inside the callback, so its picture is stored in out for use
      // afterwards. With several sheets the last one would remain.
      out = s.picture;
      return true;
    });
    return out;
  }();
  return picture;
}

void BM_RenderSheet(benchmark::State& state) {
  const std::vector<uint8_t>& stream = SheetStream();
  for (auto _ : state) {
    const auto result = pelo::playback::RenderSpool(stream, [](const pelo::playback::RenderedSheet& s) {
      // The pixels are marked as used here because this benchmark keeps no picture after the
      // callback.
      benchmark::DoNotOptimize(s.picture.pixels.data());
      return true;
    });
    if (!result.check.ok) state.SkipWithError(result.check.message.c_str());
  }
  // SheetPicture is called after the loop, so a first-time build of it does not count as rendering
  // time.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SheetPicture().pixels.size()));
}

void BM_FreshCopy(benchmark::State& state) {
  const Raster& picture = SheetPicture();
  for (auto _ : state) {
    // Plain new[] leaves the bytes uninitialised, so memcpy makes the first write to them. Freeing
    // the block at the end of the round is timed too.
    std::unique_ptr<uint8_t[]> copy(new uint8_t[picture.pixels.size()]);
    std::memcpy(copy.get(), picture.pixels.data(), picture.pixels.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * SheetPicture().pixels.size()));
}

void BM_EncodePng(benchmark::State& state) {
  const Raster& picture = SheetPicture();
  for (auto _ : state) {
    const std::vector<uint8_t> png = pelo::playback::EncodePng(picture, {});
    benchmark::DoNotOptimize(png.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.pixels.size()));
}

// libpng on its own: the same picture, RGB rows converted from the raster's
// blue-green-red order, the writer's fast settings, into memory.
void BM_LibpngAlone(benchmark::State& state) {
  const Raster& picture = SheetPicture();
  // One row buffer serves all rounds. It is sized by the stride, which must be at least three
  // bytes per pixel for the conversion below.
  std::vector<uint8_t> rgb(picture.stride());
  for (auto _ : state) {
    std::vector<uint8_t> out;
    // A libpng write struct serves one image, so creating and destroying it belongs to each timed
    // round.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(
        png, &out,
        [](png_structp p, png_bytep data, png_size_t n) {
          auto* v = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(p));
          v->insert(v->end(), data, data + n);
        },
        nullptr);
    png_set_IHDR(png, info, static_cast<png_uint_32>(picture.width), static_cast<png_uint_32>(picture.height), 8,
                 PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Settings must be in place before the header and rows are written. Default options match the
    // empty ones given to EncodePng; change both together.
    pelo::playback::ApplyPngSettings(png, pelo::playback::PngOptions{});
    png_write_info(png, info);
    for (int32_t y = 0; y < picture.height; ++y) {
      const uint8_t* row = picture.Row(y);
      for (int32_t x = 0; x < picture.width; ++x) {
        rgb[3 * x] = row[3 * x + 2], rgb[3 * x + 1] = row[3 * x + 1], rgb[3 * x + 2] = row[3 * x];
      }
      png_write_row(png, rgb.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * picture.pixels.size()));
}

// Wall-clock time drives the reported rates.
BENCHMARK(BM_FreshCopy)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RenderSheet)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_LibpngAlone)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_EncodePng)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
