// Recording a full page of image through the recorder, next to the floors
// measured in the same run: a copy of the same number of bytes into freshly
// mapped memory, and, for several pages per sheet, the scaling library's own
// time for the same cell.
//
//   build/host/bench/recorder_bench
//
// Each case records one A4 page (2480 x 3508 at 300 dpi, 4960 x 7014 at
// 600 dpi) drawn as a single 24-bit image, into a new job, one page per sheet
// or 4-up: as a DIB (DIBitsToDevice, StretchDIB at equal size) or as a
// bitmap (BitBlt at equal size). Bytes processed are the image's bytes.
//
// The baselines:
// - BM_FreshCopy: mmap, copy the page's bytes in (every page faulted in
//   fresh), munmap outside the timing; fresh whatever the size, where a
//   heap allocation under glibc's dynamic mmap threshold (up to 32 MB, so
//   the 26 MB page at 300 dpi) would reuse warm memory from the last round.
// - BM_HeapCopy: new[] and copy, as the recorder's own allocations are
//   made; warm at 300 dpi after the first round, fresh at 600 dpi.
// - BM_ScaleIntoCell: quenpix::Scale of the whole page into the 4-up cell's
//   box, into a destination allocated once: the scaler's compute alone.
#include <benchmark/benchmark.h>
#include <sys/mman.h>

#include <array>
#include <cstring>
#include <memory>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "outside/quenpix/scale_core.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/block_transfer.h"
#include "recorder/bytes.h"
#include "recorder/geometry.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"

namespace {

struct Page {
  int dpi;
  int32_t width, height;
};
constexpr Page kPages[] = {{300, 2480, 3508}, {600, 4960, 7014}};

// A 24-bit image of the page's size with a smooth, photograph-like pattern,
// with the DIB header and the bitmap header that describe it. (Its rows
// serve both: a DIB's rows are bottom-up, a bitmap's top-down, which does
// not matter for timing.)
struct PageImage {
  std::vector<uint8_t> info = std::vector<uint8_t>(40, 0);
  std::vector<uint8_t> bitmap = std::vector<uint8_t>(10, 0);
  std::vector<uint8_t> bits;
  size_t row = 0;

  explicit PageImage(const Page& p) {
    pelo::StoreU32(info.data(), 40);
    pelo::StoreI32(info.data() + 4, p.width);
    pelo::StoreI32(info.data() + 8, p.height);
    pelo::StoreU16(info.data() + 12, 1);
    pelo::StoreU16(info.data() + 14, 24);
    pelo::StoreI16(bitmap.data() + 2, static_cast<int16_t>(p.width));
    pelo::StoreI16(bitmap.data() + 4, static_cast<int16_t>(p.height));
    bitmap[9] = 24;
    row = (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4;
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

const PageImage& ImageFor(int pageIndex) {
  static const PageImage images[] = {PageImage(kPages[0]), PageImage(kPages[1])};
  return images[pageIndex];
}

std::array<uint8_t, 112> SettingsBlock(const Page& p, uint16_t pagesPerSheet) {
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
  return block;
}

// A job for an A4 portrait page with the scaling library's functions bound.
struct Job {
  q455::fakes::FakeRecorderPlatform fake;
  pelo::StartedJob started;

  Job(const Page& p, uint16_t pagesPerSheet) {
    const auto block = SettingsBlock(p, pagesPerSheet);
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    started = pelo::StartDoc(block.data(), "bench", fake.platform);
  }
};

// Arg: page index (0: 300 dpi, 1: 600 dpi).
void BM_FreshCopy(benchmark::State& state) {
  const PageImage& image = ImageFor(static_cast<int>(state.range(0)));
  const size_t size = image.bits.size();
  for (auto _ : state) {
    void* p = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      state.SkipWithError("mmap failed");
      break;
    }
    std::memcpy(p, image.bits.data(), size);
    benchmark::DoNotOptimize(p);
    benchmark::ClobberMemory();
    state.PauseTiming();
    munmap(p, size);
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * size));
}

void BM_HeapCopy(benchmark::State& state) {
  const PageImage& image = ImageFor(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    std::unique_ptr<uint8_t[]> copy(new uint8_t[image.bits.size()]);
    std::memcpy(copy.get(), image.bits.data(), image.bits.size());
    benchmark::DoNotOptimize(copy.get());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bits.size()));
}

// The page box placed into cell 1 of a portrait 4-up sheet, as the
// several-pages recorders place it.
pelo::CellBox FourUpCell(const Page& p) {
  const Job job(p, 4);
  const pelo::JobSettings& settings = job.started.job->settings;
  const auto placement = pelo::PlacementFor(settings.orientation(), settings.pagesPerSheet());
  const auto frame = pelo::CellFrameFor(settings, 1);
  return pelo::Place(*placement,
                     pelo::CellBox{0, 0, static_cast<int16_t>(p.width), static_cast<int16_t>(p.height)}, *frame);
}

// Arg: page index. The whole page scaled into the 4-up cell's box.
void BM_ScaleIntoCell(benchmark::State& state) {
  const Page& page = kPages[state.range(0)];
  const PageImage& image = ImageFor(static_cast<int>(state.range(0)));
  const pelo::CellBox cell = FourUpCell(page);
  const auto w = static_cast<uint32_t>(cell.width), h = static_cast<uint32_t>(cell.height);
  const size_t stride = (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> dst(stride * h);
  const quenpix::ConstImage in{image.bits.data(), image.row, static_cast<uint32_t>(page.width),
                               static_cast<uint32_t>(page.height)};
  const quenpix::Image out{dst.data(), stride, w, h};
  for (auto _ : state) {
    if (quenpix::Scale(in, nullptr, out, 3) != quenpix::Status::kOk) state.SkipWithError("the scaler refused");
    benchmark::DoNotOptimize(dst.data());
    benchmark::ClobberMemory();
  }
  state.SetLabel(std::to_string(w) + "x" + std::to_string(h));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bits.size()));
}

enum class Call { kDIBitsToDevice, kStretchDIB, kBitBlt };

template <Call kCall>
void BM_RecordPage(benchmark::State& state) {
  const Page& page = kPages[state.range(0)];
  const PageImage& image = ImageFor(static_cast<int>(state.range(0)));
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
    if constexpr (kCall == Call::kStretchDIB) {
      result = pelo::RecordStretchDIB(*job->started.job, {dst.data(), src.data(), image.bits.data(),
                                                          image.info.data(), 0x00CC0020, drawMode.data(), clip.data()});
    } else if constexpr (kCall == Call::kDIBitsToDevice) {
      result = pelo::RecordDIBitsToDevice(*job->started.job,
                                          {0, 0, clip.data(), drawMode.data(), image.bits.data(), image.info.data()});
    } else {
      pelo::BitBltCall call;
      call.source = image.bitmap.data();
      call.width = w;
      call.height = h;
      call.rop = 0x00CC0020;
      call.drawMode = drawMode.data();
      call.bits = image.bits.data();
      result = pelo::RecordBitBlt(*job->started.job, call);
    }
    if (result != 1) state.SkipWithError("the recorder refused the page");
    state.PauseTiming();
    job.reset();
    state.ResumeTiming();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * image.bits.size()));
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi600", "perSheet"});
  for (int page : {0, 1})
    for (int perSheet : {1, 4}) b->Args({page, perSheet});
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_FreshCopy)->ArgName("dpi600")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_HeapCopy)->ArgName("dpi600")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_ScaleIntoCell)->ArgName("dpi600")->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_RecordPage<Call::kDIBitsToDevice>)->Name("BM_DIBitsToDevice")->Apply(Cases);
BENCHMARK(BM_RecordPage<Call::kStretchDIB>)->Name("BM_StretchDIB")->Apply(Cases);
BENCHMARK(BM_RecordPage<Call::kBitBlt>)->Name("BM_BitBlt")->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
