// Drives a whole job with arbitrary settings and an arbitrary sequence of
// page ends, page turns and appended records, then checks that whatever the
// recorder sends is a well-formed stream whose sheet count matches.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <sstream>

#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/print_job.h"
#include "tools/pelo_dump/spool_reader.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  Input in(data, size);
  uint8_t block[pelo::JobSettings::kSize];
  for (uint8_t& b : block) b = in.Byte();
  // Most runs get settings the recorder accepts, with pages small enough to
  // keep many sheets cheap; the rest keep the raw bytes, refused or not.
  if (in.Byte() % 8 != 0) {
    namespace off = pelo::settings_offset;
    const uint8_t pick = in.Byte();
    const uint16_t perSheet[] = {1, 2, 4, 6};
    const uint16_t tiles[] = {1, 4, 9};
    pelo::StoreU16(block + off::kResolution, (pick & 1) ? 300 : 600);
    pelo::StoreU16(block + off::kPagesPerSheet, perSheet[(pick >> 1) & 3]);
    pelo::StoreU16(block + off::kTileCount, tiles[((pick >> 3) & 3) % 3]);
    pelo::StoreU16(block + off::kPageWidth, static_cast<uint16_t>(1 + in.U16() % 8000));
    pelo::StoreU16(block + off::kPageHeight, static_cast<uint16_t>(1 + in.U16() % 8000));
    pelo::StoreU16(block + off::kOrientation, (pick >> 5) & 3);
    std::memcpy(block + off::kPrinterName, (pick & 0x80) ? "Q455\0" : "None\0", 5);
  }

  q455::fakes::FakeRecorderPlatform fake;
  pelo::StartedJob started = pelo::StartDoc(block, "fuzz", fake.platform);
  if (!started.job) return 0;
  pelo::PrintJob& job = *started.job;
  int pageEnds = 0;
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    switch (op % 5) {
      case 0:
        if (++pageEnds <= 2000) pelo::OnePageDump(job);
        break;
      case 1:
        pelo::SetToLandscape(job);
        break;
      case 2:
        pelo::SetToPortrait(job);
        break;
      default: {
        const int tile = in.Byte() % 10;
        const size_t band = in.Byte() % 24;
        pelo::DrawRecord record = pelo::MakeRecord(76, in.Byte() % 40);
        job.AppendToCurrentSheet(tile, band, std::move(record));
        break;
      }
    }
  }
  const bool printerOpen = job.printerHandle != nullptr;
  pelo::EndDoc(std::move(started.job), nullptr);

  if (!printerOpen) {
    if (!fake.spooler.written.empty()) __builtin_trap();
    return 0;
  }
  std::ostringstream sink;
  pelo::dump::DumpOptions options;
  options.summary = true;
  options.decoders.clear();  // the appended records are stand-ins, not real payloads
  const auto result = pelo::dump::DumpSpool(fake.spooler.written, sink, options);
  if (!result.ok) __builtin_trap();
  return 0;
}
