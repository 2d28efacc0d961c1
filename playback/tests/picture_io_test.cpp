// PNG pictures read back with libpng and checked chunk by chunk; files that
// are either whole or absent; downscaling against an area average worked
// out from its definition.
#include "playback/picture_io.h"

#include <gtest/gtest.h>
#include <png.h>
#include <sys/resource.h>
#include <zlib.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace pelo::playback {
namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<uint8_t>;

// ---------------------------------------------------------------------------
// Pictures

Raster Random(int32_t w, int32_t h, uint32_t seed) {
  // The generator is seeded by the caller and std::mt19937 has a fixed output sequence, so the
  // same size and seed give the same noise in each run. Just the low byte of each 32-bit draw is
  // kept.
  Raster r(w, h);
  std::mt19937 rng(seed);
  for (uint8_t& v : r.pixels) v = static_cast<uint8_t>(rng());
  return r;
}

Raster Flat(int32_t w, int32_t h, uint8_t b, uint8_t g, uint8_t r) {
  Raster out(w, h);
  // Steps by whole pixels, so the buffer must hold rows of exactly 3 * w bytes with no padding
  // between them.
  for (size_t i = 0; i < out.pixels.size(); i += 3) out.pixels[i] = b, out.pixels[i + 1] = g, out.pixels[i + 2] = r;
  return out;
}

// Blue follows x, green follows y, red both, each over its whole range.
Raster Gradient(int32_t w, int32_t h) {
  Raster out(w, h);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t* p = out.Row(y) + 3 * x;
      // Dividing by w - 1 makes the last column exactly 255: for w = 300, x = 150 gives 38250 /
      // 299 = 127 and x = 299 gives 255. A side of one pixel would divide by zero and gets 0
      // instead.
      p[0] = static_cast<uint8_t>(w > 1 ? int64_t{x} * 255 / (w - 1) : 0);
      p[1] = static_cast<uint8_t>(h > 1 ? int64_t{y} * 255 / (h - 1) : 0);
      p[2] = static_cast<uint8_t>((p[0] + p[1]) / 2);
    }
  return out;
}

// ---------------------------------------------------------------------------
// Reading PNG back

struct Chunk {
  std::string type;
  Bytes data;
};

// The chunks of a PNG stream, each with a correct CRC, the last one IEND
// with nothing after it; nullopt otherwise.
std::optional<std::vector<Chunk>> Chunks(const Bytes& png) {
  static const uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
  // The size test comes first, so std::equal is not run over a stream shorter than the signature.
  if (png.size() < 8 || !std::equal(kSignature, kSignature + 8, png.begin())) return std::nullopt;
  // Big-endian, as PNG stores its numbers. It checks no bounds: the size tests in the loop must
  // come before each use.
  const auto u32 = [&](size_t at) {
    return uint32_t{png[at]} << 24 | uint32_t{png[at + 1]} << 16 | uint32_t{png[at + 2]} << 8 | png[at + 3];
  };
  std::vector<Chunk> chunks;
  size_t at = 8;
  while (at < png.size()) {
    // Twelve bytes are the least a chunk takes: length, type and CRC at 4 each. This test also
    // keeps the subtraction of 12 below from wrapping around.
    if (png.size() - at < 12) return std::nullopt;
    const uint32_t length = u32(at);
    // The length comes from the stream and may be anything up to 2^32 - 1, so it is compared with
    // what is left and not added to the position first.
    if (png.size() - at - 12 < length) return std::nullopt;
    // The CRC covers type and data but not the length field, hence the start at + 4 and the count
    // length + 4.
    const uint32_t crc = static_cast<uint32_t>(crc32(0, png.data() + at + 4, length + 4));
    if (crc != u32(at + 8 + length)) return std::nullopt;
    chunks.push_back({std::string(png.begin() + at + 4, png.begin() + at + 8),
                      Bytes(png.begin() + at + 8, png.begin() + at + 8 + length)});
    // An IHDR with 13 data bytes at position 8 moves on by 25, to 33.
    at += 12 + size_t{length};
    // Stopping at the first IEND leaves the position short of the end if bytes follow it, which
    // the test after the loop turns into nullopt.
    if (chunks.back().type == "IEND") break;
  }
  if (chunks.empty() || chunks.back().type != "IEND" || at != png.size()) return std::nullopt;
  return chunks;
}

// Gives the first chunk of that type, or nullptr. The pointer leads into the caller's vector, so
// it lasts as long as that vector is neither changed nor destroyed.
const Chunk* Find(const std::vector<Chunk>& chunks, const std::string& type) {
  for (const Chunk& c : chunks)
    if (c.type == type) return &c;
  return nullptr;
}

// Big-endian and unchecked, so callers assert the chunk size beforehand. The bytes 00 00 0B 13
// give 11 * 256 + 19 = 2835.
uint32_t U32(const Bytes& b, size_t at) {
  return uint32_t{b[at]} << 24 | uint32_t{b[at + 1]} << 16 | uint32_t{b[at + 2]} << 8 | b[at + 3];
}

struct Decoded {
  uint32_t width = 0, height = 0;
  Bytes rgb;
};

std::optional<Decoded> Decode(const Bytes& png) {
  // libpng's simplified API wants the struct zeroed and the version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&image, png.data(), png.size())) return std::nullopt;
  // libpng converts to this format whatever the file holds, so a decoded picture says nothing
  // about the stored bit depth or colour type. ExpectPngOf reads those from IHDR itself. The
  // format must be set before PNG_IMAGE_SIZE, which depends on it.
  image.format = PNG_FORMAT_RGB;
  Decoded out{image.width, image.height, Bytes(PNG_IMAGE_SIZE(image))};
  // A row stride of 0 means rows packed without padding, which matches the buffer size computed
  // above.
  if (!png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr)) {
    png_image_free(&image);
    return std::nullopt;
  }
  return out;
}

// The stream is whole, 8-bit RGB, not interlaced, and holds the picture's
// pixels with blue and red in RGB order.
void ExpectPngOf(const Bytes& png, const Raster& picture) {
  // A failing ASSERT returns from this helper alone; the calling test goes on with its next
  // statement. Chunks never gives back an empty vector, so element 0 exists once the optional
  // holds a value.
  const auto chunks = Chunks(png);
  ASSERT_TRUE(chunks.has_value()) << "not a complete PNG stream";
  ASSERT_EQ((*chunks)[0].type, "IHDR");
  const Bytes& ihdr = (*chunks)[0].data;
  // Four bytes of width, four of height and five single bytes. The size must be known before the
  // fixed offsets below are read.
  ASSERT_EQ(ihdr.size(), 13u);
  EXPECT_EQ(U32(ihdr, 0), static_cast<uint32_t>(picture.width));
  EXPECT_EQ(U32(ihdr, 4), static_cast<uint32_t>(picture.height));
  EXPECT_EQ(ihdr[8], 8) << "bit depth";
  EXPECT_EQ(ihdr[9], 2) << "colour type RGB";
  EXPECT_EQ(ihdr[12], 0) << "interlace";

  const auto decoded = Decode(png);
  ASSERT_TRUE(decoded.has_value()) << "libpng cannot read it";
  ASSERT_EQ(decoded->width, static_cast<uint32_t>(picture.width));
  ASSERT_EQ(decoded->height, static_cast<uint32_t>(picture.height));
  // Has to hold before the loop, which applies the picture's own stride to the decoded buffer.
  ASSERT_EQ(decoded->rgb.size(), picture.pixels.size());
  for (int32_t y = 0; y < picture.height; ++y)
    for (int32_t x = 0; x < picture.width; ++x) {
      // Raster keeps blue first and the decoded buffer red first, so index 0 on one side is
      // compared with index 2 on the other.
      const uint8_t* bgr = picture.Row(y) + 3 * x;
      const uint8_t* rgb = decoded->rgb.data() + picture.stride() * y + 3 * x;
      ASSERT_EQ(rgb[0], bgr[2]) << "red at " << x << ", " << y;
      ASSERT_EQ(rgb[1], bgr[1]) << "green at " << x << ", " << y;
      ASSERT_EQ(rgb[2], bgr[0]) << "blue at " << x << ", " << y;
    }
}

const PngOptions kFast{};
// The second member is the resolution in dots per inch; 0 leaves out the pHYs chunk, as
// ResolutionGoesIntoThePhysChunk checks.
const PngOptions kSmall{true, 0};

TEST(EncodePng, DecodesToTheSamePixels) {
  struct Case {
    int32_t w, h;
  };
  // Odd widths leave rows that are no whole number of 4-byte words.
  for (const Case c : {Case{1, 1}, Case{2, 1}, Case{1, 3}, Case{3, 2}, Case{5, 3}, Case{7, 7}, Case{33, 5},
                       Case{250, 17}})
    for (const PngOptions& options : {kFast, kSmall}) {
      SCOPED_TRACE(std::to_string(c.w) + " x " + std::to_string(c.h) + (options.small ? " small" : " fast"));
      // The seed is built from the size, so 2 x 1 uses 2001 and 1 x 3 uses 1003, and a failing
      // case can be repeated alone.
      const Raster picture = Random(c.w, c.h, static_cast<uint32_t>(c.w * 1000 + c.h));
      ExpectPngOf(EncodePng(picture, options), picture);
    }
}

TEST(EncodePng, KeepsPrimaryColoursApart) {
  struct Case {
    const char* name;
    uint8_t b, g, r;
  };
  // Pure green looks the same with blue and red swapped, so the other colours are needed to show
  // that mistake. Orange has three different values, so any two channels swapped change it.
  for (const Case c : {Case{"blue", 255, 0, 0}, Case{"green", 0, 255, 0}, Case{"red", 0, 0, 255},
                       Case{"orange", 0, 128, 255}}) {
    SCOPED_TRACE(c.name);
    const auto decoded = Decode(EncodePng(Flat(1, 1, c.b, c.g, c.r), kFast));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(decoded->rgb, (Bytes{c.r, c.g, c.b}));
  }
}

TEST(EncodePng, ResolutionGoesIntoThePhysChunk) {
  struct Case {
    int dpi;
    uint32_t pixelsPerMetre;  // 0: no chunk
  };
  // Pixels per metre are dpi / 0.0254 rounded to nearest. 72 gives 2834.65 and 75 gives 2952.76,
  // so both would come out one too low if the fraction were cut off.
  for (const Case c : {Case{0, 0}, Case{72, 2835}, Case{75, 2953}, Case{300, 11811}, Case{600, 23622},
                       Case{1200, 47244}}) {
    SCOPED_TRACE(c.dpi);
    const auto chunks = Chunks(EncodePng(Random(3, 2, 1), PngOptions{false, c.dpi}));
    ASSERT_TRUE(chunks.has_value());
    const Chunk* phys = Find(*chunks, "pHYs");
    if (c.pixelsPerMetre == 0) {
      EXPECT_EQ(phys, nullptr);
      continue;
    }
    ASSERT_NE(phys, nullptr);
    // Two 4-byte resolutions, across and down, and one byte for the unit.
    ASSERT_EQ(phys->data.size(), 9u);
    EXPECT_EQ(U32(phys->data, 0), c.pixelsPerMetre);
    EXPECT_EQ(U32(phys->data, 4), c.pixelsPerMetre);
    EXPECT_EQ(phys->data[8], 1) << "unit: metre";
    // Before the image data, as readers expect.
    const auto idat = std::find_if(chunks->begin(), chunks->end(), [](const Chunk& k) { return k.type == "IDAT"; });
    // Both pointers lead into the same vector, whose order is that of the stream, so the smaller
    // one is the earlier chunk.
    EXPECT_LT(phys, &*idat);
  }
}

TEST(EncodePng, SmallSettingMakesSmallerFiles) {
  // A sheet-like picture: white paper, a photograph-like gradient, dark
  // lines of text-like dots.
  Raster picture = Gradient(300, 200);
  std::mt19937 rng(7);
  // The top 40 rows and the columns right of 250 become paper. There, in the first two of every
  // eight rows, about one pixel in three turns black; the rest is white. Elsewhere the gradient
  // stays.
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x)
      if (y < 40 || x > 250) std::fill_n(picture.Row(y) + 3 * x, 3, (y % 8 < 2 && rng() % 3 == 0) ? 0 : 255);
  const Bytes fast = EncodePng(picture, kFast);
  const Bytes small = EncodePng(picture, kSmall);
  // Size alone proves little: the smaller file must still decode to the same pixels.
  ExpectPngOf(small, picture);
  EXPECT_LT(small.size(), fast.size());
}

// What both writers refuse, before anything is written.
struct BadInput {
  const char* name;
  Raster picture;
  PngOptions options;
};

// Shared by the encoder's and the file writer's refusal tests, so a row added here must be refused
// by both. The buffers are off by a single byte: a 3 x 2 picture needs 18, and these have 17 and
// 19.
std::vector<BadInput> BadInputs() {
  Raster shortBuffer = Random(3, 2, 1);
  shortBuffer.pixels.pop_back();
  Raster longBuffer = Random(3, 2, 1);
  longBuffer.pixels.push_back(0);
  Raster negative;
  negative.width = -2, negative.height = 3;
  // The buffer still holds 12 bytes while the height says 0, unlike the empty picture, where size
  // and buffer agree.
  Raster noRows = Random(4, 1, 1);
  noRows.height = 0;
  // INT_MAX dots per inch would be about 84.5 billion per metre, more than a 4-byte pHYs field can
  // hold.
  return {{"empty picture", Raster{}, kFast},
          {"no rows", noRows, kFast},
          {"negative width", negative, kFast},
          {"short pixel buffer", shortBuffer, kFast},
          {"long pixel buffer", longBuffer, kFast},
          {"negative resolution", Random(3, 2, 1), PngOptions{false, -300}},
          {"resolution beyond pHYs", Random(3, 2, 1), PngOptions{false, INT_MAX}}};
}

TEST(EncodePng, RefusesBadInput) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.name);
    // EncodePng has no error text; an empty result is its one sign of refusal.
    EXPECT_TRUE(EncodePng(c.picture, c.options).empty());
  }
}

// ---------------------------------------------------------------------------
// Files

class WritePngTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Test name and random number together keep tests that run at the same time out of each
    // other's folder. If the folder cannot be made, the failed ASSERT makes gtest skip the test
    // body.
    dir_ = fs::temp_directory_path() /
           ("picture_io_test-" + std::string(info->name()) + "-" + std::to_string(std::random_device{}()));
    fs::remove_all(dir_);
    ASSERT_TRUE(fs::create_directories(dir_));
  }
  void TearDown() override {
    // The overload with an error code does not throw for file system errors, so a failed clean-up
    // does not fail the test.
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Every entry below the folder, with file contents.
  std::vector<std::pair<std::string, Bytes>> Tree() const {
    // Folders are listed with empty contents, so a stray empty folder is seen too. Directory
    // iteration has no set order; sorting lets two trees be compared with ==.
    std::vector<std::pair<std::string, Bytes>> out;
    for (const auto& e : fs::recursive_directory_iterator(dir_))
      out.emplace_back(fs::relative(e.path(), dir_).string(), e.is_regular_file() ? Read(e.path()) : Bytes{});
    std::sort(out.begin(), out.end());
    return out;
  }

  static Bytes Read(const fs::path& p) {
    // A file that cannot be opened reads as empty bytes, not as an error.
    std::ifstream in(p, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
  }
  static void Put(const fs::path& p, const Bytes& bytes) {
    // The stream is a temporary, so it is flushed and closed when the statement ends, before a
    // test reads the file.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  fs::path dir_;
};

TEST_F(WritePngTest, WrittenFileIsTheWholePicture) {
  const Raster picture = Random(37, 11, 3);
  for (const PngOptions& options : {kFast, kSmall, PngOptions{false, 600}}) {
    SCOPED_TRACE(std::to_string(options.small) + " " + std::to_string(options.dpi));
    // The same name in each round, so the second and third writes also replace a picture with
    // other options.
    const fs::path path = dir_ / "sheet-001.png";
    std::string error;
    ASSERT_TRUE(WritePng(picture, path.string(), options, &error)) << error;
    const auto tree = Tree();
    ASSERT_EQ(tree.size(), 1u) << "nothing but the picture is left";
    EXPECT_EQ(tree[0].first, "sheet-001.png");
    // Ties the file to the encoder byte for byte, which also needs encoding to give the same bytes
    // each time it is run.
    EXPECT_EQ(tree[0].second, EncodePng(picture, options));
    ExpectPngOf(tree[0].second, picture);
  }
}

TEST_F(WritePngTest, ReplacesAnExistingFile) {
  const fs::path path = dir_ / "sheet.png";
  Put(path, Bytes{'o', 'l', 'd'});
  const Raster picture = Random(4, 4, 9);
  std::string error;
  ASSERT_TRUE(WritePng(picture, path.string(), kFast, &error)) << error;
  // Bytes of the old file left before or after the picture would fail here, since Chunks wants the
  // signature first and nothing after IEND.
  ExpectPngOf(Read(path), picture);
  EXPECT_EQ(Tree().size(), 1u);
}

TEST_F(WritePngTest, RefusedPicturesWriteNothing) {
  for (const BadInput& c : BadInputs()) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(WritePng(c.picture, (dir_ / "sheet.png").string(), c.options, &error));
    EXPECT_FALSE(error.empty());
    EXPECT_TRUE(Tree().empty());
  }
}

TEST_F(WritePngTest, UnwritablePathsFailAndLeaveNothingBehind) {
  // Each fails for root as well.
  Put(dir_ / "a-file", Bytes{'x'});
  fs::create_directory(dir_ / "a-folder");
  // With a file inside, a folder that was emptied or replaced by the writer shows up as a changed
  // tree.
  Put(dir_ / "a-folder" / "inside", Bytes{'y'});
  const auto before = Tree();
  struct Case {
    const char* name;
    std::string path;
  };
  // These fail because of what the path names, not because of permission bits, which root may pass
  // over.
  for (const Case& c : {Case{"missing folder", (dir_ / "missing" / "sheet.png").string()},
                        Case{"folder is a file", (dir_ / "a-file" / "sheet.png").string()},
                        Case{"path is a folder", (dir_ / "a-folder").string()},
                        Case{"no file name", (dir_ / "a-folder").string() + "/"},
                        Case{"empty path", ""}}) {
    SCOPED_TRACE(c.name);
    std::string error;
    EXPECT_FALSE(WritePng(Random(5, 5, 1), c.path, kFast, &error));
    EXPECT_FALSE(error.empty());
    // The error pointer is optional: the same failure must be reported by the return value alone.
    EXPECT_FALSE(WritePng(Random(5, 5, 1), c.path, kFast, nullptr)) << "without a message";
    EXPECT_EQ(Tree(), before);
  }
}

// A file size limit makes the write fail part way, as a full disk would.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // The default action of SIGXFSZ ends the process. With the signal ignored, a write beyond the
    // limit fails with an error the code under test can handle.
    oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
    getrlimit(RLIMIT_FSIZE, &old_);
    rlimit lower = old_;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, which the destructor relies on; a lowered hard limit could not be undone.
    lower.rlim_cur = bytes;
    ok_ = setrlimit(RLIMIT_FSIZE, &lower) == 0;
  }
  ~FileSizeLimit() {
    // The limit is lifted before the handler comes back, so no write in between can meet the limit
    // with the signal active.
    setrlimit(RLIMIT_FSIZE, &old_);
    std::signal(SIGXFSZ, oldHandler_);
  }
  bool ok() const { return ok_; }

 private:
  rlimit old_{};
  void (*oldHandler_)(int) = nullptr;
  bool ok_ = false;
};

TEST_F(WritePngTest, FailedWriteKeepsTheOldFileAndLeavesNoPart) {
  const fs::path path = dir_ / "sheet.png";
  const Bytes old{'o', 'l', 'd'};
  Put(path, old);
  // Noise hardly compresses: far beyond the limit.
  const Raster picture = Random(200, 200, 5);
  for (const PngOptions& options : {kFast, kSmall}) {
    SCOPED_TRACE(options.small ? "small" : "fast");
    std::string error;
    bool written = true;
    {
      // The limit holds for the whole process, so it lives in this block alone and is gone before
      // the checks and their output. The raw picture is 200 * 200 * 3 = 120000 bytes against 4096.
      FileSizeLimit limit(4096);
      ASSERT_TRUE(limit.ok());
      written = WritePng(picture, path.string(), options, &error);
    }
    EXPECT_FALSE(written);
    EXPECT_NE(error.find("cannot write"), std::string::npos) << error;
    const auto tree = Tree();
    ASSERT_EQ(tree.size(), 1u);
    EXPECT_EQ(tree[0].first, "sheet.png");
    // The old bytes must survive in full, so the target may not be opened for writing until the
    // new picture is complete.
    EXPECT_EQ(tree[0].second, old);
  }
}

// ---------------------------------------------------------------------------
// Downscaling

// The mean of the source area under each output pixel, partial pixels
// weighted by the covered fraction, unrounded. Along an axis of s pixels
// shrunk to d, output j covers [j * s / d, (j + 1) * s / d); in units of
// 1 / d source pixel every overlap is a whole number.
std::vector<double> AreaAverage(const Raster& src, int32_t w, int32_t h) {
  struct Tap {
    int32_t at;
    int64_t weight;
  };
  const auto taps = [](int64_t s, int64_t d) {
    std::vector<std::vector<Tap>> out(static_cast<size_t>(d));
    for (int64_t j = 0; j < d; ++j)
      for (int64_t i = j * s / d; i < s && i * d < (j + 1) * s; ++i) {
        // For s = 5 and d = 2, output 0 covers units 0 to 5 and takes pixels 0, 1, 2 with weights
        // 2, 2, 1; output 1 starts at pixel 2 with weights 1, 2, 2. 64 bits are needed: 70001
        // shrunk to 70000 gives products near 4.9 billion.
        const int64_t overlap = std::min((i + 1) * d, (j + 1) * s) - std::max(i * d, j * s);
        if (overlap > 0) out[static_cast<size_t>(j)].push_back({static_cast<int32_t>(i), overlap});
      }
    return out;
  };
  const auto tx = taps(src.width, w), ty = taps(src.height, h);
  // The weights of each output add up to s along an axis, so dividing by width times height of the
  // source turns the sum into a mean.
  const double total = double(src.width) * src.height;
  std::vector<double> out(static_cast<size_t>(w) * h * 3);
  for (int32_t Y = 0; Y < h; ++Y)
    for (int32_t X = 0; X < w; ++X)
      for (int c = 0; c < 3; ++c) {
        int64_t sum = 0;
        // Sums stay whole numbers until the single division, so no rounding error builds up over
        // large areas.
        for (const Tap& ry : ty[Y])
          for (const Tap& rx : tx[X]) sum += ry.weight * rx.weight * src.Row(ry.at)[3 * rx.at + c];
        out[(static_cast<size_t>(Y) * w + X) * 3 + c] = double(sum) / total;
      }
  return out;
}

void ExpectAreaAverage(const Raster& src, const Raster& out, int32_t w, int32_t h) {
  ASSERT_EQ(out.width, w);
  ASSERT_EQ(out.height, h);
  ASSERT_EQ(out.pixels.size(), static_cast<size_t>(w) * h * 3);
  const std::vector<double> exact = AreaAverage(src, w, h);
  // The reference is not rounded, so one level either way lets Downscale round up or down: for a
  // mean of 127.5 both 127 and 128 pass.
  for (size_t i = 0; i < exact.size(); ++i)
    ASSERT_LE(std::abs(out.pixels[i] - exact[i]), 1.0)
        << "pixel " << (i / 3) % w << ", " << i / 3 / w << " channel " << i % 3 << ": " << int(out.pixels[i])
        << " against " << exact[i];
}

struct Shrink {
  int32_t sw, sh, w, h;
};

std::string Name(const Shrink& s) {
  return std::to_string(s.sw) + "x" + std::to_string(s.sh) + " to " + std::to_string(s.w) + "x" + std::to_string(s.h);
}

TEST(Downscale, AveragesTheCoveredArea) {
  // White at the top left and bottom right, black elsewhere: the mean is 2 * 255 / 4 = 127.5.
  Raster checkerboard = Flat(2, 2, 0, 0, 0);
  std::fill_n(checkerboard.Row(0), 3, 255);
  std::fill_n(checkerboard.Row(1) + 3, 3, 255);
  {
    SCOPED_TRACE("2x2 checkerboard to mid grey");
    ExpectAreaAverage(checkerboard, Downscale(checkerboard, 1, 1), 1, 1);
  }
  // Whole and fractional ratios, each axis alone and both together.
  for (const Shrink s : {Shrink{12, 12, 4, 4}, Shrink{12, 12, 3, 6}, Shrink{10, 7, 4, 3}, Shrink{9, 9, 2, 2},
                         Shrink{50, 40, 15, 12}, Shrink{7, 1, 3, 1}, Shrink{1, 9, 1, 4}, Shrink{5, 5, 5, 2},
                         Shrink{5, 5, 2, 5}, Shrink{33, 17, 1, 1}, Shrink{101, 3, 100, 2}}) {
    SCOPED_TRACE(Name(s));
    // Neighbouring pixels of noise are unrelated, so a source pixel wrongly included or left out
    // tends to move the result by more than the tolerance.
    const Raster src = Random(s.sw, s.sh, static_cast<uint32_t>(s.sw * 100 + s.sh));
    ExpectAreaAverage(src, Downscale(src, s.w, s.h), s.w, s.h);
  }
}

TEST(Downscale, FlatColoursStayFlat) {
  struct Colour {
    uint8_t b, g, r;
  };
  for (const Colour c : {Colour{0, 0, 0}, Colour{255, 255, 255}, Colour{1, 128, 254}, Colour{200, 17, 99}})
    for (const Shrink s : {Shrink{2, 2, 1, 1}, Shrink{7, 5, 3, 2}, Shrink{300, 200, 97, 61}}) {
      SCOPED_TRACE(Name(s) + " colour " + std::to_string(c.b) + "," + std::to_string(c.g) + "," + std::to_string(c.r));
      const Raster out = Downscale(Flat(s.sw, s.sh, c.b, c.g, c.r), s.w, s.h);
      // Compared exactly, without the one level allowed elsewhere: weights that fall slightly
      // short of the whole would turn 255 into 254.
      EXPECT_EQ(out.pixels, Flat(s.w, s.h, c.b, c.g, c.r).pixels);
    }
}

TEST(Downscale, BandsOfRowsGiveTheResultOfOneBand) {
  // A whole ratio, and fractional ones whose periods are 7, 7 and 13 rows.
  for (const Shrink s : {Shrink{12, 48, 4, 16}, Shrink{10, 21, 4, 6}, Shrink{30, 35, 7, 10}, Shrink{9, 13, 5, 5},
                         Shrink{40, 100, 40, 30}}) {
    const Raster src = Random(s.sw, s.sh, static_cast<uint32_t>(s.sh));
    // The fourth argument is the number of rows per band; this value exceeds every height here, so
    // the picture is done in one piece.
    const Raster whole = Downscale(src, s.w, s.h, INT32_MAX);
    {
      SCOPED_TRACE(Name(s) + " in one band");
      // The single band is checked against the definition first. Otherwise the comparisons below
      // would show only that all bands agree, perhaps on a wrong result.
      ExpectAreaAverage(src, whole, s.w, s.h);
    }
    // Zero and negative counts must work as well. For a period of 7 rows the others fall below it,
    // on it, just past it, on its double, and between multiples.
    for (const int32_t bandRows : {-1, 0, 1, 2, 3, 7, 8, 14, 20, 30, 99}) {
      SCOPED_TRACE(Name(s) + " in bands of " + std::to_string(bandRows));
      EXPECT_EQ(Downscale(src, s.w, s.h, bandRows).pixels, whole.pixels);
    }
  }
}

TEST(Downscale, AxesLongerThanOneScalingCall) {
  // The scaling code takes at most 65535 pixels a side. 70000 and 70001 are
  // longer; 70000 -> 7 repeats every 10000 pixels, 70001 -> 3 never.
  for (const Shrink s : {Shrink{1, 70000, 1, 7}, Shrink{70000, 1, 7, 1}, Shrink{1, 70001, 1, 3},
                         Shrink{70001, 2, 3, 1}, Shrink{2, 70001, 2, 70000}, Shrink{1, 131071, 1, 1000}}) {
    SCOPED_TRACE(Name(s));
    // A gradient, because long stretches of noise all average near 127 and a misplaced segment
    // would go unseen. Here 70000 -> 7 gives neighbouring outputs about 36 levels apart. 131071 is
    // one more than twice 65535.
    const Raster src = Gradient(s.sw, s.sh);
    ExpectAreaAverage(src, Downscale(src, s.w, s.h), s.w, s.h);
  }
}

TEST(Downscale, UnchangedSizeIsAnExactCopy) {
  const Raster src = Random(13, 7, 2);
  // Exact equality, where the area average would let each byte be off by one.
  EXPECT_EQ(Downscale(src, 13, 7).pixels, src.pixels);
  EXPECT_EQ(DownscaleToDpi(src, 300, 300).pixels, src.pixels);
  EXPECT_EQ(DownscaleToDpi(src, 300, 600).pixels, src.pixels) << "never enlarged";
}

TEST(Downscale, RefusesBadInput) {
  Raster shortBuffer = Random(4, 4, 1);
  // One byte short of the 4 * 4 * 3 = 48 the size calls for.
  shortBuffer.pixels.resize(47);
  Raster noRows = Random(4, 1, 1);
  noRows.height = 0;
  struct Case {
    const char* name;
    // A reference, so the pictures must be named variables that outlive the cases.
    const Raster& picture;
    int32_t w, h;
  };
  const Raster empty;
  const Raster good = Random(4, 4, 1);
  // One output pixel would have to cover all 70000 columns. The long axes accepted above stay
  // below the limit per output pixel: 70001 -> 3 covers about 23334 each.
  const Raster wide = Random(70000, 1, 1);
  for (const Case& c : {Case{"empty picture", empty, 1, 1}, Case{"no rows", noRows, 1, 1},
                        Case{"short pixel buffer", shortBuffer, 2, 2}, Case{"zero width", good, 0, 2},
                        Case{"zero height", good, 2, 0}, Case{"negative size", good, -2, -2},
                        Case{"wider than the picture", good, 5, 2}, Case{"taller than the picture", good, 2, 5},
                        Case{"one pixel over more than 65535", wide, 1, 1}}) {
    SCOPED_TRACE(c.name);
    const Raster out = Downscale(c.picture, c.w, c.h);
    EXPECT_EQ(out.width, 0);
    EXPECT_EQ(out.height, 0);
    EXPECT_TRUE(out.pixels.empty());
  }
}

TEST(DownscaleToDpi, ScalesBothSidesByTheRatio) {
  struct Case {
    int32_t sw, sh, from, to, w, h;
  };
  // In the last two cases 5 * 1 / 600 falls to 0 and is raised to 1, while 100 * 599 / 600 = 99.83
  // rounds back to 100, so that picture keeps its size.
  for (const Case c : {Case{248, 352, 300, 75, 62, 88},  // a quarter a side
                       Case{301, 299, 300, 75, 75, 75},  // 75.25 and 74.75 rounded to nearest
                       Case{6, 10, 300, 75, 2, 3},       // 1.5 and 2.5 rounded up
                       Case{3, 1, 300, 100, 1, 1},       // never below one pixel
                       Case{5, 4, 600, 1, 1, 1},
                       Case{100, 50, 600, 599, 100, 50}}) {
    SCOPED_TRACE(std::to_string(c.sw) + "x" + std::to_string(c.sh) + " from " + std::to_string(c.from) + " to " +
                 std::to_string(c.to));
    const Raster src = Random(c.sw, c.sh, 4);
    ExpectAreaAverage(src, DownscaleToDpi(src, c.from, c.to), c.w, c.h);
  }
}

TEST(DownscaleToDpi, RefusesBadResolutions) {
  struct Case {
    int32_t from, to;
  };
  // Each case has one bad value beside a good one, so both arguments must be checked on their own.
  for (const Case c : {Case{0, 75}, Case{300, 0}, Case{-300, 75}, Case{300, -75}}) {
    SCOPED_TRACE(std::to_string(c.from) + " to " + std::to_string(c.to));
    EXPECT_TRUE(DownscaleToDpi(Random(8, 8, 1), c.from, c.to).pixels.empty());
  }
}

}  // namespace
}  // namespace pelo::playback
