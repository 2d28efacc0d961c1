// Between scale_core.cpp, which checks arguments, builds the filters and
// owns all memory, and the pass loops in scale_passes.inc, which are
// compiled once for the baseline instruction set and, on x86, once more for
// AVX2 and picked at run time.
#pragma once

#include <cstddef>
#include <cstdint>

#include "outside/quenpix/scale_core.h"

namespace quenpix::internal {

// Ratios 2:1 and 1:2 repeat the same weights every one or two outputs. Over
// that stretch the taps are at fixed offsets, so grey rows are scaled one by
// one with loops that have no per-pixel table look-up; outputs outside the
// stretch use the table.
struct HorizontalPlan {
  enum class Kind { kTable, kHalve, kDouble };
  Kind kind = Kind::kTable;
  uint32_t first = 0;   // first output of the stretch
  uint32_t blocks = 0;  // its length in groups of 1 (kHalve) or 2 (kDouble) outputs
  int16_t w[4] = {};    // the weights of one group
};

// Colour always gets kTable: with three interleaved channels the fixed
// loops vectorise worse than the interleaved rows below (measured about
// twice as slow at 50 %), which give the same results.
HorizontalPlan PlanHorizontal(const AxisFilter& f, int bpp);

// Everywhere else each output pixel has its own taps, which a row-by-row
// loop can only fetch one at a time. So the passes scale kLanes rows
// together, stored interleaved (element x of row k at x * kLanes + k): a tap
// is then kLanes adjacent values times one weight. 16 lanes of 16 bits fill
// an AVX2 register.
inline constexpr uint32_t kLanes = 16;

// Whether a job's horizontal pass uses the interleaved rows.
inline bool UsesLanes(const AxisFilter& hf, const HorizontalPlan& hp) {
  return !hf.identity && hp.kind == HorizontalPlan::Kind::kTable;
}

// An AxisFilter as plain pointers, for the pass code (see Job).
struct FilterView {
  const int32_t* start = nullptr;
  const int16_t* weights = nullptr;
  uint32_t taps = 0;
  uint32_t dstLen = 0;
  bool identity = false;
};

// One checked scaling call with its filters and scratch memory. The pass
// code allocates nothing: anything it would instantiate from the standard
// library could be compiled with AVX2 and then shared with the baseline
// code by the linker.
struct Job {
  ConstImage src;
  const uint8_t* following = nullptr;
  Image dst;
  int bpp = 1;
  FilterView hf;
  FilterView vf;
  HorizontalPlan hp;
  bool lanes = false;  // UsesLanes
  // Scratch, sized by scale_core.cpp for the path the job takes (row sizes
  // in bytes of 8-bit pixels, counts in elements).
  const uint8_t** tapRows = nullptr;   // vf.taps
  const int16_t** tapLines = nullptr;  // vf.taps
  int32_t* acc = nullptr;              // max(src, dst) row when vf.taps > 4
  // Rows scaled vertically and waiting for the horizontal pass: one src
  // row, or kLanes with lanes. When rows grow, the horizontally scaled rows
  // waiting for the vertical pass: vf.taps dst rows, or kLanes + vf.taps.
  int16_t* lines = nullptr;
  int64_t* cachedRow = nullptr;  // vf.taps
  // With lanes: the interleaved input (kLanes src rows) and output
  // (kLanes dst rows) of the horizontal pass, and one max(src, dst) row
  // that takes the output of lanes with no row behind them.
  int16_t* laneIn = nullptr;
  int16_t* laneOut = nullptr;
  int16_t* spare = nullptr;
};

// True when rows grow and are therefore scaled horizontally first.
inline bool GrowsRows(const Job& job) { return job.dst.height > job.src.height; }

void RunPassesBaseline(const Job& job);

// Tests and the fuzzer run both copies of the passes: with true, every
// later call uses the baseline copy even where AVX2 is available. Not
// thread-safe; the library itself never calls it.
void UseBaselinePassesOnly(bool baselineOnly);
// Whether calls now use a copy other than the baseline one.
bool UsingAvx2Passes();
#if defined(QUENPIX_AVX2_PASSES)
void RunPassesAvx2(const Job& job);
#endif

}  // namespace quenpix::internal
