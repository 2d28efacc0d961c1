// The colour dialog's preview on its sample photograph (bitmap 254, 152 x
// 200, drawn as the kept file is), recomputed as on every slider move, with
// typical settings that move every step; beside a plain copy of the same
// bytes. Both write into a picture made once and reused, as the dialog does.
#include <benchmark/benchmark.h>

#include <cstring>

#include "maintenance/bitmaps/bitmap_art.h"
#include "maintenance/color_preview.h"

namespace {

const zeb::Bgr24Image& Sample() {
  static const zeb::Bgr24Image sample = zeb::art::DrawSamplePhoto();
  return sample;
}

void BM_ColorPreview(benchmark::State& state) {
  const zeb::Bgr24Image& source = Sample();
  zeb::Bgr24Image preview = *zeb::Bgr24Image::Create(source.Width(), source.Height());
  const zeb::PreviewSliders settings{12, -8, 20, 15, 30, 40};
  for (auto _ : state) {
    if (zeb::ComputeColorPreview(source, settings, preview) != zeb::PreviewResult::kDone) {
      state.SkipWithError("preview refused");
      break;
    }
    benchmark::DoNotOptimize(preview.Bits().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.Bits().size()));
}
BENCHMARK(BM_ColorPreview);

void BM_CopySameBytes(benchmark::State& state) {
  const zeb::Bgr24Image& source = Sample();
  zeb::Bgr24Image copy = *zeb::Bgr24Image::Create(source.Width(), source.Height());
  for (auto _ : state) {
    std::memcpy(copy.Bits().data(), source.Bits().data(), source.Bits().size());
    benchmark::DoNotOptimize(copy.Bits().data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(source.Bits().size()));
}
BENCHMARK(BM_CopySameBytes);

}  // namespace

BENCHMARK_MAIN();
