// Quenpix against libswscale on the job the recorder gives it: an A4 page at
// 300 dpi (2480 x 3508) scaled band by band, grey and BGR colour: to 50 % and
// 200 % (the fixed-offset loops), and to the sizes of 2-up and 4-up cells,
// A5 and back up to A4 size (ratios with no repeating pattern). Both sides
// get the same bands; swscale gets one context per band size, made before
// timing, and one thread.
//
// Every benchmark reports time per page; after the run a table gives the
// ratio ours / swscale for each case (below 1 means Quenpix is faster).

#include <benchmark/benchmark.h>

extern "C" {
#include <libavutil/opt.h>
#include <libavutil/pixfmt.h>
#include <libswscale/swscale.h>
}

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "outside/quenpix/scale_core.h"

namespace {

constexpr uint32_t kPageWidth = 2480;
constexpr uint32_t kPageHeight = 3508;

uint32_t Stride(uint32_t width, int bpp) { return (width * bpp + 3) / 4 * 4; }

struct Case {
  int bpp;
  uint32_t dstWidth, dstHeight;
  uint32_t dstBand;  // destination rows per band
};

struct Band {
  uint32_t srcY, srcH, dstH;
};

// Destination bands of `dstBand` rows and the source rows each one scales
// (the rows whose top edges map into the band). At 50 % and 200 % band
// edges fall on whole source rows.
std::vector<Band> Bands(const Case& c) {
  const uint32_t dstHeight = c.dstHeight;
  std::vector<Band> bands;
  for (uint32_t y = 0; y < dstHeight; y += c.dstBand) {
    const uint32_t h = std::min(c.dstBand, dstHeight - y);
    const uint32_t from = static_cast<uint32_t>(uint64_t{y} * kPageHeight / dstHeight);
    const uint32_t to = static_cast<uint32_t>(uint64_t{y + h} * kPageHeight / dstHeight);
    bands.push_back({from, to - from, h});
  }
  return bands;
}

struct Page {
  uint32_t srcStride, dstWidth, dstHeight, dstStride;
  std::vector<uint8_t> src, dst;
};

Page MakePage(const Case& c) {
  Page p;
  p.srcStride = Stride(kPageWidth, c.bpp);
  p.dstWidth = c.dstWidth;
  p.dstHeight = c.dstHeight;
  p.dstStride = Stride(p.dstWidth, c.bpp);
  p.src.resize(static_cast<size_t>(p.srcStride) * kPageHeight);
  uint32_t seed = 12345;
  for (uint32_t y = 0; y < kPageHeight; ++y)
    for (uint32_t x = 0; x < p.srcStride; ++x) {
      seed = seed * 1664525u + 1013904223u;
      // Gradients with some noise: the content does not change the work
      // either side does, but keeps the output from being trivial.
      p.src[static_cast<size_t>(y) * p.srcStride + x] = static_cast<uint8_t>((x + y) / 8 + (seed >> 29));
    }
  p.dst.resize(static_cast<size_t>(p.dstStride) * p.dstHeight);
  return p;
}

bool ScalePage(const Case& c, const std::vector<Band>& bands, Page& p) {
  uint32_t dstY = 0;
  for (const Band& b : bands) {
    const uint8_t* src = p.src.data() + static_cast<size_t>(b.srcY) * p.srcStride;
    const uint32_t next = b.srcY + b.srcH;
    const uint8_t* following = next < kPageHeight ? src + static_cast<size_t>(b.srcH) * p.srcStride : nullptr;
    const quenpix::ConstImage in{src, p.srcStride, kPageWidth, b.srcH};
    const quenpix::Image out{p.dst.data() + static_cast<size_t>(dstY) * p.dstStride, p.dstStride, p.dstWidth, b.dstH};
    if (quenpix::Scale(in, following, out, c.bpp) != quenpix::Status::kOk) return false;
    dstY += b.dstH;
  }
  return true;
}

void BM_Quenpix(benchmark::State& state, Case c) {
  Page p = MakePage(c);
  const std::vector<Band> bands = Bands(c);
  for (auto _ : state) {
    if (!ScalePage(c, bands, p)) {
      state.SkipWithError("quenpix refused a band");
      return;
    }
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
}

void BM_Swscale(benchmark::State& state, Case c) {
  Page p = MakePage(c);
  const std::vector<Band> bands = Bands(c);
  const AVPixelFormat fmt = c.bpp == 1 ? AV_PIX_FMT_GRAY8 : AV_PIX_FMT_BGR24;
  const int flags =
      (c.dstWidth < kPageWidth ? SWS_AREA : SWS_BILINEAR) | SWS_ACCURATE_RND | SWS_FULL_CHR_H_INT | SWS_FULL_CHR_H_INP;
  std::map<std::pair<uint32_t, uint32_t>, SwsContext*> contexts;
  for (const Band& b : bands) {
    if (contexts.count({b.srcH, b.dstH})) continue;
    SwsContext* ctx = sws_alloc_context();
    av_opt_set_int(ctx, "srcw", kPageWidth, 0);
    av_opt_set_int(ctx, "srch", b.srcH, 0);
    av_opt_set_int(ctx, "src_format", fmt, 0);
    av_opt_set_int(ctx, "dstw", p.dstWidth, 0);
    av_opt_set_int(ctx, "dsth", b.dstH, 0);
    av_opt_set_int(ctx, "dst_format", fmt, 0);
    av_opt_set_int(ctx, "sws_flags", flags, 0);
    av_opt_set_int(ctx, "threads", 1, 0);
    if (sws_init_context(ctx, nullptr, nullptr) < 0) {
      sws_freeContext(ctx);
      for (auto& [size, cx] : contexts) sws_freeContext(cx);
      state.SkipWithError("swscale cannot set up this conversion");
      return;
    }
    contexts[{b.srcH, b.dstH}] = ctx;
  }
  for (auto _ : state) {
    uint32_t dstY = 0;
    for (const Band& b : bands) {
      const uint8_t* srcPlanes[4] = {p.src.data() + static_cast<size_t>(b.srcY) * p.srcStride};
      const int srcStrides[4] = {static_cast<int>(p.srcStride)};
      uint8_t* dstPlanes[4] = {p.dst.data() + static_cast<size_t>(dstY) * p.dstStride};
      const int dstStrides[4] = {static_cast<int>(p.dstStride)};
      if (sws_scale(contexts[{b.srcH, b.dstH}], srcPlanes, srcStrides, 0, static_cast<int>(b.srcH), dstPlanes,
                    dstStrides) != static_cast<int>(b.dstH)) {
        state.SkipWithError("swscale returned a short band");
        break;
      }
      dstY += b.dstH;
    }
    benchmark::DoNotOptimize(p.dst.data());
    benchmark::ClobberMemory();
  }
  for (auto& [size, ctx] : contexts) sws_freeContext(ctx);

  // Both sides must do comparable work: report how far swscale's page is
  // from ours (mean and largest difference per byte).
  Page ours = MakePage(c);
  ScalePage(c, bands, ours);
  double total = 0;
  int worst = 0;
  for (uint32_t y = 0; y < p.dstHeight; ++y)
    for (uint32_t i = 0; i < p.dstWidth * c.bpp; ++i) {
      const size_t at = static_cast<size_t>(y) * p.dstStride + i;
      const int d = std::abs(static_cast<int>(p.dst[at]) - static_cast<int>(ours.dst[at]));
      total += d;
      worst = std::max(worst, d);
    }
  state.counters["mean_diff"] = total / (static_cast<double>(p.dstHeight) * p.dstWidth * c.bpp);
  state.counters["max_diff"] = worst;
}

// Collects the times of both sides and prints ours / swscale per case.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
      const std::string name = r.run_name.function_name;
      const auto slash = name.find('/');
      if (slash == std::string::npos) continue;
      const std::string which = name.substr(slash + 1);
      if (!times_.count(which)) order_.push_back(which);
      times_[which][name.substr(0, slash)] = r.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-14s %12s %12s %8s\n", "case", "quenpix ms", "swscale ms", "ratio");
    for (const std::string& which : order_) {
      const auto& t = times_[which];
      const auto ours = t.find("quenpix"), theirs = t.find("swscale");
      if (ours == t.end() || theirs == t.end()) continue;
      std::printf("%-14s %12.2f %12.2f %8.2f\n", which.c_str(), ours->second, theirs->second,
                  ours->second / theirs->second);
    }
  }

 private:
  std::map<std::string, std::map<std::string, double>> times_;
  std::vector<std::string> order_;  // as registered
};

void Register(const char* name, Case c) {
  const std::string suffix = std::string("/") + name;
  benchmark::RegisterBenchmark(("quenpix" + suffix).c_str(), BM_Quenpix, c)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5)
      ->UseRealTime();
  benchmark::RegisterBenchmark(("swscale" + suffix).c_str(), BM_Swscale, c)
      ->Unit(benchmark::kMillisecond)
      ->MinTime(0.5)
      ->UseRealTime();
}

Case Percent(int bpp, uint32_t percent, uint32_t dstBand) {
  return {bpp, kPageWidth * percent / 100, kPageHeight * percent / 100, dstBand};
}

}  // namespace

int main(int argc, char** argv) {
  for (int bpp : {1, 3}) {
    const std::string kind = bpp == 1 ? "gray_" : "bgr_";
    auto add = [&](const char* name, Case c) { Register((kind + name).c_str(), c); };
    add("50", Percent(bpp, 50, 800));
    add("200", Percent(bpp, 200, 400));
    // The cells the recorder shrinks pages into: 2-up (about 0.65) and 4-up
    // (about 0.48).
    add("2up", {bpp, 1621, 2293, 800});
    add("4up", {bpp, 1195, 1690, 800});
    add("71", Percent(bpp, 71, 800));    // A4 to A5
    add("141", Percent(bpp, 141, 400));  // A5 to A4 size
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
