// Run: build/host/bench/document_bench [--benchmark_filter=BM_Document]
//
// Whole documents of full-page photographs printed through the Pelo32
// exports into the host spooler, as the driver prints them, beside the
// floors the machine sets in the same run: a copy of the same pages into
// freshly mapped memory, and a plain sequential write of as many bytes as
// the spool document holds.
//
// Documents: 100 A4 pages at 300 dpi (2480 x 3508) and 20 at 600 dpi
// (4960 x 7014), one page per sheet and 4-up; every page is one 24-bit DIB
// of the page's size drawn with DIBitsToDevice32 at (0,0), clipped to the
// page. Each document is printed in a forked child, so that its peak
// resident memory (ru_maxrss from wait4) is its own; the child makes the
// page DIB before the clock starts, and start_rss_MiB is its peak just
// before StartDoc32 (the DIB and what the child inherited). The CPU column
// is the parent's; child_cpu_s is the child's whole life, DIB included.
// BM_EndDoc times EndDoc32 alone for a document of about 1 GB (40 pages at
// 300 dpi, one per sheet) and, in the same iteration, a plain write of the
// same number of bytes; x_plain_write is the ratio of the two times.
//
// Writes are in 1 MiB chunks to a new file in the printer folder; neither
// the spooler nor the plain write calls fsync, so both measure writing into
// the page cache. Before every timed document or write the file system is
// synced, untimed, so that none starts behind the writeback of the one
// before it.
//
// The run makes its own root (printers/Q455, windows/system32 with a link to
// the built scaling library, a temporary folder for TMPDIR) in a new folder
// under $Q455_BENCH_DIR, else $TMPDIR, else /tmp, and removes it when the
// run ends. Written documents are removed after every iteration; the
// largest needs about 2.6 GB of free space at a time.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/statvfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <vector>

#include "recorder/bytes.h"
#include "recorder/job_settings.h"
#include "recorder/pelo32.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr const char* kPrinter = "Q455";
constexpr size_t kWriteChunk = 1 << 20;
constexpr double kMiB = 1024.0 * 1024.0;

struct PageSize {
  int dpi;
  int32_t width, height;
};
constexpr PageSize kPageSizes[] = {{300, 2480, 3508}, {600, 4960, 7014}};

// Args of every document case: page size index (0: 300 dpi, 1: 600 dpi),
// pages per sheet, page count.
struct DocCase {
  const PageSize& page;
  int pagesPerSheet;
  int pages;

  explicit DocCase(const benchmark::State& state)
      : page(kPageSizes[state.range(0)]),
        pagesPerSheet(static_cast<int>(state.range(1))),
        pages(static_cast<int>(state.range(2))) {}
  auto key() const { return std::make_tuple(page.dpi, pagesPerSheet, pages); }
};

std::string g_root;  // the run's Q455_ROOT

std::string PrinterFolder() { return g_root + "/printers/" + kPrinter; }

// Anonymous memory of its own mapping: fresh pages when made, and given back
// to the system when dropped, so nothing stays resident in the parent for a
// forked child to inherit.
class Mapping {
 public:
  explicit Mapping(size_t size) : size_(size) {
    void* p = ::mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) {
      std::perror("document_bench: mmap");
      std::abort();
    }
    data_ = static_cast<uint8_t*>(p);
  }
  ~Mapping() { ::munmap(data_, size_); }
  Mapping(const Mapping&) = delete;
  Mapping& operator=(const Mapping&) = delete;

  uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  uint8_t* data_ = nullptr;
  size_t size_ = 0;
};

size_t DibStride(const PageSize& p) { return (static_cast<size_t>(p.width) * 3 + 3) / 4 * 4; }
size_t DibBytes(const PageSize& p) { return DibStride(p) * static_cast<size_t>(p.height); }

// A page-sized 24-bit DIB, bottom row first, with smooth gradients and a
// soft diagonal wave, the way a photograph varies slowly from pixel to pixel.
struct PageDib {
  std::vector<uint8_t> info = std::vector<uint8_t>(40, 0);
  Mapping bits;

  explicit PageDib(const PageSize& p) : bits(DibBytes(p)) {
    pelo::StoreU32(info.data(), 40);
    pelo::StoreI32(info.data() + 4, p.width);
    pelo::StoreI32(info.data() + 8, p.height);
    pelo::StoreU16(info.data() + 12, 1);
    pelo::StoreU16(info.data() + 14, 24);
    const size_t stride = DibStride(p);
    for (int32_t y = 0; y < p.height; ++y) {
      uint8_t* row = bits.data() + stride * static_cast<size_t>(y);
      for (int32_t x = 0; x < p.width; ++x) {
        const int wave = (x + y) / 4 % 128;
        const int ramp = wave < 64 ? wave : 127 - wave;
        row[3 * x] = static_cast<uint8_t>(x * 200 / p.width + ramp / 2);
        row[3 * x + 1] = static_cast<uint8_t>(y * 200 / p.height + ramp / 4);
        row[3 * x + 2] = static_cast<uint8_t>(160 - (x + y) * 120 / (p.width + p.height) + ramp);
      }
    }
  }
};

pelo::JobSettings SettingsFor(const DocCase& c) {
  pelo::JobSettings s;
  namespace off = pelo::settings_offset;
  s.SetU16(off::kClipExtentY, static_cast<uint16_t>(c.page.height));
  s.setPageWidth(static_cast<uint16_t>(c.page.width));
  s.setPageHeight(static_cast<uint16_t>(c.page.height));
  std::memcpy(s.bytes.data() + off::kPrinterName, kPrinter, std::strlen(kPrinter));
  s.SetU16(off::kResolution, static_cast<uint16_t>(c.page.dpi));
  s.setOrientation(1);
  s.SetU16(off::kPaperSize, 9);  // A4
  s.SetU16(off::kPagesPerSheet, static_cast<uint16_t>(c.pagesPerSheet));
  s.SetU16(off::kTileCount, 1);
  // Margins in millimetres, as the driver sends them.
  s.SetU16(off::kMarginLeft, 5);
  s.SetU16(off::kMarginTop, 5);
  s.SetU16(off::kMarginRight, 5);
  s.SetU16(off::kMarginBottom, 10);
  return s;
}

double Seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

// What a child that printed one document tells its parent.
struct ChildReport {
  int ok = 0;
  char problem[96] = {};
  double documentSeconds = 0;  // StartDoc32 up to the return of EndDoc32
  double endDocSeconds = 0;
  long startRssKiB = 0;
};

// Prints the document through the exports; runs in the child.
ChildReport PrintDocument(const DocCase& c) {
  ChildReport r;
  const auto fail = [&r](const char* what) {
    std::snprintf(r.problem, sizeof r.problem, "%s", what);
    return r;
  };
  const PageDib dib(c.page);
  pelo::JobSettings settings = SettingsFor(c);
  const char* name = "document bench";
  // The recorder writes into the driver's clip and DRAWMODE blocks, so each
  // page gets them afresh.
  uint8_t pageClip[8], clip[8], drawMode[32] = {};
  const int16_t whole[] = {0, 0, static_cast<int16_t>(c.page.width), static_cast<int16_t>(c.page.height)};
  for (int i = 0; i < 4; ++i) pelo::StoreI16(pageClip + 2 * i, whole[i]);
  uint8_t driverBlock[68] = {};
  const auto addr = [](const void* p) { return reinterpret_cast<uintptr_t>(p); };

  rusage before{};
  ::getrusage(RUSAGE_SELF, &before);
  r.startRssKiB = before.ru_maxrss;

  const Clock::time_point start = Clock::now();
  if (StartDoc32(addr(settings.bytes.data()), addr(name), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 1) {
    return fail("StartDoc32 did not open the printer");
  }
  for (int page = 0; page < c.pages; ++page) {
    std::memcpy(clip, pageClip, sizeof clip);
    std::memset(drawMode, 0, sizeof drawMode);
    if (DIBitsToDevice32(0, 0, 0, 0, addr(clip), addr(drawMode), addr(dib.bits.data()), addr(dib.info.data()), 0, 0,
                         0, 0) != 1) {
      return fail("DIBitsToDevice32 refused a page");
    }
    if (OnePageDump32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 1) return fail("OnePageDump32 failed");
  }
  const Clock::time_point drawn = Clock::now();
  if (EndDoc32(addr(driverBlock), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0) != 1) return fail("EndDoc32 failed");
  const Clock::time_point ended = Clock::now();
  r.documentSeconds = Seconds(start, ended);
  r.endDocSeconds = Seconds(drawn, ended);
  r.ok = 1;
  return r;
}

// The finished spool documents in the printer folder, counted and measured,
// and then every file there removed.
struct Spooled {
  int documents = 0;
  uint64_t bytes = 0;
};
Spooled CollectAndClearPrinterFolder() {
  Spooled s;
  for (const auto& entry : fs::directory_iterator(PrinterFolder())) {
    if (entry.path().extension() == ".prn") {
      ++s.documents;
      s.bytes += entry.file_size();
    }
    fs::remove(entry.path());
  }
  return s;
}

struct DocumentRun {
  ChildReport report;
  long peakRssKiB = 0;
  double cpuSeconds = 0;  // the child's, user and system; the CPU column is the parent's
  Spooled spooled;
  std::string error;  // empty when the document was printed
};

// Waits until the root's file system has written back what is dirty.
void SettleDisk() {
  const int fd = ::open(g_root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

// One document printed in a fresh child process.
DocumentRun RunDocumentInChild(const DocCase& c) {
  DocumentRun run;
  SettleDisk();
  int fds[2];
  if (::pipe(fds) != 0) {
    run.error = "pipe failed";
    return run;
  }
  std::fflush(nullptr);
  const pid_t pid = ::fork();
  if (pid < 0) {
    ::close(fds[0]);
    ::close(fds[1]);
    run.error = "fork failed";
    return run;
  }
  if (pid == 0) {
    ::close(fds[0]);
    const ChildReport r = PrintDocument(c);
    const bool sent = ::write(fds[1], &r, sizeof r) == static_cast<ssize_t>(sizeof r);
    // No exit handlers: they belong to the parent (the root is removed at exit).
    ::_exit(sent ? 0 : 1);
  }
  ::close(fds[1]);
  ssize_t got = 0;
  auto* into = reinterpret_cast<char*>(&run.report);
  while (got < static_cast<ssize_t>(sizeof run.report)) {
    const ssize_t n = ::read(fds[0], into + got, sizeof run.report - static_cast<size_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += n;
  }
  ::close(fds[0]);
  int status = 0;
  rusage usage{};
  while (::wait4(pid, &status, 0, &usage) < 0 && errno == EINTR) {
  }
  run.peakRssKiB = usage.ru_maxrss;
  run.cpuSeconds = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
                   static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
  run.spooled = CollectAndClearPrinterFolder();
  if (got != static_cast<ssize_t>(sizeof run.report) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    run.error = "the printing child died";
  } else if (!run.report.ok) {
    run.error = run.report.problem;
  } else if (run.spooled.documents != 1) {
    run.error = "no finished spool document in the printer folder";
  }
  return run;
}

// Spool document sizes seen in this run, so the write baselines write
// exactly as many bytes as the documents they stand beside.
std::map<std::tuple<int, int, int>, uint64_t>& SpoolSizes() {
  static std::map<std::tuple<int, int, int>, uint64_t> sizes;
  return sizes;
}

// The spool size of a document: from an earlier case of this run, else
// learned by printing it once, untimed.
std::optional<uint64_t> SpoolSizeOf(const DocCase& c) {
  auto& sizes = SpoolSizes();
  if (const auto it = sizes.find(c.key()); it != sizes.end()) return it->second;
  const DocumentRun run = RunDocumentInChild(c);
  if (!run.error.empty()) return std::nullopt;
  sizes[c.key()] = run.spooled.bytes;
  return run.spooled.bytes;
}

// False (and the case skipped) when the root's file system has no room for
// `bytes` and a margin.
bool RoomFor(benchmark::State& state, uint64_t bytes) {
  struct statvfs v {};
  if (::statvfs(g_root.c_str(), &v) != 0) return true;
  const uint64_t free = static_cast<uint64_t>(v.f_bavail) * v.f_frsize;
  if (free >= bytes + bytes / 10) return true;
  state.SkipWithError("not enough free space for the document; set Q455_BENCH_DIR to a roomier folder");
  return false;
}

// A chunk of non-zero bytes for the plain writes.
const std::vector<uint8_t>& WriteChunk() {
  static const std::vector<uint8_t> chunk = [] {
    std::vector<uint8_t> v(kWriteChunk);
    for (size_t i = 0; i < v.size(); ++i) v[i] = static_cast<uint8_t>(i * 131 + 7);
    return v;
  }();
  return chunk;
}

// Seconds to write `bytes` to a new file in the printer folder and close
// it; the file is removed afterwards, untimed. Negative on failure.
double TimePlainWrite(uint64_t bytes) {
  const std::string path = PrinterFolder() + "/plain-write.bin";
  const std::vector<uint8_t>& chunk = WriteChunk();
  SettleDisk();
  const Clock::time_point start = Clock::now();
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) return -1;
  bool ok = true;
  for (uint64_t left = bytes; left > 0 && ok;) {
    const ssize_t n = ::write(fd, chunk.data(), static_cast<size_t>(std::min<uint64_t>(left, chunk.size())));
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) left -= static_cast<uint64_t>(n);
  }
  ok = ::close(fd) == 0 && ok;
  const double seconds = Seconds(start, Clock::now());
  ::unlink(path.c_str());
  return ok ? seconds : -1;
}

void BM_Document(benchmark::State& state) {
  const DocCase c(state);
  if (!RoomFor(state, DibBytes(c.page) * static_cast<uint64_t>(c.pages) / static_cast<uint64_t>(c.pagesPerSheet)))
    return;
  double endDocSeconds = 0, cpuSeconds = 0;
  long peakKiB = 0, startKiB = 0;
  uint64_t spoolBytes = 0;
  for (auto _ : state) {
    const DocumentRun run = RunDocumentInChild(c);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    state.SetIterationTime(run.report.documentSeconds);
    endDocSeconds += run.report.endDocSeconds;
    cpuSeconds += run.cpuSeconds;
    peakKiB = std::max(peakKiB, run.peakRssKiB);
    startKiB = std::max(startKiB, run.report.startRssKiB);
    spoolBytes = run.spooled.bytes;
  }
  if (state.iterations() == 0 || spoolBytes == 0) return;
  SpoolSizes()[c.key()] = spoolBytes;
  const auto n = static_cast<double>(state.iterations());
  state.counters["pages_per_s"] = benchmark::Counter(n * c.pages, benchmark::Counter::kIsRate);
  state.counters["enddoc_s"] = endDocSeconds / n;
  state.counters["child_cpu_s"] = cpuSeconds / n;
  state.counters["peak_rss_MiB"] = static_cast<double>(peakKiB) / 1024.0;
  state.counters["start_rss_MiB"] = static_cast<double>(startKiB) / 1024.0;
  state.counters["spool_MiB"] = static_cast<double>(spoolBytes) / kMiB;
}

// The memory floor: each page's bytes copied into memory mapped fresh for
// it, as many times as the document has pages.
void BM_FreshCopy(benchmark::State& state) {
  const DocCase c(state);
  const PageDib dib(c.page);
  for (auto _ : state) {
    const Clock::time_point start = Clock::now();
    for (int page = 0; page < c.pages; ++page) {
      const Mapping copy(dib.bits.size());
      std::memcpy(copy.data(), dib.bits.data(), dib.bits.size());
      benchmark::DoNotOptimize(copy.data());
      benchmark::ClobberMemory();
    }
    state.SetIterationTime(Seconds(start, Clock::now()));
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["pages_per_s"] = benchmark::Counter(n * c.pages, benchmark::Counter::kIsRate);
}

// The file floor: a plain sequential write of the document's spool size.
void BM_FileWrite(benchmark::State& state) {
  const DocCase c(state);
  const std::optional<uint64_t> bytes = SpoolSizeOf(c);
  if (!bytes) {
    state.SkipWithError("the document could not be printed to learn its size");
    return;
  }
  if (!RoomFor(state, *bytes)) return;
  for (auto _ : state) {
    const double seconds = TimePlainWrite(*bytes);
    if (seconds < 0) {
      state.SkipWithError("the plain write failed");
      break;
    }
    state.SetIterationTime(seconds);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["pages_per_s"] = benchmark::Counter(n * c.pages, benchmark::Counter::kIsRate);
  state.counters["bytes_per_s"] =
      benchmark::Counter(n * static_cast<double>(*bytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
  state.counters["spool_MiB"] = static_cast<double>(*bytes) / kMiB;
}

// EndDoc32 alone, with a plain write of the same bytes timed right after it
// in the same iteration.
void BM_EndDoc(benchmark::State& state) {
  const DocCase c(state);
  if (!RoomFor(state, DibBytes(c.page) * static_cast<uint64_t>(c.pages))) return;
  double endDocSeconds = 0, writeSeconds = 0;
  uint64_t bytes = 0;
  // This machine's memory is slow the first time a page is touched, and
  // whichever write comes first pays for it. A throwaway write of the size
  // the document will take (spill file and spool file) leaves reusable page
  // cache for both sides.
  if (TimePlainWrite(2 * DibBytes(c.page) * static_cast<uint64_t>(c.pages)) < 0) {
    state.SkipWithError("the warm-up write failed");
    return;
  }
  for (auto _ : state) {
    const DocumentRun run = RunDocumentInChild(c);
    if (!run.error.empty()) {
      state.SkipWithError(run.error.c_str());
      break;
    }
    bytes = run.spooled.bytes;
    state.SetIterationTime(run.report.endDocSeconds);
    const double plain = TimePlainWrite(bytes);
    if (plain < 0) {
      state.SkipWithError("the plain write failed");
      break;
    }
    endDocSeconds += run.report.endDocSeconds;
    writeSeconds += plain;
  }
  if (state.iterations() == 0 || writeSeconds <= 0) return;
  const auto n = static_cast<double>(state.iterations());
  state.counters["bytes_per_s"] =
      benchmark::Counter(n * static_cast<double>(bytes), benchmark::Counter::kIsRate, benchmark::Counter::kIs1024);
  state.counters["plain_write_s"] = writeSeconds / n;
  state.counters["x_plain_write"] = endDocSeconds / writeSeconds;
  state.counters["spool_MiB"] = static_cast<double>(bytes) / kMiB;
}

void Documents(benchmark::internal::Benchmark* b) {
  b->ArgNames({"dpi600", "perSheet", "pages"});
  for (int perSheet : {1, 4}) b->Args({0, perSheet, 100});
  for (int perSheet : {1, 4}) b->Args({1, perSheet, 20});
  b->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
}

BENCHMARK(BM_Document)->Apply(Documents);
BENCHMARK(BM_FreshCopy)->Apply(Documents);
// Cheap next to a document, and the page cache makes single writes vary.
BENCHMARK(BM_FileWrite)->Apply(Documents)->Iterations(3);
BENCHMARK(BM_EndDoc)
    ->ArgNames({"dpi600", "perSheet", "pages"})
    ->Args({0, 1, 40})
    ->Iterations(3)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

// The run's root: the printer folder, the system folder with the scaling
// library, and the temporary folder. Empty on failure.
std::string MakeRoot() {
  const char* base = std::getenv("Q455_BENCH_DIR");
  if (base == nullptr || base[0] == '\0') base = std::getenv("TMPDIR");
  if (base == nullptr || base[0] == '\0') base = "/tmp";
  std::string pattern = std::string(base) + "/document_bench.XXXXXX";
  if (::mkdtemp(pattern.data()) == nullptr) {
    std::fprintf(stderr, "document_bench: cannot make a folder in %s: %s\n", base, std::strerror(errno));
    return {};
  }
  const fs::path root = pattern;
  std::error_code ec;
  fs::create_directories(root / "printers" / kPrinter, ec);
  if (!ec) fs::create_directories(root / "windows" / "system32", ec);
  if (!ec) fs::create_directories(root / "tmp", ec);
  if (!ec) fs::create_symlink(QUENPIX_LIBRARY, root / "windows" / "system32" / "libQuenpix.so", ec);
  if (ec) {
    std::fprintf(stderr, "document_bench: cannot prepare %s: %s\n", root.c_str(), ec.message().c_str());
    fs::remove_all(root, ec);
    return {};
  }
  return root.string();
}

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  g_root = MakeRoot();
  if (g_root.empty()) return 1;
  ::setenv("Q455_ROOT", g_root.c_str(), 1);
  ::setenv("TMPDIR", (g_root + "/tmp").c_str(), 1);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  std::error_code ec;
  fs::remove_all(g_root, ec);
  return 0;
}
