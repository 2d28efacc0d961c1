// Recording a full page of image through the recorder, next to the floor
// the memory sets: a copy of the same number of bytes into freshly
// allocated memory, measured in the same run.
//
//   build/host/bench/recorder_bench
//
// Each case records one A4 page (2480 x 3508 at 300 dpi, 4960 x 7014 at
// 600 dpi) drawn as a single 24-bit DIB, into a new job, one page per sheet
// or 4-up. Bytes processed are the DIB's bytes.
#include <benchmark/benchmark.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/bytes.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"

namespace {

struct Page {
  int dpi;
  int32_t width, height;
};
constexpr Page kPages[] = {{300, 2480, 3508}, {600, 4960, 7014}};

// A 24-bit DIB of the page's size with a smooth, photograph-like pattern.
struct PageDib {
  std::vector<uint8_t> info = std::vector<uint8_t>(40, 0);
  std::vector<uint8_t> bits;

  explicit PageDib(const Page& p) {
    pelo::StoreU32(info.data(), 40);
    pelo::StoreI32(info.data() + 4, p.width);
    pelo::StoreI32(info.data() + 8, p.height);
    pelo::StoreU16(info.data() + 12, 1);
    pelo::StoreU16(info.data() + 14, 24);
    const size_t row = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
    bits.resize(row * static_cast<size_t>(p.height));
    for (int32_t y = 0; y < p.height; ++y) {
      uint8_t* r = bits.data() + row * static_cast<size_t>(y);
      for (int32_t x = 0; x < p.width; ++x) {
        r[3 * x] = static_cast<uint8_t>(x / 8);
        r[3 * x + 1] = static_cast<uint8_t>(y / 8);
        r[3 * x + 2] = static_cast<uint8_t>((x + y) / 16);
      }
    }
  }
};

const PageDib& DibFor(int pageIndex) {
  static const PageDib dibs[] = {PageDib(kPages[0]), PageDib(kPages[1])};
  return dibs[pageIndex];
}

// A job for an A4 portrait page with the scaling library's functions bound.
struct Job {
  q455::fakes::FakeRecorderPlatform fake;
  pelo::StartedJob started;

  Job(const Page& p, uint16_t pagesPerSheet) {
    std::array<uint8_t, 112> block{};
    namespace off = pelo::settings_offset;
    pelo::StoreU16(block.data() + off::kClipExtentY, static_cast<uint16_t>(p.height));
    pelo::StoreU16(block.data() + off::kPageWidth, static_cast<uint16_t>(p.width));
    pelo::StoreU16(block.data() + off::kPageHeight, static_cast<uint16_t>(p.height));
    std::memcpy(block.data() + off::kPrinterName, "Q455", 4);
    pelo::StoreU16(block.data() + off::kResolution, static_cast<uint16_t>(p.dpi));
    pelo::StoreU16(block.data() + off::kOrientation, 1);
    pelo::StoreU16(block.data() + off::kPaperSize, 9);
    pelo::StoreU16(block.data() + off::kPagesPerSheet, pagesPerSheet);
    pelo::StoreU16(block.data() + off::kTileCount, 1);
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    started = pelo::StartDoc(block.data(), "bench", fake.platform);
  }
};

// Args: page index (0: 300 dpi, 1: 600 dpi), pages per sheet.
void BM_FreshCopy(benchmark::State& state) {
  const PageDib& dib = DibFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[dib.bits.size()]);
    std::memcpy(copy.get(), dib.bits.data(), dib.bits.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dib.bits.size()));
}

template <bool kStretch>
void BM_RecordPage(benchmark::State& state) {
  const Page& page = kPages[state.range(0)];
  const PageDib& dib = DibFor(static_cast<int>(state.range(0)));
  const auto pagesPerSheet = static_cast<uint16_t>(state.range(1));
  for (auto _ : state) {
    state.PauseTiming();
    auto job = std::make_unique<Job>(page, pagesPerSheet);
    std::vector<uint8_t> clip(8), dst(8), src(8), drawMode(32, 0);
    const int16_t w = static_cast<int16_t>(page.width), h = static_cast<int16_t>(page.height);
    const int16_t rect[] = {0, 0, w, h}, box[] = {0, 0, w, h};
    for (int i = 0; i < 4; ++i) {
      pelo::StoreI16(clip.data() + 2 * i, rect[i]);
      pelo::StoreI16(dst.data() + 2 * i, box[i]);
      pelo::StoreI16(src.data() + 2 * i, box[i]);
    }
    state.ResumeTiming();
    int32_t result = 0;
    if constexpr (kStretch) {
      result = pelo::RecordStretchDIB(*job->started.job, {dst.data(), src.data(), dib.bits.data(), dib.info.data(),
                                                          0x00CC0020, drawMode.data(), clip.data()});
    } else {
      result = pelo::RecordDIBitsToDevice(*job->started.job,
                                          {0, 0, clip.data(), drawMode.data(), dib.bits.data(), dib.info.data()});
    }
    if (result != 1) state.SkipWithError("the recorder refused the page");
    state.PauseTiming();
    job.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * dib.bits.size()));
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi600", "perSheet"});
  for (int page : {0, 1})
    for (int perSheet : {1, 4}) b->Args({page, perSheet});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FreshCopy)->ArgName("dpi600")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordPage<false>)->Name("BM_DIBitsToDevice")->Apply(Cases);
BENCHMARK(BM_RecordPage<true>)->Name("BM_StretchDIB")->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
