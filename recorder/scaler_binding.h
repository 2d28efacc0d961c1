// The binding to the image-scaling library, loaded from the system folder
// when a job starts. Each wrapper looks its function up on first use and
// keeps the address for the rest of the job.
//
// Without the library every wrapper returns at once: the source rectangle
// stays as the caller preset it and destinations stay as they are (the
// recorders hand in zero-filled ones). A missing function acts the same,
// except that ScalingGray still copies an image whose size does not change.
#pragma once

#include <cstdint>
#include <memory>

#include "platform/library_loader.h"
#include "recorder/short_rect.h"

namespace pelo {

// A point or size as the library takes it: x in the low 16 bits, y in the high.
struct PackedXY {
  int32_t x = 0;
  int32_t y = 0;
  uint32_t Packed() const {
    return (static_cast<uint32_t>(y & 0xFFFF) << 16) | static_cast<uint32_t>(x & 0xFFFF);
  }
};

// File name of the library, appended to the system folder.
inline constexpr const char* kScalerLibraryFile = "\\Quenpix.dll";

class ScalerBinding {
 public:
  ScalerBinding() = default;
  explicit ScalerBinding(std::unique_ptr<q455::LoadedLibrary> library);
  ~ScalerBinding();
  ScalerBinding(ScalerBinding&&) noexcept;
  ScalerBinding& operator=(ScalerBinding&&) noexcept;

  bool loaded() const { return library_ != nullptr; }

  // Writes into `rect` the part of the source box whose scaled image covers
  // the clip; flag 1 asks for rows in a bitmap's memory order (bottom row
  // first). Returns the library's result, 0 when it is missing.
  int32_t GetScaleSrcByDst(PackedXY srcOrigin, PackedXY srcSize, PackedXY dstOrigin, PackedXY dstSize,
                           PackedXY clipTopLeft, PackedXY clipBottomRight, ShortRect& rect, uint32_t flag);

  // Scale a band of grey (1 byte per pixel) or colour (3 bytes, blue green
  // red) pixels; `adjoining` is the source row that follows the band.
  void ScalingGrayByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight,
                         uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight, const uint8_t* adjoining);
  void ScalingColorByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                          uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight,
                          const uint8_t* adjoining);

  // True when the band scaler for grey (bytesPerPixel 1) or colour (3)
  // pixels is bound: the library is loaded and exports it (looked up as a
  // call would). Only then does a call at unchanged size copy the pixels;
  // otherwise the destination stays as it is.
  bool BindsScalingByBand(uint32_t bytesPerPixel);

  // Scale a whole grey image. When both sizes are equal and the library is
  // loaded, the source (srcStride x srcHeight bytes) is then copied over the
  // destination, so an unscaled image is always exact.
  void ScalingGray(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight,
                   uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight);

 private:
  template <typename Fn>
  Fn Lookup(Fn& slot, const char* name);

  std::unique_ptr<q455::LoadedLibrary> library_;

  using GetScaleSrcByDstFn = int32_t(Q455_STDCALL*)(uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                                      int16_t*, uint32_t);
  using ScalingByBandFn = int32_t(Q455_STDCALL*)(const uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                   uint32_t, uint32_t, uint32_t, const uint8_t*);
  using ScalingGrayFn = int32_t(Q455_STDCALL*)(const uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t,
                                                 uint32_t, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t);

  ScalingGrayFn fnScalingGray = nullptr;
  ScalingByBandFn fnScalingGrayByBand = nullptr;
  ScalingByBandFn fnScalingColorByBand = nullptr;
  GetScaleSrcByDstFn fnGetScaleSrcByDst = nullptr;
};

}  // namespace pelo
