// Pictures of the sheets out of the renderer: written as PNG files, and made
// smaller by area averaging.
//
// A PNG written here is 8-bit RGB, not interlaced, with a pHYs chunk when a
// resolution is given. A file is first written under a temporary name in its
// folder and renamed into place once complete, so a picture is either whole
// or absent (or, when it existed, left as it was).
#pragma once

#include <png.h>

#include <cstdint>
#include <string>
#include <vector>

#include "playback/raster.h"

namespace pelo::playback {

struct PngOptions {
  // false: fast (zlib level 1, one cheap filter for every row).
  // true: smaller files, several times slower (level 9, adaptive filtering).
  bool small = false;
  // Dots per inch, stored as pixels per metre in a pHYs chunk; 0 writes no
  // chunk. Below zero, or too large for the chunk, is refused.
  int dpi = 0;
};

// The compression settings of `options` on a libpng write structure (for
// the benchmark, which calls libpng directly at the writer's settings).
void ApplyPngSettings(png_structp png, const PngOptions& options);

// Writes `picture` to `path`. Returns false, with the reason in *error
// (when error is not null), if the picture is empty or malformed (its pixel
// buffer is not width x height x 3 bytes), the options are refused, or the
// file cannot be written; then no file is left behind and an existing file
// at `path` is unchanged.
bool WritePng(const Raster& picture, const std::string& path, PngOptions options, std::string* error);

// The same PNG in memory; empty when WritePng would refuse the picture or
// the options, or memory runs out.
std::vector<uint8_t> EncodePng(const Raster& picture, PngOptions options);

// Source rows one scaling call reads, about (see Downscale).
inline constexpr int32_t kDownscaleBandRows = 512;

// `picture` shrunk to width x height by area averaging: each output pixel
// is the mean of the source area it covers, partial pixels weighted by the
// covered fraction, rounded to nearest (within one level of the exact mean;
// a flat picture stays exactly flat). An axis whose size is unchanged is
// copied exactly.
//
// The picture is scaled in place, in bands of about `bandRows` source rows
// (no copy of it is made). Bands hold whole periods of the ratio (the rows
// after which source and output rows start together again), so the result
// does not depend on `bandRows`. Only on an axis longer than 65535 pixels
// whose period is longer still are bands joined at the nearest source row,
// which moves the output rows next to a seam by less than half a source row.
//
// Returns an empty Raster when the picture is malformed, a requested size is
// not between 1 and the picture's size, one output pixel would cover more
// than 65535 source pixels along an axis, or memory runs out.
Raster Downscale(const Raster& picture, int32_t width, int32_t height, int32_t bandRows = kDownscaleBandRows);

// `picture`, made at `fromDpi`, shrunk to `toDpi`: each size times
// toDpi / fromDpi, rounded to nearest, at least 1. A copy when toDpi >=
// fromDpi. An empty Raster when either resolution is not positive or
// Downscale refuses.
Raster DownscaleToDpi(const Raster& picture, int32_t fromDpi, int32_t toDpi);

}  // namespace pelo::playback
