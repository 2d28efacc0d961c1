// The image recorders write records and reuse their job's work buffers
// without relying on what fresh memory holds: every recorder path runs with
// allocations filled with different bytes, alone in a fresh job and after
// other images in the same job, and must give the same records each time.
// With the band scaler missing, images at equal size stay zero-filled, as
// the scaler would have left them; with it bound they are exact.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <ostream>
#include <new>
#include <string>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/block_transfer.h"
#include "recorder/block_transfer_record.h"
#include "recorder/image_recording.h"
#include "recorder/tests/dib_test_support.h"
#include "recorder/tests/test_support.h"

// Array allocations (record payloads and work buffers come from them) are
// filled with the byte the test chooses, so a byte a recorder leaves unset
// shows up as a difference between runs.
namespace {
unsigned char gFill = 0;
}  // namespace

void* operator new[](std::size_t size) {
  void* p = std::malloc(size == 0 ? 1 : size);
  if (p == nullptr) throw std::bad_alloc();
  std::memset(p, gFill, size);
  return p;
}
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace pelo {
namespace {

using testing::Bytes;
using testing::MakeSettings;
using testing::SettingsFields;
using testing::TestDib;

constexpr uint32_t kSrcCopy = 0x00CC0020;

// A bitmap as BitBlt32 takes it: the 10-byte header and its rows, top first.
struct TestBitmap {
  std::vector<uint8_t> header = std::vector<uint8_t>(10, 0);
  std::vector<uint8_t> bits;
  int16_t width, height;

  TestBitmap(int16_t w, int16_t h, uint8_t depth) : width(w), height(h) {
    StoreI16(header.data(), 0);
    StoreI16(header.data() + 2, w);
    StoreI16(header.data() + 4, h);
    header[9] = depth;
    const size_t row = depth == 1 ? (static_cast<size_t>(w) + 15) / 16 * 2 : (static_cast<size_t>(w) * 3 + 3) / 4 * 4;
    bits.resize(row * static_cast<size_t>(h));
    for (size_t i = 0; i < bits.size(); ++i) bits[i] = static_cast<uint8_t>(i * 7 + i / 13);
  }
};

std::vector<uint8_t> Rect(int16_t l, int16_t t, int16_t r, int16_t b) {
  return Bytes().u16(uint16_t(l)).u16(uint16_t(t)).u16(uint16_t(r)).u16(uint16_t(b)).v;
}

// The images every case draws: widths whose rows need padding.
struct Images {
  TestBitmap colour{37, 45, 24};
  TestBitmap mono{29, 40, 1};
  TestBitmap tall{301, 1700, 24};
  TestDib dib24 = testing::NumberedColourDib(43, 900);
  TestDib dib8 = testing::GreyRampDib(15, 14);
};

const Images& TheImages() {
  static const Images images;
  return images;
}

using Call = std::function<int32_t(PrintJob&)>;

struct NamedCall {
  std::string name;
  Call call;
};

Call BitBlt(const TestBitmap& b, int16_t x, int16_t y) {
  return [&b, x, y](PrintJob& job) {
    BitBltCall c;
    c.x = x, c.y = y, c.width = b.width, c.height = b.height, c.rop = kSrcCopy;
    c.source = b.header.data(), c.bits = b.bits.data();
    return RecordBitBlt(job, c);
  };
}

Call DevStretchBlt(const TestBitmap& b, int16_t x, int16_t y, int16_t w, int16_t h) {
  return [&b, x, y, w, h](PrintJob& job) {
    const auto dst = Bytes().u16(uint16_t(x)).u16(uint16_t(y)).u16(uint16_t(w)).u16(uint16_t(h)).v;
    const auto src = Bytes().u16(0).u16(0).u16(uint16_t(b.width)).u16(uint16_t(b.height)).v;
    const auto clip = Rect(x, y, int16_t(x + w), int16_t(y + h));
    return RecordDevStretchBlt(job, {dst.data(), src.data(), b.header.data(), kSrcCopy, nullptr, nullptr,
                                     clip.data(), b.bits.data()});
  };
}

Call DIBits(const TestDib& d, int16_t x, int16_t y) {
  return [&d, x, y](PrintJob& job) {
    const auto info = d.dib().info;
    auto clip = Rect(x, y, int16_t(x + info.biWidth), int16_t(y + std::abs(info.biHeight)));
    std::vector<uint8_t> drawMode(32, 0x11);
    return RecordDIBitsToDevice(job, {x, y, clip.data(), drawMode.data(), d.bits.data(), d.header.data()});
  };
}

Call StretchDib(const TestDib& d, int16_t x, int16_t y, int16_t w, int16_t h) {
  return [&d, x, y, w, h](PrintJob& job) {
    const auto info = d.dib().info;
    auto dst = Bytes().u16(uint16_t(x)).u16(uint16_t(y)).u16(uint16_t(w)).u16(uint16_t(h)).v;
    auto src = Bytes().u16(0).u16(0).u16(uint16_t(info.biWidth)).u16(uint16_t(info.biHeight)).v;
    const int16_t top = h < 0 ? int16_t(y + h) : y, bottom = h < 0 ? y : int16_t(y + h);
    auto clip = Rect(x, top, int16_t(x + w), bottom);
    std::vector<uint8_t> drawMode(32, 0x11);
    return RecordStretchDIB(job, {dst.data(), src.data(), d.bits.data(), d.header.data(), kSrcCopy, drawMode.data(),
                                  clip.data()});
  };
}

// Every image recorder path, equal sizes and scaled, near band boundaries.
std::vector<NamedCall> AllCalls() {
  const Images& im = TheImages();
  return {
      {"bitblt colour", BitBlt(im.colour, 11, 790)},
      {"bitblt mono", BitBlt(im.mono, 3, 1590)},
      {"bitblt tall", BitBlt(im.tall, 40, 500)},
      {"devstretchblt equal", DevStretchBlt(im.colour, 20, 780, 37, 45)},
      {"devstretchblt scaled", DevStretchBlt(im.mono, 20, 790, 53, 23)},
      {"devstretchblt tall", DevStretchBlt(im.tall, 100, 700, 301, 1700)},
      {"dib 24", DIBits(im.dib24, 7, 750)},
      {"dib 8", DIBits(im.dib8, 30, 795)},
      {"stretchdib", StretchDib(im.dib24, 5, 700, 61, 1000)},
      {"stretchdib mirrored", StretchDib(im.dib24, 5, 1700, 43, -900)},
      {"bitblt colour again", BitBlt(im.colour, 200, 10)},
  };
}

SettingsFields Layout(uint16_t orientation, uint16_t pagesPerSheet, uint16_t tiles) {
  SettingsFields f;
  f.pagesPerSheet = pagesPerSheet;
  f.tileCount = tiles;
  if (orientation != 1) {
    f.orientation = orientation;
    f.pageWidth = 3300;
    f.pageHeight = 2550;
    f.clipExtentY = 2550;
  }
  return f;
}

enum class Library { kWhole, kGreyOnly, kMissing };

// Every record on every tile's open sheet, with its place, and the results.
struct Outcome {
  std::vector<int32_t> results;
  std::vector<std::string> records;
  bool operator==(const Outcome&) const = default;
};

std::string Describe(int tile, size_t band, const DrawRecord& r) {
  std::string s = std::to_string(tile) + "/" + std::to_string(band) + "/" + std::to_string(r.type) + ":";
  s.append(reinterpret_cast<const char*>(r.payload.get()), r.length);
  return s;
}

// Records the calls into one new job whose allocations are filled with
// `fill`; `skip` leading calls' records are left out of the outcome.
Outcome Record(const SettingsFields& f, Library library, const std::vector<Call>& calls, unsigned char fill,
               size_t skip = 0) {
  q455::fakes::FakeRecorderPlatform fake;
  if (library != Library::kMissing) {
    auto functions = quenpix::LinkedFunctions();
    if (library == Library::kGreyOnly) functions.erase("ScalingColorByBand");
    fake.loader.libraries[quenpix::kSystemPath] = functions;
  }
  const auto block = MakeSettings(f);
  gFill = fill;
  StartedJob started = StartDoc(block.data(), "doc", fake.platform);
  EXPECT_EQ(started.job->scaler.loaded(), library != Library::kMissing);
  Outcome out;
  std::vector<std::vector<size_t>> before;
  for (size_t i = 0; i < calls.size(); ++i) {
    if (i == skip) {
      for (int t = 0; t < started.job->tileCount(); ++t) {
        before.emplace_back();
        for (const Band& b : started.job->currentSheet(t).bands) before.back().push_back(b.recordCount());
      }
    }
    const int32_t result = calls[i](*started.job);
    if (i >= skip) out.results.push_back(result);
  }
  for (int t = 0; t < started.job->tileCount(); ++t) {
    const auto& bands = started.job->currentSheet(t).bands;
    for (size_t b = 0; b < bands.size(); ++b) {
      const size_t from = before.empty() ? 0 : before[static_cast<size_t>(t)][b];
      for (size_t k = from; k < bands[b].records.size(); ++k) out.records.push_back(Describe(t, b, bands[b].records[k]));
    }
  }
  gFill = 0;
  return out;
}

struct Case {
  const char* name;
  SettingsFields settings;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class ImageBuffers : public ::testing::TestWithParam<Case> {};

// Fresh memory filled with zeros, 0xA5 or 0x5A: the same records.
TEST_P(ImageBuffers, RecordsDoNotDependOnWhatFreshMemoryHolds) {
  std::vector<Call> calls;
  for (const NamedCall& c : AllCalls()) calls.push_back(c.call);
  for (const Library library : {Library::kWhole, Library::kGreyOnly, Library::kMissing}) {
    const Outcome zeros = Record(GetParam().settings, library, calls, 0x00);
    EXPECT_FALSE(zeros.records.empty());
    EXPECT_TRUE(Record(GetParam().settings, library, calls, 0xA5) == zeros) << static_cast<int>(library);
    EXPECT_TRUE(Record(GetParam().settings, library, calls, 0x5A) == zeros) << static_cast<int>(library);
  }
}

// Each call alone in a fresh job records what it records after all the
// others (larger and smaller images) have used the job's work buffers.
TEST_P(ImageBuffers, ReusedWorkBuffersGiveTheSameRecords) {
  const std::vector<NamedCall> all = AllCalls();
  std::vector<Call> calls;
  for (const NamedCall& c : all) calls.push_back(c.call);
  for (size_t i = 0; i < all.size(); ++i) {
    const Outcome alone = Record(GetParam().settings, Library::kWhole, {all[i].call}, 0xA5);
    std::vector<Call> afterOthers = calls;
    afterOthers.push_back(all[i].call);
    const Outcome reused = Record(GetParam().settings, Library::kWhole, afterOthers, 0xA5, calls.size());
    EXPECT_TRUE(reused == alone) << all[i].name;
  }
}

INSTANTIATE_TEST_SUITE_P(Layouts, ImageBuffers,
                         ::testing::Values(Case{"portrait", Layout(1, 1, 1)}, Case{"landscape", Layout(2, 1, 1)},
                                           Case{"poster", Layout(1, 1, 4)},
                                           Case{"landscapePoster", Layout(2, 1, 4)},
                                           Case{"portrait2", Layout(1, 2, 1)}, Case{"portrait4", Layout(1, 4, 1)},
                                           Case{"portrait6", Layout(1, 6, 1)}, Case{"landscape2", Layout(2, 2, 1)},
                                           Case{"landscape4", Layout(2, 4, 1)}),
                         [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

// The pixels of the only type-76 record of a one-call job.
std::vector<uint8_t> BlockTransferPixels(const SettingsFields& f, Library library, const Call& call, size_t& length) {
  const Outcome o = Record(f, library, {call}, 0xA5);
  EXPECT_EQ(o.results, std::vector<int32_t>{1});
  EXPECT_EQ(o.records.size(), 1u);
  if (o.records.size() != 1) return {};
  const std::string& r = o.records[0];
  const size_t payload = r.find(':') + 1;
  length = r.size() - payload;
  return std::vector<uint8_t>(r.begin() + static_cast<std::ptrdiff_t>(payload + block_transfer_offset::kPixels),
                              r.end());
}

// The colour bitmap's rows as recorded: bottom row first, padded with zeros.
std::vector<uint8_t> RecordedColourRows(const TestBitmap& b) {
  const size_t row = (static_cast<size_t>(b.width) * 3 + 3) / 4 * 4;
  std::vector<uint8_t> out;
  for (int r = b.height - 1; r >= 0; --r) {
    const uint8_t* from = b.bits.data() + row * static_cast<size_t>(r);
    out.insert(out.end(), from, from + b.width * 3);
    out.insert(out.end(), row - static_cast<size_t>(b.width) * 3, 0);
  }
  return out;
}

// The monochrome bitmap as recorded: 0xFF per set bit, bottom row first.
std::vector<uint8_t> RecordedMonoRows(const TestBitmap& b) {
  const size_t srcRow = (static_cast<size_t>(b.width) + 15) / 16 * 2;
  const size_t row = (static_cast<size_t>(b.width) + 3) / 4 * 4;
  std::vector<uint8_t> out;
  for (int r = b.height - 1; r >= 0; --r) {
    const uint8_t* from = b.bits.data() + srcRow * static_cast<size_t>(r);
    for (int x = 0; x < b.width; ++x) out.push_back((from[x >> 3] & (0x80 >> (x & 7))) ? 0xFF : 0x00);
    out.insert(out.end(), row - static_cast<size_t>(b.width), 0);
  }
  return out;
}

TEST(EqualSizeImages, AreExactWithTheBandScalerBoundAndZerosWithoutIt) {
  const Images& im = TheImages();
  size_t length = 0;
  const std::vector<uint8_t> colour = RecordedColourRows(im.colour);
  const std::vector<uint8_t> mono = RecordedMonoRows(im.mono);
  const std::vector<uint8_t> colourZeros(colour.size(), 0), monoZeros(mono.size(), 0);
  for (const Call& blt : {BitBlt(im.colour, 11, 790), DevStretchBlt(im.colour, 11, 790, 37, 45)}) {
    EXPECT_EQ(BlockTransferPixels({}, Library::kWhole, blt, length), colour);
    EXPECT_EQ(BlockTransferPixels({}, Library::kGreyOnly, blt, length), colourZeros);
    EXPECT_EQ(BlockTransferPixels({}, Library::kMissing, blt, length), colourZeros);
  }
  for (const Call& blt : {BitBlt(im.mono, 3, 1590), DevStretchBlt(im.mono, 3, 1590, 29, 40)}) {
    EXPECT_EQ(BlockTransferPixels({}, Library::kWhole, blt, length), mono);
    EXPECT_EQ(BlockTransferPixels({}, Library::kGreyOnly, blt, length), mono);
    EXPECT_EQ(BlockTransferPixels({}, Library::kMissing, blt, length), monoZeros);
  }
}

// Landscape records reserve more turned rows than the image fills; at equal
// size the image is turned without the scaler, and the rest stays zero.
TEST(EqualSizeImages, LandscapeReservedRowsStayZero) {
  const Images& im = TheImages();
  const SettingsFields landscape = Layout(2, 1, 1);
  size_t length = 0;
  // 45 rows of 37 colour pixels turned: 37 rows of 45 pixels (stride 136),
  // in room for RowStride(37 x 3) = 112 rows.
  const std::vector<uint8_t> blt = BlockTransferPixels(landscape, Library::kWhole, BitBlt(im.colour, 11, 20), length);
  // Recorded row r, pixel c of the upright image lands in turned row 36 - c,
  // pixel r.
  const std::vector<uint8_t> upright = RecordedColourRows(im.colour);
  std::vector<uint8_t> turned(136u * 112u, 0);
  for (size_t r = 0; r < 45; ++r)
    for (size_t c = 0; c < 37; ++c) std::memcpy(&turned[(36 - c) * 136 + 3 * r], &upright[r * 112 + 3 * c], 3);
  EXPECT_EQ(blt, turned);
  EXPECT_EQ(BlockTransferPixels(landscape, Library::kGreyOnly, BitBlt(im.colour, 11, 20), length),
            std::vector<uint8_t>(136u * 112u, 0));
  // DevStretchBlt keeps one zero row more than it needs.
  const std::vector<uint8_t> stretch =
      BlockTransferPixels(landscape, Library::kWhole, DevStretchBlt(im.colour, 11, 20, 37, 45), length);
  ASSERT_EQ(stretch.size(), 136u * 38u);
  for (size_t i = 0; i < 136; ++i) EXPECT_EQ(stretch[37 * 136 + i], 0);
  EXPECT_EQ(std::vector<uint8_t>(stretch.begin(), stretch.begin() + 37 * 136),
            std::vector<uint8_t>(blt.begin(), blt.begin() + 37 * 136));
}

}  // namespace
}  // namespace pelo
