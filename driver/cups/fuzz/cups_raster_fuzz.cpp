// The CUPS filter's raster reading and option mapping on any bytes, drawn
// into the recording recorder (nothing is written anywhere). The first
// byte picks an options argument, so the mapping of the job's options runs
// too.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "driver/cups/raster_job.h"
#include "driver/testing/recording_recorder.h"

namespace {

struct Memory {
  const uint8_t* data;
  size_t size;
};

ssize_t ReadMemory(void* context, unsigned char* buffer, size_t length) {
  auto* m = static_cast<Memory*>(context);
  const size_t n = length < m->size ? length : m->size;
  if (n == 0) return 0;
  std::memcpy(buffer, m->data, n);
  m->data += n;
  m->size -= n;
  return static_cast<ssize_t>(n);
}

const char* const kOptions[] = {
    "",
    "PagesPerSheet=4",
    "Poster=2x2 ReverseOrder=True",
    "PagesPerSheet=6 ReverseOrder=yes",
    "Poster=3x3 PagesPerSheet=2",
    "PagesPerSheet=3",
    "media=A4 number-up=2 'Poster=None'",
    "ReverseOrder",
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  using q455::driver::testing::RecordingRecorder;
  RecordingRecorder::Reset();
  q455::driver::cups::RasterJobRequest request;
  request.options = kOptions[data[0] % (sizeof kOptions / sizeof kOptions[0])];
  request.title = "fuzz";
  Memory memory{data + 1, size - 1};
  request.read = ReadMemory;
  request.context = &memory;
  (void)q455::driver::cups::PrintRasterJob(RecordingRecorder::EntryPoints(), request);
  return 0;
}
