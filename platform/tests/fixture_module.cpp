// A module loaded at run time by the loader tests. It has a ScalingGray like
// the scaling library's, and none of that library's other functions, so a
// binding to it meets a missing function.
#include <cstdint>
#include <cstring>

extern "C" {

Q455_EXPORT int32_t FixtureAnswer() { return 42; }

// Fills the destination with 0x11 so a caller sees that it ran.
Q455_EXPORT int32_t Q455_STDCALL ScalingGray(const uint8_t*, uint8_t* dst, uint32_t, uint32_t, uint32_t, uint32_t,
                                             uint32_t dstStride, uint32_t, uint32_t dstHeight, uint32_t, uint32_t,
                                             uint32_t) {
  std::memset(dst, 0x11, static_cast<size_t>(dstStride) * dstHeight);
  return 1;
}
}
