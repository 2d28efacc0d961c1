// Long documents through the real host adapters: the spool file the host
// spooler receives is byte for byte the stream built wholly in memory, and
// the memory a job holds does not grow with its length.
//
// This program replaces the global allocation functions with counting ones,
// so it states the memory bound in bytes rather than by timing.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <new>
#include <string>
#include <vector>

#include "outside/quenpix/linked_functions.h"
#include "platform/fakes/fake_recorder_platform.h"
#include "platform/posix/defaults_posix.h"
#include "recorder/bytes.h"
#include "recorder/image_recording.h"
#include "recorder/print_job.h"
#include "recorder/tests/test_support.h"
#include "spool/spool_reader.h"

namespace {

// Live bytes allocated through operator new, and their peak.
std::atomic<int64_t> g_live{0};
std::atomic<int64_t> g_peak{0};
constexpr size_t kHeader = alignof(std::max_align_t);

void* Counted(size_t size) {
  void* block = std::malloc(size + kHeader);
  if (block == nullptr) return nullptr;
  std::memcpy(block, &size, sizeof size);
  const int64_t now = g_live.fetch_add(static_cast<int64_t>(size)) + static_cast<int64_t>(size);
  int64_t peak = g_peak.load();
  while (now > peak && !g_peak.compare_exchange_weak(peak, now)) {
  }
  return static_cast<char*>(block) + kHeader;
}

void Uncounted(void* p) {
  if (p == nullptr) return;
  void* block = static_cast<char*>(p) - kHeader;
  size_t size = 0;
  std::memcpy(&size, block, sizeof size);
  g_live.fetch_sub(static_cast<int64_t>(size));
  std::free(block);
}

}  // namespace

void* operator new(size_t size) {
  if (void* p = Counted(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) { return operator new(size); }
void* operator new(size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void* operator new[](size_t size, const std::nothrow_t&) noexcept { return Counted(size); }
void operator delete(void* p) noexcept { Uncounted(p); }
void operator delete[](void* p) noexcept { Uncounted(p); }
void operator delete(void* p, size_t) noexcept { Uncounted(p); }
void operator delete[](void* p, size_t) noexcept { Uncounted(p); }

namespace pelo {
namespace {

namespace fs = std::filesystem;
using testing::MakeSettings;
using testing::SettingsFields;

// A 24-bit DIB whose pixels differ from page to page.
struct PageImage {
  std::vector<uint8_t> info = std::vector<uint8_t>(40, 0);
  std::vector<uint8_t> bits;

  PageImage(int32_t width, int32_t height, int page) {
    StoreU32(info.data(), 40);
    StoreI32(info.data() + 4, width);
    StoreI32(info.data() + 8, height);
    StoreU16(info.data() + 12, 1);
    StoreU16(info.data() + 14, 24);
    const size_t row = (static_cast<size_t>(width) * 3 + 3) / 4 * 4;
    bits.assign(row * static_cast<size_t>(height), 0);
    for (int32_t y = 0; y < height; ++y) {
      for (int32_t x = 0; x < width; ++x) {
        uint8_t* px = &bits[row * static_cast<size_t>(y) + 3 * static_cast<size_t>(x)];
        px[0] = static_cast<uint8_t>(x + page * 37);
        px[1] = static_cast<uint8_t>(y * 3 + page);
        px[2] = static_cast<uint8_t>((x ^ y) + page * 11);
      }
    }
  }
};

struct Document {
  SettingsFields fields;
  int pages = 1;
  int32_t imageWidth = 600, imageHeight = 300;
};

// Draws each page's image 1:1 at a place that moves down the page, so the
// images cross band boundaries, and ends every page.
void Print(PrintJob& job, const Document& d) {
  for (int page = 1; page <= d.pages; ++page) {
    const PageImage image(d.imageWidth, d.imageHeight, page);
    std::array<uint8_t, 8> clip{};
    StoreI16(clip.data() + 4, static_cast<int16_t>(d.fields.pageWidth));
    StoreI16(clip.data() + 6, static_cast<int16_t>(d.fields.pageHeight));
    std::array<uint8_t, 32> drawMode{};
    const auto x = static_cast<int16_t>(100 + 40 * page);
    const auto y = static_cast<int16_t>((250 * page) % (d.fields.pageHeight - d.imageHeight));
    ASSERT_EQ(RecordDIBitsToDevice(job, {x, y, clip.data(), drawMode.data(), image.bits.data(), image.info.data()}),
              1);
    ASSERT_TRUE(OnePageDump(job));
  }
}

// A private root with one printer folder, and the temporary folder in it.
class LongDocumentTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "q455-long-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "printers" / "Q455");
    fs::create_directories(root / "tmp");
    ::setenv("Q455_ROOT", root.c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
    const auto system = q455::posix::DefaultSystemFolders().GetSystemDirectoryA(kSystemDirectoryBuffer);
    ASSERT_TRUE(system);
    loader.libraries[*system + kScalerLibraryFile] = quenpix::LinkedFunctions();
  }
  void TearDown() override {
    ::unsetenv("Q455_ROOT");
    ::unsetenv("TMPDIR");
    fs::remove_all(root);
  }

  // The document through the host spooler and a spill file on disk.
  std::vector<uint8_t> PrintOnHost(const Document& d) {
    q455::RecorderPlatform platform{q455::posix::DefaultPrinterSpooler(), loader,
                                    q455::posix::DefaultSystemFolders(), q455::posix::DefaultFileAccess()};
    const auto block = MakeSettings(d.fields);
    auto started = StartDoc(block.data(), "long", platform);
    EXPECT_TRUE(started.printerOpened);
    Print(*started.job, d);
    EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
    EXPECT_TRUE(fs::is_empty(root / "tmp")) << "the spill file never shows in the folder";
    std::vector<uint8_t> bytes;
    for (const auto& entry : fs::directory_iterator(root / "printers" / "Q455")) {
      if (entry.path().extension() == ".prn") {
        EXPECT_TRUE(dump::ReadStreamFile(entry.path().string(), bytes));
        fs::remove(entry.path());
      }
    }
    return bytes;
  }

  // The same calls with every sheet held in memory until the end.
  std::vector<uint8_t> PrintInMemory(const Document& d) {
    q455::fakes::FakeRecorderPlatform fake;
    fake.loader.libraries[quenpix::kSystemPath] = quenpix::LinkedFunctions();
    const auto block = MakeSettings(d.fields);
    auto started = StartDoc(block.data(), "long", fake.platform);
    Print(*started.job, d);
    EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
    return fake.spooler.written;
  }

  fs::path root;
  q455::fakes::FakeLibraryLoader loader;
};

// The stream's sheets as byte ranges: band count, then per band its
// 12-byte header, whose last field is the length of its records.
std::vector<std::vector<uint8_t>> SheetsOf(const std::vector<uint8_t>& stream) {
  std::vector<std::vector<uint8_t>> sheets;
  size_t at = 114;
  while (at + 2 <= stream.size()) {
    const size_t start = at;
    const uint16_t bands = LoadU16(stream.data() + at);
    at += 2;
    for (uint16_t b = 0; b < bands && at + 12 <= stream.size(); ++b) at += 12 + LoadU32(stream.data() + at + 8);
    sheets.emplace_back(stream.begin() + static_cast<std::ptrdiff_t>(start),
                        stream.begin() + static_cast<std::ptrdiff_t>(std::min(at, stream.size())));
  }
  return sheets;
}

struct Arrangement {
  const char* name;
  Document document;
};

Document Make(int pages, void (*edit)(SettingsFields&)) {
  Document d;
  d.pages = pages;
  edit(d.fields);
  return d;
}

const Arrangement kArrangements[] = {
    {"forward", Make(14, [](SettingsFields&) {})},
    {"reverse", Make(14, [](SettingsFields& f) { f.reverseOrder = 1; })},
    {"fourUp", Make(15, [](SettingsFields& f) { f.pagesPerSheet = 4; })},
    {"poster3x3At600", Make(3,
                            [](SettingsFields& f) {
                              f.tileCount = 9;
                              f.resolution = 600;
                              f.pageWidth = 5100;
                              f.pageHeight = 6600;
                              f.clipExtentY = 6600;
                            })},
};

TEST_F(LongDocumentTest, SpooledBytesAreTheStreamBuiltInMemory) {
  for (const Arrangement& a : kArrangements) {
    SCOPED_TRACE(a.name);
    const std::vector<uint8_t> onHost = PrintOnHost(a.document);
    const std::vector<uint8_t> inMemory = PrintInMemory(a.document);
    ASSERT_GT(inMemory.size(), 114u);
    EXPECT_TRUE(onHost == inMemory) << onHost.size() << " bytes spooled, " << inMemory.size() << " built";
    EXPECT_TRUE(dump::CheckSpool(onHost).ok);
  }
}

TEST_F(LongDocumentTest, ReverseOrderSendsTheSameSheetsBackwards) {
  const std::vector<uint8_t> forward = PrintOnHost(kArrangements[0].document);
  const std::vector<uint8_t> reverse = PrintOnHost(kArrangements[1].document);
  auto sheets = SheetsOf(forward);
  ASSERT_EQ(sheets.size(), 14u);
  std::reverse(sheets.begin(), sheets.end());
  EXPECT_TRUE(SheetsOf(reverse) == sheets);
}

TEST_F(LongDocumentTest, MemoryStaysBoundedByTheOpenSheet) {
  // Forty pages of about 1 MiB each: a 40 MiB document.
  Document d;
  d.pages = 40;
  d.imageWidth = 700;
  d.imageHeight = 500;
  const int64_t page = int64_t{700} * 3 * 500;
  q455::RecorderPlatform platform{q455::posix::DefaultPrinterSpooler(), loader, q455::posix::DefaultSystemFolders(),
                                  q455::posix::DefaultFileAccess()};
  const auto block = MakeSettings(d.fields);
  const int64_t before = g_live.load();
  g_peak.store(before);
  auto started = StartDoc(block.data(), "long", platform);
  Print(*started.job, d);
  const int64_t recording = g_peak.load() - before;
  ASSERT_TRUE(EndDoc(std::move(started.job), nullptr));
  const int64_t whole = g_peak.load() - before;

  // While pages are drawn: the open page, the image being drawn and its
  // work copy, and a fixed amount. At the end the copy buffer (4 MiB) too.
  EXPECT_LT(recording, 4 * page + (1 << 20)) << "peak " << recording << " bytes";
  EXPECT_LT(whole, 4 * page + (5 << 20)) << "peak " << whole << " bytes";
  // What stays is what the adapters keep for the process (a few names).
  EXPECT_LT(g_live.load() - before, 4096) << "everything the job held is freed";
  uintmax_t spooled = 0;
  for (const auto& entry : fs::directory_iterator(root / "printers" / "Q455")) {
    if (entry.path().extension() == ".prn") spooled += entry.file_size();
  }
  EXPECT_GT(spooled, static_cast<uintmax_t>(40 * page));
}

}  // namespace
}  // namespace pelo
