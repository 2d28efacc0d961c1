// The page conversion on frames with any parameters and data, as a device
// might send them: a page is either refused or has the size its header says.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "outside/scanbridge/dib_image.h"
#include "outside/scanbridge/twain_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzedDataProvider input(data, size);
  std::vector<scanbridge::ScanFrame> frames(input.ConsumeIntegralInRange<int>(0, 4));
  for (scanbridge::ScanFrame& frame : frames) {
    frame.format = input.ConsumeIntegralInRange<int>(-1, 5);
    frame.depth = input.PickValueInArray({0, 1, 2, 8, 16, 32});
    frame.pixelsPerLine = input.ConsumeIntegralInRange<uint64_t>(0, 300);
    frame.bytesPerLine = input.ConsumeIntegralInRange<uint64_t>(0, 2000);
    frame.rows = input.ConsumeIntegralInRange<uint64_t>(0, 300);
    frame.data = input.ConsumeBytes<uint8_t>(input.ConsumeIntegralInRange<size_t>(0, 1 << 16));
  }
  std::string error;
  auto image =
      scanbridge::BuildDib(frames, input.ConsumeFloatingPoint<double>(), input.ConsumeFloatingPoint<double>(), &error);
  if (image) {
    if (image->info.size() != scanbridge::kBitmapInfoSize) std::abort();
    if (image->bits.size() != uint64_t{image->stride} * image->height || image->stride % 4 != 0) std::abort();
  } else if (error.empty()) {
    std::abort();
  }
  return 0;
}
