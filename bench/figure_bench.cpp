// Lines and areas through the recorder: a page of 10,000 short polylines and
// a page-sized scan list of 7,000 scans, one page per sheet, 4-up and as a
// 3 x 3 poster, at 300 dpi on A4. Each iteration records one page on a fresh
// job; the counters give calls per second and the bytes recorded.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/bytes.h"
#include "recorder/figure_recording.h"
#include "recorder/job_settings.h"
#include "recorder/print_job.h"

namespace {

constexpr int kWidth = 2480, kHeight = 3507;

std::array<uint8_t, 112> Settings(uint16_t pagesPerSheet, uint16_t tiles) {
  std::array<uint8_t, 112> block{};
  namespace off = pelo::settings_offset;
  pelo::StoreU16(block.data() + off::kClipExtentY, kHeight);
  pelo::StoreU16(block.data() + off::kPageWidth, kWidth);
  pelo::StoreU16(block.data() + off::kPageHeight, kHeight);
  std::memcpy(block.data() + off::kPrinterName, "Q455", 4);
  pelo::StoreU16(block.data() + off::kResolution, 300);
  pelo::StoreU16(block.data() + off::kOrientation, 1);
  pelo::StoreU16(block.data() + off::kPaperSize, 9);
  pelo::StoreU16(block.data() + off::kPagesPerSheet, pagesPerSheet);
  pelo::StoreU16(block.data() + off::kTileCount, tiles);
  return block;
}

void Put(std::vector<uint8_t>& out, int v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

// 10,000 polylines of four points each, spread over the page in a grid.
std::vector<std::vector<uint8_t>> ShortPolylines() {
  std::vector<std::vector<uint8_t>> lines;
  for (int i = 0; i < 10000; ++i) {
    const int x = 20 + (i % 100) * 24, y = 20 + (i / 100) * 34;
    static constexpr int kShape[4][2] = {{0, 0}, {15, 9}, {3, 25}, {18, 30}};
    std::vector<uint8_t> p;
    for (const auto& d : kShape) {
      Put(p, x + d[0]);
      Put(p, y + d[1]);
    }
    lines.push_back(p);
  }
  return lines;
}

// 7,000 scans of two spans each, down the whole page height.
std::vector<uint8_t> PageScanList() {
  std::vector<uint8_t> words;
  for (int i = 0; i < 7000; ++i) {
    const int top = i * kHeight / 7000, bottom = (i + 1) * kHeight / 7000;
    const int shift = (i * 37) % 400;
    for (int w : {4, top, bottom, 100 + shift, 900 + shift, 1200 + shift, 2300, 4}) Put(words, w);
  }
  return words;
}

uint64_t RecordedBytes(pelo::PrintJob& job) {
  uint64_t bytes = 0;
  for (int t = 0; t < job.tileCount(); ++t) {
    for (const pelo::Band& band : job.currentSheet(t).bands) bytes += band.byteLength;
  }
  return bytes;
}

// Args: pages per sheet, tiles, figure (0: polylines, 1: scan list).
void BM_Figures(benchmark::State& state) {
  const auto perSheet = static_cast<uint16_t>(state.range(0));
  const auto tiles = static_cast<uint16_t>(state.range(1));
  const bool scanList = state.range(2) != 0;
  static const auto lines = ShortPolylines();
  static const auto scans = PageScanList();
  std::vector<uint8_t> pen(12, 0), window;
  for (int w : {0, kHeight, 0, kWidth}) Put(window, w);
  const auto block = Settings(perSheet, tiles);
  uint64_t calls = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    q455::fakes::FakeRecorderPlatform fake;
    pelo::StartedJob started = pelo::StartDoc(block.data(), "bench", fake.platform);
    state.ResumeTiming();
    pelo::FigureCall call;
    call.pen = pen.data();
    call.bandWindow = window.data();
    if (scanList) {
      call.outputStyle = pelo::output_style::kScanList;
      call.pointCount = 7000;
      call.points = scans.data();
      benchmark::DoNotOptimize(pelo::RecordOutput(*started.job, call));
      ++calls;
    } else {
      call.outputStyle = pelo::output_style::kPolyline;
      call.pointCount = 4;
      for (const auto& line : lines) {
        call.points = line.data();
        benchmark::DoNotOptimize(pelo::RecordOutput(*started.job, call));
      }
      calls += lines.size();
    }
    state.PauseTiming();
    bytes = RecordedBytes(*started.job);
    started.job.reset();
    state.ResumeTiming();
  }
  state.counters["calls/s"] = benchmark::Counter(static_cast<double>(calls), benchmark::Counter::kIsRate);
  state.counters["bytes_recorded"] = static_cast<double>(bytes);
}

void Cases(benchmark::internal::Benchmark* b) {
  b->ArgNames({"perSheet", "tiles", "scanList"});
  for (int figure : {0, 1}) {
    b->Args({1, 1, figure});
    b->Args({4, 1, figure});
    b->Args({1, 9, figure});
  }
  b->Unit(benchmark::kMillisecond)->UseRealTime();
}

BENCHMARK(BM_Figures)->Apply(Cases);

}  // namespace

BENCHMARK_MAIN();
