// Text through the recorder: a page of 5,000 characters of 12-point text at
// 600 dpi on A4 (cells of 100 rows, 62 lines of 80 characters and one of 40),
// one page per sheet portrait and landscape, and 4-up. Each iteration
// records one page on a fresh job as a banding driver does: for every band
// window of 400 rows (landscape: 400 page columns) every line is drawn and
// the recorder keeps what falls in the window. The counters give characters
// of the page per second and the bytes recorded. BM_CopyRecordedBytes writes
// as many bytes as the 1-up page records into fresh memory, for scale.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/bytes.h"
#include "recorder/job_settings.h"
#include "recorder/print_job.h"
#include "recorder/text_recording.h"

namespace {

constexpr int kWidth = 4960, kHeight = 7014;  // A4 at 600 dpi
constexpr uint16_t kCell = 100;               // 12 points at 600 dpi
constexpr int kCharacters = 5000, kPerLine = 80;

std::array<uint8_t, 112> Settings(uint16_t pagesPerSheet, bool landscape) {
  std::array<uint8_t, 112> block{};
  namespace off = pelo::settings_offset;
  pelo::StoreU16(block.data() + off::kClipExtentY, landscape ? kWidth : kHeight);
  pelo::StoreU16(block.data() + off::kPageWidth, landscape ? kHeight : kWidth);
  pelo::StoreU16(block.data() + off::kPageHeight, landscape ? kWidth : kHeight);
  std::memcpy(block.data() + off::kPrinterName, "Q455", 4);
  pelo::StoreU16(block.data() + off::kResolution, 600);
  pelo::StoreU16(block.data() + off::kOrientation, landscape ? 2 : 1);
  pelo::StoreU16(block.data() + off::kPaperSize, 9);
  pelo::StoreU16(block.data() + off::kPagesPerSheet, pagesPerSheet);
  pelo::StoreU16(block.data() + off::kTileCount, 1);
  return block;
}

// A raster font of the printable ASCII characters, 34 to 66 pixels wide,
// about a third of every cell inked, as a whole file.
std::vector<uint8_t> BenchFont() {
  const int first = 32, last = 126, glyphs = last - first + 1;
  std::vector<uint8_t> file(66 + 82 + 6 * (glyphs + 1), 0);
  file[66 + 29] = first;
  file[66 + 30] = last;
  uint32_t seed = 12345;
  for (int i = 0; i <= glyphs; ++i) {
    const uint16_t width = i == glyphs ? 0 : static_cast<uint16_t>(34 + (i * 7) % 33);
    const uint32_t offset = static_cast<uint32_t>(file.size());
    for (int b = 0; b < (width + 7) / 8 * kCell; ++b) {
      seed = seed * 1103515245u + 12345u;
      file.push_back(static_cast<uint8_t>((seed >> 16) & (seed >> 8)));
    }
    pelo::StoreU16(file.data() + 66 + 82 + 6 * i, width);
    pelo::StoreU32(file.data() + 66 + 82 + 6 * i + 2, offset);
  }
  pelo::StoreU32(file.data() + 2, static_cast<uint32_t>(file.size()));
  return file;
}

std::vector<std::string> PageLines() {
  const std::string words =
      "The quick brown fox jumps over the lazy dog; pack my box with five dozen liquor jugs. 0123456789 ";
  std::vector<std::string> lines;
  for (int done = 0; done < kCharacters; done += kPerLine) {
    std::string line;
    for (int k = 0; k < kPerLine && done + k < kCharacters; ++k) line += words[(done + k) % words.size()];
    lines.push_back(line);
  }
  return lines;
}

uint64_t RecordedBytes(pelo::PrintJob& job) {
  uint64_t bytes = 0;
  for (const pelo::Band& band : job.currentSheet(0).bands) bytes += band.byteLength;
  return bytes;
}

// Args: pages per sheet, landscape.
void BM_TextPage(benchmark::State& state) {
  const auto perSheet = static_cast<uint16_t>(state.range(0));
  const bool landscape = state.range(1) != 0;
  static const auto font = BenchFont();
  static const auto lines = PageLines();
  const auto block = Settings(perSheet, landscape);
  const int pageWidth = landscape ? kHeight : kWidth, pageHeight = landscape ? kWidth : kHeight;
  std::vector<uint8_t> drawMode(32, 0), xform(2);
  pelo::StoreU16(xform.data(), kCell);
  std::vector<std::vector<uint8_t>> windows;
  const int length = landscape ? pageWidth : pageHeight;
  for (int from = 0; from < length; from += 400) {
    const int to = std::min(from + 400, length);
    std::vector<uint8_t> w(8);
    pelo::StoreU16(w.data(), static_cast<uint16_t>(landscape ? 0 : from));
    pelo::StoreU16(w.data() + 2, static_cast<uint16_t>(landscape ? pageHeight : to));
    pelo::StoreU16(w.data() + 4, static_cast<uint16_t>(landscape ? from : 0));
    pelo::StoreU16(w.data() + 6, static_cast<uint16_t>(landscape ? to : pageWidth));
    windows.push_back(w);
  }
  uint64_t characters = 0, bytes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    q455::fakes::FakeRecorderPlatform fake;
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    pelo::StartedJob started = pelo::StartDoc(block.data(), "bench", fake.platform);
    state.ResumeTiming();
    pelo::TextCall call;
    call.fontInfo = font.data() + 66;
    call.drawMode = drawMode.data();
    call.textXform = xform.data();
    for (const auto& window : windows) {
      call.bandWindow = window.data();
      for (size_t i = 0; i < lines.size(); ++i) {
        call.x = 100;
        call.y = static_cast<int16_t>(100 + i * (pageHeight - 200) / lines.size());
        call.string = reinterpret_cast<const uint8_t*>(lines[i].data());
        call.count = static_cast<int32_t>(lines[i].size());
        benchmark::DoNotOptimize(pelo::RecordExtTextOut(*started.job, call));
      }
    }
    characters += kCharacters;
    state.PauseTiming();
    bytes = RecordedBytes(*started.job);
    started.job.reset();
    state.ResumeTiming();
  }
  state.counters["chars/s"] = benchmark::Counter(static_cast<double>(characters), benchmark::Counter::kIsRate);
  state.counters["bytes_recorded"] = static_cast<double>(bytes);
}

BENCHMARK(BM_TextPage)
    ->ArgNames({"perSheet", "landscape"})
    ->Args({1, 0})
    ->Args({1, 1})
    ->Args({4, 0})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// What the portrait page records (24.4 MB, in records of one line within a
// band, about 400 KB each) copied into as many freshly allocated,
// zero-filled blocks: the memory traffic any recorder of these pixels pays.
void BM_CopyRecordedBytes(benchmark::State& state) {
  constexpr size_t kBlock = 400u << 10, kBlocks = 61;
  const std::vector<uint8_t> from(kBlock, 0x5A);
  for (auto _ : state) {
    std::vector<std::unique_ptr<uint8_t[]>> blocks;
    for (size_t i = 0; i < kBlocks; ++i) {
      blocks.push_back(std::make_unique<uint8_t[]>(kBlock));
      std::memcpy(blocks.back().get(), from.data(), kBlock);
    }
    benchmark::DoNotOptimize(blocks.data());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(kBlock * kBlocks));
}
BENCHMARK(BM_CopyRecordedBytes)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
