// Drives a whole job with arbitrary settings and an arbitrary sequence of
// page ends, page turns, appended records, block transfers, images (with
// the real scaling library), lines and areas and text, then checks that whatever the recorder sends
// is a well-formed stream whose records all decode. Sizes stay small enough
// for the fuzzer's memory limit; positions and sources are free.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "outside/quenpix/linked_functions.h"
#include "recorder/attribute_blocks.h"
#include "recorder/block_transfer.h"
#include "recorder/block_transfer_record.h"
#include "recorder/figure_recording.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"
#include "recorder/text_recording.h"
#include "spool/spool_reader.h"

namespace {

class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  bool empty() const { return pos_ >= size_; }
  uint8_t Byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  uint16_t U16() { return static_cast<uint16_t>(Byte() | (Byte() << 8)); }
  // A signed value in [-limit, limit].
  int16_t Around(int limit) { return static_cast<int16_t>(U16() % (2 * limit + 1) - limit); }

 private:
  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
};

// A device-independent bitmap as a driver passes it: a header block of
// biSize bytes followed by exactly the colour table it announces, and bits
// of exactly the rows it claims, so the sanitizers see any read past them.
struct FuzzDib {
  std::vector<uint8_t> header;
  std::vector<uint8_t> bits;

  explicit FuzzDib(Input& in) {
    const uint16_t depths[] = {1, 4, 8, 24, 1, 8, 24, 16};
    const uint32_t sizes[] = {40, 40, 52, 108};
    const uint16_t depth = depths[in.Byte() % 8];
    const uint32_t biSize = sizes[in.Byte() % 4];
    const int32_t width = static_cast<int8_t>(in.Byte()) % 48;   // zero and negative too
    const int32_t height = static_cast<int8_t>(in.Byte()) % 48;  // negative: top-down
    const uint32_t clrUsed = in.Byte() % 4 == 0 ? in.U16() % 300 : 0;
    uint32_t entries = 0;
    if (depth <= 8) entries = clrUsed != 0 ? clrUsed : 1u << depth;
    header.assign(std::max<size_t>(biSize + 4 * entries, 40), 0);
    pelo::StoreU32(header.data(), biSize);
    pelo::StoreI32(header.data() + 4, width);
    pelo::StoreI32(header.data() + 8, height);
    pelo::StoreU16(header.data() + 12, 1);
    pelo::StoreU16(header.data() + 14, depth);
    pelo::StoreU32(header.data() + 32, clrUsed);
    for (size_t i = biSize; i < header.size(); ++i) header[i] = in.Byte();
    const uint64_t rows = static_cast<uint64_t>(height < 0 ? -int64_t{height} : height);
    bits.resize(pelo::ReadDibInfo(header.data()).RowBytes() * rows);
    for (uint8_t& b : bits) b = in.Byte();
  }
};

// DIBitsToDevice32 (bitmap placed at a point) or StretchDIB32 (source box
// stretched onto a destination box, mirrored when its height is negative).
void DrawImage(pelo::PrintJob& job, Input& in, bool stretch) {
  FuzzDib dib(in);
  std::vector<uint8_t> clip(8), drawMode(32, 0x33), dst(8), src(8);
  for (int i = 0; i < 4; ++i) pelo::StoreI16(clip.data() + 2 * i, in.Around(9000));
  if (!stretch) {
    const pelo::DibitsCall c{in.Around(9000), in.Around(9000), clip.data(), drawMode.data(), dib.bits.data(),
                             dib.header.data()};
    pelo::RecordDIBitsToDevice(job, c);
    return;
  }
  for (int i = 0; i < 4; ++i) pelo::StoreI16(dst.data() + 2 * i, in.Around(i < 2 ? 9000 : 3000));
  for (int i = 0; i < 4; ++i) pelo::StoreI16(src.data() + 2 * i, in.Around(64));
  const pelo::StretchDibCall c{dst.data(), src.data(), dib.bits.data(), dib.header.data(), 0x00CC0020,
                               drawMode.data(), clip.data()};
  pelo::RecordStretchDIB(job, c);
}

// Output32: a polyline, a scanline, a scan list or another kind, with data
// of exactly the size its counts announce, so the sanitizers see any read
// past it. Scan words may not add up (odd counts, trailing counts that
// differ), but a leading count never announces more words than there are.
void DrawFigure(pelo::PrintJob& job, Input& in) {
  const uint16_t styles[] = {18, 4, 5, 18, 4, 5, 6, 0};
  const uint16_t style = styles[in.Byte() % 8];
  const uint16_t count = in.Byte() % 40;
  std::vector<uint8_t> data;
  if (style == 5) {
    for (uint16_t scan = 0; scan < count; ++scan) {
      const uint8_t shape = in.Byte();
      uint16_t xCount = static_cast<uint16_t>((shape % 6) * 2);
      if (shape % 16 == 15) ++xCount;  // odd
      std::vector<uint16_t> words = {xCount, static_cast<uint16_t>(in.Around(9000)),
                                     static_cast<uint16_t>(in.Around(9000))};
      for (uint16_t i = 0; i < xCount; ++i) words.push_back(static_cast<uint16_t>(in.Around(9000)));
      words.push_back(shape % 32 == 31 ? static_cast<uint16_t>(xCount + 2) : xCount);
      for (uint16_t w : words) {
        data.push_back(static_cast<uint8_t>(w));
        data.push_back(static_cast<uint8_t>(w >> 8));
      }
    }
  } else {
    data.resize(4 * size_t{count});
    for (size_t i = 0; i < count; ++i) {
      pelo::StoreI16(data.data() + 4 * i, in.Around(9000));
      pelo::StoreI16(data.data() + 4 * i + 2, in.Around(9000));
    }
  }
  std::vector<uint8_t> pen(12, 0x21), brush(280, 0), drawMode(32, 0x33), clip(8), window(8);
  brush[12] = in.Byte() % 8;  // style
  pelo::StoreU16(brush.data() + 18, in.Byte() % 6);  // hatch
  pelo::StoreI16(drawMode.data(), static_cast<int16_t>(in.Byte() % 17));
  for (int i = 0; i < 4; ++i) pelo::StoreI16(clip.data() + 2 * i, in.Around(9000));
  for (int i = 0; i < 4; ++i) pelo::StoreU16(window.data() + 2 * i, in.U16() % 9000);
  const uint8_t pick = in.Byte();
  pelo::FigureCall call{style,
                        count,
                        data.empty() ? nullptr : data.data(),
                        (pick & 1) ? pen.data() : nullptr,
                        (pick & 2) ? brush.data() + 10 : nullptr,
                        drawMode.data(),
                        (pick & 4) ? clip.data() : nullptr,
                        window.data()};
  pelo::RecordOutput(job, call);
}

// ExtTextOut32 with a generated raster font: the whole file in one block
// whose size field tells its end, glyph widths and bit offsets free (past
// the end too), a character table that may claim more than the file holds,
// a string of exactly `count` characters (16-bit index 0 among them) and
// advances for every character.
void DrawText(pelo::PrintJob& job, Input& in) {
  const uint8_t firstChar = in.Byte();
  const uint8_t lastChar = static_cast<uint8_t>(firstChar + in.Byte() % 12);
  const uint16_t cellHeight = in.Byte() % 40;
  // lastChar may wrap below firstChar: a font without a table.
  const int entries = std::max(0, int{lastChar} - firstChar + 2);
  const size_t claimed = static_cast<size_t>(in.Byte() % 8 == 0 ? entries / 2 : entries);  // a table cut short
  std::vector<uint8_t> file(66 + 82 + 6 * claimed, 0);
  uint8_t* font = file.data() + 66;
  pelo::StoreI16(font, in.Byte() % 3 == 0 ? 1 : 0);
  font[29] = firstChar;
  font[30] = lastChar;
  std::vector<uint16_t> widths(claimed);
  for (size_t i = 0; i < claimed; ++i) {
    widths[i] = in.Byte() % 4 == 0 ? in.U16() % 300 : in.Byte() % 24;
    pelo::StoreU16(font + 82 + 6 * i, widths[i]);
  }
  for (size_t i = 0; i < claimed; ++i) {
    const size_t bytes = (size_t{widths[i]} + 7) / 8 * cellHeight;
    uint32_t offset = static_cast<uint32_t>(file.size());
    if (in.Byte() % 16 == 0) {
      offset = static_cast<uint32_t>(file.size() + in.U16());  // past the end
    } else {
      for (size_t b = 0; b < bytes; ++b) file.push_back(in.Byte());
      font = file.data() + 66;
    }
    pelo::StoreU32(font + 82 + 6 * i + 2, offset);
  }
  pelo::StoreU32(file.data() + 2, static_cast<uint32_t>(file.size()));
  font = file.data() + 66;
  const bool wide = pelo::LoadI16(font) != 0;

  const int32_t count = in.Byte() % 48;
  std::vector<uint8_t> string;
  for (int32_t k = 0; k < count; ++k) {
    const uint16_t code = in.Byte() % 8 == 0 ? in.U16() : static_cast<uint16_t>(firstChar + in.Byte() % 14);
    if (wide) {
      const uint16_t index = static_cast<uint16_t>(code - firstChar);
      string.push_back(static_cast<uint8_t>(index));
      string.push_back(static_cast<uint8_t>(index >> 8));
    } else {
      string.push_back(static_cast<uint8_t>(code));
    }
  }
  std::vector<uint8_t> advances(2 * static_cast<size_t>(count));
  for (int32_t k = 0; k < count; ++k) pelo::StoreI16(advances.data() + 2 * k, in.Around(60));
  std::vector<uint8_t> drawMode(32, 0x33), clip(8), opaque(8), window(8), xform(2);
  pelo::StoreU16(xform.data(), cellHeight);
  for (int i = 0; i < 4; ++i) pelo::StoreI16(clip.data() + 2 * i, in.Around(9000));
  for (int i = 0; i < 4; ++i) pelo::StoreI16(opaque.data() + 2 * i, in.Around(9000));
  for (int i = 0; i < 4; ++i) pelo::StoreU16(window.data() + 2 * i, in.U16() % 9000);
  const uint8_t pick = in.Byte();
  pelo::TextCall call;
  call.x = in.Around(9000);
  call.y = in.Around(9000);
  call.clipRect = (pick & 1) ? clip.data() : nullptr;
  call.string = string.empty() ? nullptr : string.data();
  call.count = count;
  call.fontInfo = font;
  call.drawMode = drawMode.data();
  call.textXform = xform.data();
  call.charWidths = (pick & 2) ? advances.data() : nullptr;
  call.opaqueRect = (pick & 4) ? opaque.data() : nullptr;
  call.options = (pick & 8) ? 2 : static_cast<int16_t>(pick >> 4);
  call.bandWindow = window.data();
  pelo::RecordExtTextOut(job, call);
}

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

  // The scaling library's functions are linked in and offered through the
  // fake loader, so the job binds them the way it binds the real library.
  q455::fakes::FakeRecorderPlatform fake;
  fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
  pelo::StartedJob started = pelo::StartDoc(block, "fuzz", fake.platform);
  if (!started.job) return 0;
  pelo::PrintJob& job = *started.job;
  int pageEnds = 0;
  while (!in.empty()) {
    const uint8_t op = in.Byte();
    switch (op % 7) {
      case 0:
        if (++pageEnds <= 2000) pelo::OnePageDump(job);
        break;
      case 1:
        pelo::SetToLandscape(job);
        break;
      case 2:
        pelo::SetToPortrait(job);
        break;
      case 5:
      case 6: {
        // A source bitmap whose bits hold exactly the rows its header claims.
        const uint8_t depths[] = {1, 24, 8, 1};
        std::vector<uint8_t> header(10, 0);
        const int16_t srcW = static_cast<int16_t>(in.Byte() % 48), srcH = static_cast<int16_t>(in.Byte() % 48);
        pelo::StoreI16(header.data() + 2, srcW);
        pelo::StoreI16(header.data() + 4, srcH);
        header[9] = depths[in.Byte() % 4];
        const pelo::SourceBitmap sb = pelo::ReadSourceBitmap(header.data());
        std::vector<uint8_t> bits(static_cast<size_t>(sb.RowBytes()) * static_cast<size_t>(srcH) + 1, 0x5A);
        const bool withSource = in.Byte() & 1;
        std::vector<uint8_t> brush(280, 0);
        brush[12] = in.Byte() % 8;  // style
        std::vector<uint8_t> drawMode(32, 0x33);
        std::vector<uint8_t> window = {0, 0, 0, 0, 0, 0, 0, 0};
        pelo::StoreU16(window.data(), in.U16());
        pelo::StoreU16(window.data() + 2, in.U16());
        if (op % 7 == 5) {
          pelo::BitBltCall c{in.Around(9000), in.Around(9000), withSource ? header.data() : nullptr,
                             in.Around(64), in.Around(64), in.Around(600), in.Around(600), 0x00CC0020,
                             brush.data() + 10, drawMode.data(), bits.data(),
                             (in.Byte() & 1) ? window.data() : nullptr};
          pelo::RecordBitBlt(job, c);
        } else {
          std::vector<uint8_t> boxes(24);
          for (int i = 0; i < 12; ++i) pelo::StoreI16(boxes.data() + 2 * i, in.Around(i % 4 < 2 ? 9000 : 600));
          pelo::DevStretchBltCall c{boxes.data(), boxes.data() + 8, withSource ? header.data() : nullptr,
                                    0x00CC0020, brush.data() + 10, drawMode.data(), boxes.data() + 16,
                                    bits.data()};
          pelo::RecordDevStretchBlt(job, c);
        }
        break;
      }
      default:
        if (op >= 128) {
          DrawImage(job, in, op & 1);
        } else if (op & 0x40) {
          DrawFigure(job, in);
        } else if (op & 0x20) {
          DrawText(job, in);
        } else {
          // A block transfer without source or brush, appended anywhere.
          const int tile = in.Byte() % 10;
          const size_t band = in.Byte() % 24;
          job.AppendToCurrentSheet(tile, band, pelo::MakeRecord(76, pelo::kBlockTransferNoSourceLength));
        }
        break;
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
  const auto result = pelo::dump::DumpSpool(fake.spooler.written, sink, options);
  if (!result.ok) {
    std::fprintf(stderr, "the recorder sent a malformed stream: @%llu: %s\n",
                 static_cast<unsigned long long>(result.offset), result.message.c_str());
    // For a closer look with pelo-dump.
    if (const char* path = std::getenv("PRINT_JOB_FUZZ_STREAM")) {
      if (FILE* f = std::fopen(path, "wb")) {
        std::fwrite(fake.spooler.written.data(), 1, fake.spooler.written.size(), f);
        std::fclose(f);
      }
    }
    __builtin_trap();
  }
  return 0;
}
