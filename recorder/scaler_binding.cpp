/*
 * Forwards scaling calls to functions found by name in a library loaded at run time. Each wrapper
 * asks Lookup for its address, which is kept in a slot of the object, and skips the call when
 * there is none. The addresses are usable only while library_ stays loaded, so the library and the
 * slots belong together in one object.
 */
#include "recorder/scaler_binding.h"

#include <cstring>
#include <utility>

namespace pelo {

ScalerBinding::ScalerBinding(std::unique_ptr<q455::LoadedLibrary> library) : library_(std::move(library)) {}
ScalerBinding::~ScalerBinding() = default;
ScalerBinding::ScalerBinding(ScalerBinding&&) noexcept = default;
// Replaces the library and the slots together, so no address from the replaced library remains.
// StartDoc relies on this to give a new job its loaded library.
ScalerBinding& ScalerBinding::operator=(ScalerBinding&&) noexcept = default;

// The slot's type decides the signature the address is called with, so each name must be paired
// with the slot declared for it. Only a found address is kept; a missing function is looked up
// again on the next call.
template <typename Fn>
Fn ScalerBinding::Lookup(Fn& slot, const char* name) {
  if (slot == nullptr && library_ != nullptr) {
    slot = reinterpret_cast<Fn>(library_->GetProcAddress(name));
  }
  return slot;
}

int32_t ScalerBinding::GetScaleSrcByDst(PackedXY srcOrigin, PackedXY srcSize, PackedXY dstOrigin, PackedXY dstSize,
                                        PackedXY clipTopLeft, PackedXY clipBottomRight, ShortRect& rect,
                                        uint32_t flag) {
  const auto fn = Lookup(fnGetScaleSrcByDst, "GetScaleSrcByDst");
  if (fn == nullptr) return 0;
  // The library takes the rectangle as four 16-bit values in the order left, top, right, bottom,
  // and its changes are copied back afterwards. The early return above leaves `rect` as the caller
  // set it.
  int16_t r[4] = {rect.left, rect.top, rect.right, rect.bottom};
  const int32_t result = fn(srcOrigin.Packed(), srcSize.Packed(), dstOrigin.Packed(), dstSize.Packed(),
                            clipTopLeft.Packed(), clipBottomRight.Packed(), r, flag);
  rect = ShortRect{r[0], r[1], r[2], r[3]};
  return result;
}

void ScalerBinding::ScalingGrayByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                      uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth,
                                      uint32_t dstHeight, const uint8_t* adjoining) {
  // The library's result is dropped, so a caller that must know whether scaling can happen asks
  // BindsScalingByBand.
  if (const auto fn = Lookup(fnScalingGrayByBand, "ScalingGrayByBand")) {
    fn(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, 1, adjoining);
  }
}

void ScalerBinding::ScalingColorByBand(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                       uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth,
                                       uint32_t dstHeight, const uint8_t* adjoining) {
  if (const auto fn = Lookup(fnScalingColorByBand, "ScalingColorByBand")) {
    fn(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, 1, adjoining);
  }
}

// Shares slots and names with the two band wrappers, so a true answer also leaves the address
// ready for the next call.
bool ScalerBinding::BindsScalingByBand(uint32_t bytesPerPixel) {
  if (bytesPerPixel == 1) return Lookup(fnScalingGrayByBand, "ScalingGrayByBand") != nullptr;
  if (bytesPerPixel == 3) return Lookup(fnScalingColorByBand, "ScalingColorByBand") != nullptr;
  return false;
}

void ScalerBinding::ScalingGray(const uint8_t* src, uint8_t* dst, uint32_t srcStride, uint32_t srcWidth,
                                uint32_t srcHeight, uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight) {
  if (!loaded()) return;
  if (const auto fn = Lookup(fnScalingGray, "ScalingGray")) {
    fn(src, dst, srcStride, srcWidth, srcHeight, srcHeight, dstStride, dstWidth, dstHeight, 1, 4, 0);
  }
  // Runs whether or not the function was found, and after it, so at unchanged size the copy
  // overrides whatever the library wrote.
  if (srcWidth == dstWidth && srcHeight == dstHeight) {
    if (srcStride == dstStride) {
      std::memmove(dst, src, static_cast<size_t>(srcStride) * srcHeight);
    } else {
      // Strides computed from equal widths agree; a caller that passes
      // others gets each row copied within both buffers.
      const size_t row = srcStride < dstStride ? srcStride : dstStride;
      for (uint32_t y = 0; y < srcHeight; ++y) {
        std::memmove(dst + static_cast<size_t>(y) * dstStride, src + static_cast<size_t>(y) * srcStride, row);
      }
    }
  }
}

}  // namespace pelo
