/*
 * Turns a scaling request into one prepared job: the arguments are checked, each axis gets a table
 * of fixed-point weights, the horizontal method is picked, scratch memory is allocated, and only
 * then do the pass loops run. Shrinking and growing axes compute their weights differently, but
 * both end up in the same padded table layout, so the passes need not know which it was. The job
 * holds bare pointers to tables and buffers that live inside Scale, so it must not outlast that
 * call. The choice between baseline and AVX2 passes depends on a processor check made once and on
 * a switch shared by all calls.
 */
#include "outside/quenpix/scale_core.h"

#include <algorithm>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "outside/quenpix/scale_internal.h"

namespace quenpix {
namespace internal {
namespace {

// Spans are rounded by cumulative position so the weights of one output add
// up to exactly kOne whatever the ratio.
void AddAreaWeights(uint64_t srcSize, uint64_t dstSize, uint64_t j, int32_t& first, std::vector<int32_t>& w) {
  // Working in units of 1/dstSize keeps all positions whole. For 3 to 2, output 0 spans 0 to 3 and
  // each source pixel is 2 wide, so it takes 2/3 of pixel 0 and 1/3 of pixel 1: weights 10923 and
  // 5461, together 16384.
  const uint64_t lo = j * srcSize;  // in units of 1 / dstSize source pixel
  const uint64_t hi = lo + srcSize;
  const uint64_t i0 = lo / dstSize;
  const uint64_t i1 = (hi + dstSize - 1) / dstSize;
  uint64_t covered = 0;
  int64_t prev = 0;
  w.clear();
  for (uint64_t i = i0; i < i1; ++i) {
    const uint64_t a = std::max(lo, i * dstSize);
    const uint64_t b = std::min(hi, (i + 1) * dstSize);
    covered += b - a;
    // At the last pixel covered equals srcSize, so cum ends at exactly kOne and the rounding
    // errors of the single weights cancel out.
    const int64_t cum = static_cast<int64_t>((covered * kOne + srcSize / 2) / srcSize);
    w.push_back(static_cast<int32_t>(cum - prev));
    prev = cum;
  }
  first = static_cast<int32_t>(i0);
  // Very large ratios round some edge weights to zero; drop them.
  size_t lead = 0;
  while (lead + 1 < w.size() && w[lead] == 0) ++lead;
  w.erase(w.begin(), w.begin() + static_cast<std::ptrdiff_t>(lead));
  // The start must move by as many positions as were dropped, or the remaining weights would apply
  // to the wrong pixels.
  first += static_cast<int32_t>(lead);
  while (w.size() > 1 && w.back() == 0) w.pop_back();
}

// Yields one weight, or two when the sample falls between two positions. For 2 to 4, output 1 has
// num 2 and den 8, so i0 is 0 and frac 4096: three quarters of pixel 0 and one quarter of pixel 1.
void AddBilinearWeights(uint64_t srcSize, uint64_t dstSize, uint64_t j, uint32_t srcLen, int32_t& first,
                        std::vector<int32_t>& w) {
  // Position (j + 0.5) * src / dst - 0.5 as num / (2 * dst).
  const int64_t num = static_cast<int64_t>((2 * j + 1) * srcSize) - static_cast<int64_t>(dstSize);
  const int64_t den = static_cast<int64_t>(2 * dstSize);
  int64_t i0 = 0;
  int64_t frac = 0;
  // A position at or before the first source centre keeps i0 and frac at 0, which repeats the
  // first pixel.
  if (num > 0) {
    i0 = num / den;
    frac = ((num % den) * kOne + den / 2) / den;
    // The fraction can round up to a whole step; moving to the next position keeps frac below
    // kOne.
    if (frac == kOne) {
      ++i0;
      frac = 0;
    }
  }
  // The last position has no neighbour to blend with, so it is repeated. srcLen counts a following
  // row, which moves this limit one position on.
  if (i0 >= static_cast<int64_t>(srcLen) - 1) {
    i0 = static_cast<int64_t>(srcLen) - 1;
    frac = 0;
  }
  first = static_cast<int32_t>(i0);
  w.clear();
  w.push_back(static_cast<int32_t>(kOne - frac));
  if (frac != 0) w.push_back(static_cast<int32_t>(frac));
}

bool WeightsEqual(const AxisFilter& f, uint32_t a, uint32_t b) {
  for (uint32_t t = 0; t < f.taps; ++t)
    if (f.weights[static_cast<size_t>(a) * f.taps + t] != f.weights[static_cast<size_t>(b) * f.taps + t]) return false;
  return true;
}

// Divides instead of multiplying so the test itself cannot overflow. The height must be non-zero,
// which Scale checks first.
bool FitsInMemory(size_t stride, uint32_t height) { return stride <= std::numeric_limits<size_t>::max() / 2 / height; }

// Plain new[] leaves the elements unset, where make_unique would clear them.
std::unique_ptr<int16_t[]> Scratch(size_t count) { return std::unique_ptr<int16_t[]>(new int16_t[count]); }

// Borrows the vectors of f, which must stay alive and unresized while the view is in use.
FilterView View(const AxisFilter& f) { return {f.start.data(), f.weights.data(), f.taps, f.dstLen, f.identity}; }

bool g_baselineOnly = false;

void RunPasses(const Job& job) {
#if defined(QUENPIX_AVX2_PASSES)
  if (UsingAvx2Passes()) return RunPassesAvx2(job);
#endif
  RunPassesBaseline(job);
}

}  // namespace

void UseBaselinePassesOnly(bool baselineOnly) { g_baselineOnly = baselineOnly; }

bool UsingAvx2Passes() {
#if defined(QUENPIX_AVX2_PASSES)
  static const bool avx2 = __builtin_cpu_supports("avx2");
  // The processor is asked once, but the switch is read on each call so that it can be flipped
  // between calls.
  return avx2 && !g_baselineOnly;
#else
  return false;
#endif
}

// Finds the longest stretch over which the filter follows one of the fixed
// patterns; outputs outside it keep using the table.
HorizontalPlan PlanHorizontal(const AxisFilter& f, int bpp) {
  HorizontalPlan plan;
  if (bpp != 1 || f.taps != 2) return plan;
  if (f.srcLen == 2 * f.dstLen) {
    // Output 0 is the pattern the others are compared with, so the stretch has at least one block.
    uint32_t j = 1;
    while (j < f.dstLen && f.start[j] == f.start[0] + 2 * static_cast<int32_t>(j) && WeightsEqual(f, j, 0)) ++j;
    plan.kind = HorizontalPlan::Kind::kHalve;
    plan.first = 0;
    plan.blocks = j;
    plan.w[0] = f.weights[0];
    plan.w[1] = f.weights[1];
  } else if (2 * f.srcLen == f.dstLen && f.dstLen >= 4) {
    // Outputs 0 and 1 lie before the first source centre.
    constexpr uint32_t kFirst = 2;
    const int32_t base = f.start[kFirst];
    // For 2 to 4 the last output was slid back to start 0, so no full group exists and the table
    // is used. For 20 to 40, outputs 2 and 3 start at 0 and 1 and the stretch begins.
    if (f.start[kFirst + 1] != base + 1) return plan;
    uint32_t m = 0;
    // Counts whole pairs only. For 20 to 40 it stops at 18 pairs, outputs 2 to 37, because output
    // 39 is clamped to the last pixel.
    for (; kFirst + 2 * m + 1 < f.dstLen; ++m) {
      const uint32_t j = kFirst + 2 * m;
      if (f.start[j] != base + static_cast<int32_t>(m) || f.start[j + 1] != base + static_cast<int32_t>(m) + 1 ||
          !WeightsEqual(f, j, kFirst) || !WeightsEqual(f, j + 1, kFirst + 1))
        break;
    }
    plan.kind = HorizontalPlan::Kind::kDouble;
    plan.first = kFirst;
    plan.blocks = m;
    for (int t = 0; t < 4; ++t) plan.w[t] = f.weights[kFirst * 2 + t];
  }
  return plan;
}

}  // namespace internal

AxisFilter MakeAxisFilter(uint32_t srcSize, uint32_t dstSize, bool hasFollowing) {
  AxisFilter f;
  f.srcLen = srcSize + (hasFollowing ? 1 : 0);
  f.dstLen = dstSize;
  f.identity = srcSize == dstSize;
  f.start.resize(dstSize);
  // With equal sizes output j reads only position j, so a following row has no effect.
  if (f.identity) {
    f.taps = 1;
    for (uint32_t j = 0; j < dstSize; ++j) f.start[j] = static_cast<int32_t>(j);
    f.weights.assign(dstSize, static_cast<int16_t>(kOne));
    return f;
  }
  // Weights of all outputs back to back, then laid out `taps` wide.
  std::vector<int32_t> flat, one;
  // Outputs can have different numbers of weights; those of output j lie in flat from begin[j] up
  // to begin[j + 1].
  std::vector<size_t> begin(static_cast<size_t>(dstSize) + 1, 0);
  // Enough for either direction: area spans share at most one pixel at each border, and bilinear
  // outputs have at most two weights.
  flat.reserve(static_cast<size_t>(srcSize) + 2 * static_cast<size_t>(dstSize));
  uint32_t taps = 1;
  for (uint32_t j = 0; j < dstSize; ++j) {
    if (dstSize < srcSize)
      internal::AddAreaWeights(srcSize, dstSize, j, f.start[j], one);
    else
      internal::AddBilinearWeights(srcSize, dstSize, j, f.srcLen, f.start[j], one);
    taps = std::max(taps, static_cast<uint32_t>(one.size()));
    flat.insert(flat.end(), one.begin(), one.end());
    begin[j + 1] = flat.size();
  }
  f.taps = taps;
  f.weights.assign(static_cast<size_t>(dstSize) * taps, 0);
  for (uint32_t j = 0; j < dstSize; ++j) {
    // Keep all `taps` reads inside the source: slide the window back and
    // put the weights at its end.
    uint32_t shift = 0;
    // For 2 to 4, output 3 starts at 1 with one weight, but two taps would read past the end. It
    // becomes start 0 with weights 0 and kOne. No output has more weights than srcLen, so the
    // start stays at 0 or above.
    if (static_cast<uint32_t>(f.start[j]) + taps > f.srcLen) shift = f.start[j] + taps - f.srcLen;
    f.start[j] -= static_cast<int32_t>(shift);
    for (size_t t = begin[j]; t < begin[j + 1]; ++t)
      f.weights[static_cast<size_t>(j) * taps + shift + (t - begin[j])] = static_cast<int16_t>(flat[t]);
  }
  return f;
}

Status Scale(const ConstImage& src, const uint8_t* following, const Image& dst, int bpp) {
  using internal::FitsInMemory;
  if (bpp != 1 && bpp != 3) return Status::kInvalid;
  if (src.data == nullptr || dst.data == nullptr) return Status::kInvalid;
  if (src.width == 0 || src.height == 0 || dst.width == 0 || dst.height == 0) return Status::kInvalid;
  if (src.width > kMaxSize || src.height > kMaxSize || dst.width > kMaxSize || dst.height > kMaxSize)
    return Status::kInvalid;
  const size_t srcRow = static_cast<size_t>(src.width) * bpp;
  const size_t dstRow = static_cast<size_t>(dst.width) * bpp;
  if (src.stride < srcRow || dst.stride < dstRow) return Status::kInvalid;
  if (!FitsInMemory(src.stride, src.height) || !FitsInMemory(dst.stride, dst.height)) return Status::kInvalid;

  // Everything is allocated before the passes start, so running out of memory leaves the
  // destination untouched.
  try {
    const AxisFilter hf = MakeAxisFilter(src.width, dst.width, false);
    // Only the vertical filter can see the following row; the horizontal one has no extra
    // position.
    const AxisFilter vf = MakeAxisFilter(src.height, dst.height, following != nullptr);
    internal::Job job;
    job.src = src;
    job.following = following;
    job.dst = dst;
    job.bpp = bpp;
    job.hf = internal::View(hf);
    job.vf = internal::View(vf);
    job.hp = internal::PlanHorizontal(hf, bpp);

    job.lanes = internal::UsesLanes(hf, job.hp);

    using internal::kLanes;
    std::vector<const uint8_t*> tapRows(vf.taps);
    std::vector<const int16_t*> tapLines(vf.taps);
    std::vector<int64_t> cachedRow(vf.taps);
    std::vector<int32_t> acc(vf.taps > 4 ? std::max(srcRow, dstRow) : 0);
    // If either axis keeps its size, no rows have to be held between two passes, and lines is left
    // empty.
    const bool twoPasses = !hf.identity && !vf.identity;
    size_t lineCount = 0;
    // Rows that grow are stored after horizontal scaling, so they have the destination's length.
    // Colour 13x9 to 26x18 has rows of 78 bytes and 2 vertical taps, so it needs (16 + 2) * 78 =
    // 1404 elements.
    if (internal::GrowsRows(job))
      lineCount = static_cast<size_t>(job.lanes ? kLanes + vf.taps : vf.taps) * dstRow;
    else
      lineCount = (job.lanes ? kLanes : 1) * srcRow;
    // Left uninitialised: the passes write every element before reading it,
    // and clearing them would cost more than the narrow fixed-ratio cases
    // take in all.
    const auto lines = internal::Scratch(twoPasses ? lineCount : 0);
    const auto laneIn = internal::Scratch(job.lanes ? kLanes * srcRow : 0);
    const auto laneOut = internal::Scratch(job.lanes ? kLanes * dstRow : 0);
    const auto spare = internal::Scratch(job.lanes ? std::max(srcRow, dstRow) : 0);
    job.tapRows = tapRows.data();
    job.tapLines = tapLines.data();
    job.cachedRow = cachedRow.data();
    job.acc = acc.data();
    job.lines = lines.get();
    job.laneIn = laneIn.get();
    job.laneOut = laneOut.get();
    job.spare = spare.get();
    internal::RunPasses(job);
    return Status::kOk;
  } catch (const std::bad_alloc&) {
    return Status::kNoMemory;
  }
}

}  // namespace quenpix
