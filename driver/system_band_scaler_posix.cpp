// The band scaler of the scaling library in the host's system folder, the
// library the recorder loads: libQuenpix.so for Quenpix.dll.
#include <dlfcn.h>

#include "driver/document_printer.h"
#include "platform/posix/host_root_posix.h"
#include "recorder/scaler_binding.h"

namespace q455::driver {
namespace {

using ScalingByBandFn = int32_t (*)(const uint8_t*, uint8_t*, uint32_t, uint32_t, uint32_t, uint32_t, uint32_t,
                                    uint32_t, uint32_t, const uint8_t*);

// Owns the open library. Both function pointers lead into it, so they hold only while handle_ is
// open, and copying is barred so that it is closed once.
class LibraryBandScaler final : public BandScaler {
 public:
  LibraryBandScaler(void* handle, ScalingByBandFn gray, ScalingByBandFn color)
      : handle_(handle), gray_(gray), color_(color) {}
  ~LibraryBandScaler() override { ::dlclose(handle_); }
  LibraryBandScaler(const LibraryBandScaler&) = delete;
  LibraryBandScaler& operator=(const LibraryBandScaler&) = delete;

  bool Scale(const uint8_t* src, uint32_t srcStride, uint32_t srcWidth, uint32_t srcHeight, uint8_t* dst,
             uint32_t dstStride, uint32_t dstWidth, uint32_t dstHeight, uint32_t bytesPerPixel) override {
    // One byte per pixel goes to the grey function, any other count to the colour one.
    const ScalingByBandFn fn = bytesPerPixel == 1 ? gray_ : color_;
    // The library takes both pointers first, then the source's stride and size, then the
    // destination's, unlike Scale. Only an answer of 1 counts as success.
    return fn(src, dst, srcStride, srcWidth, srcHeight, dstStride, dstWidth, dstHeight, 1, nullptr) == 1;
  }

 private:
  void* handle_;
  ScalingByBandFn gray_, color_;
};

}  // namespace

// Returns null when the library cannot be opened or lacks either of the two functions.
std::unique_ptr<BandScaler> LoadSystemBandScaler() {
  const std::string path =
      posix::HostLibraryPath(posix::HostRoot() + "/windows/system32" + pelo::kScalerLibraryFile);
  // RTLD_NOW makes unresolved symbols fail here instead of in the middle of a page.
  void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) return nullptr;
  auto* gray = reinterpret_cast<ScalingByBandFn>(::dlsym(handle, "ScalingGrayByBand"));
  auto* color = reinterpret_cast<ScalingByBandFn>(::dlsym(handle, "ScalingColorByBand"));
  if (gray == nullptr || color == nullptr) {
    ::dlclose(handle);
    return nullptr;
  }
  return std::make_unique<LibraryBandScaler>(handle, gray, color);
}

}  // namespace q455::driver
