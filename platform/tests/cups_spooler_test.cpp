// The CUPS spooler against a private scheduler (the CTest fixture
// cups_scheduler, named by CUPS_SERVER): the bytes a queue's device receives,
// the job's title, and the faults that must end unprinted and in time.
// Each test prints to queues of its own: a device file holds only the last
// job printed to its queue.
#include <cups/cups.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/posix/cups_spooler_posix.h"
#include "platform/posix/defaults_posix.h"
#include "tools/tests/program_run.h"

namespace q455::posix {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using ProgramRun = q455::testing::ProgramRun;
using q455::testing::ReadText;
using q455::testing::RunProgram;

// Sets an environment variable for one scope and puts the old value back.
class ScopedEnv {
 public:
  ScopedEnv(const char* name, const char* value) : name_(name) {
    if (const char* old = std::getenv(name)) old_ = old;
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~ScopedEnv() {
    if (old_) {
      ::setenv(name_, old_->c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  const char* name_;
  std::optional<std::string> old_;
};

fs::path MakeTempDir(const std::string& stem) {
  std::string pattern = (fs::temp_directory_path() / (stem + "-XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return {};
  return pattern;
}

// Asks the scheduler named by CUPS_SERVER, on a connection of the test's own.
class SchedulerClient {
 public:
  SchedulerClient() {
    const char* server = std::getenv("CUPS_SERVER");
    if (server)
      http_ = httpConnect2(server, ippPort(), nullptr, AF_UNSPEC, HTTP_ENCRYPTION_IF_REQUESTED, 1, 5000, nullptr);
  }
  ~SchedulerClient() {
    if (http_) httpClose(http_);
  }
  SchedulerClient(const SchedulerClient&) = delete;
  SchedulerClient& operator=(const SchedulerClient&) = delete;

  struct Job {
    ipp_jstate_t state = static_cast<ipp_jstate_t>(0);
    std::string name;
  };

  std::optional<Job> GetJob(int jobId) {
    if (!http_) return std::nullopt;
    ipp_t* request = ippNewRequest(IPP_OP_GET_JOB_ATTRIBUTES);
    const std::string uri = "ipp://localhost/jobs/" + std::to_string(jobId);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "job-uri", nullptr, uri.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
    static const char* const wanted[] = {"job-state", "job-name"};
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    ipp_t* answer = cupsDoRequest(http_, request, "/");
    std::optional<Job> job;
    if (answer && ippGetStatusCode(answer) < IPP_STATUS_REDIRECTION_OTHER_SITE) {
      job.emplace();
      if (ipp_attribute_t* a = ippFindAttribute(answer, "job-state", IPP_TAG_ENUM)) {
        job->state = static_cast<ipp_jstate_t>(ippGetInteger(a, 0));
      }
      if (ipp_attribute_t* a = ippFindAttribute(answer, "job-name", IPP_TAG_NAME))
        job->name = ippGetString(a, 0, nullptr);
    }
    ippDelete(answer);
    return job;
  }

  // The newest job of a queue, 0 when it has none.
  int NewestJob(const std::string& queue) {
    if (!http_) return 0;
    cups_job_t* jobs = nullptr;
    const int count = cupsGetJobs2(http_, &jobs, queue.c_str(), 0, CUPS_WHICHJOBS_ALL);
    int newest = 0;
    for (int i = 0; i < count; ++i) newest = std::max(newest, jobs[i].id);
    cupsFreeJobs(count, jobs);
    return newest;
  }

  // Waits until the job reached a state at least `state` (within 30 s).
  std::optional<Job> WaitForJob(int jobId, ipp_jstate_t state) {
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    std::optional<Job> job;
    while (Clock::now() < deadline) {
      job = GetJob(jobId);
      if (job && job->state >= state) return job;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return job;
  }

 private:
  http_t* http_ = nullptr;
};

class CupsSpooler : public ::testing::Test {
 public:
  using ProgramRun = q455::testing::ProgramRun;
  ProgramRun Script(const std::string& args) {
    return RunProgram(Q455_CUPS_SCHEDULER_SCRIPT, args, root.empty() ? fs::temp_directory_path() : root);
  }

 protected:
  void SetUp() override {
    const char* server = std::getenv("CUPS_SERVER");
    ASSERT_TRUE(server != nullptr && server[0] == '/')
        << "CUPS_SERVER must name the socket of the private scheduler (run through CTest: fixture cups_scheduler)";
    schedulerDir = fs::path(server).parent_path();
    // The settings block holds 39 characters of a printer name.
    queue = ("q455-" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name())).substr(0, 39);
    AddQueue(queue);
    root = MakeTempDir("q455-cups");
    ASSERT_FALSE(root.empty());
    fs::create_directories(root / "printers" / queue);
    fs::create_directories(root / "windows" / "system32");
    fs::create_directories(root / "tmp");
  }
  void TearDown() override {
    if (!root.empty()) fs::remove_all(root);
  }

  // A raw queue of this test's own, with no device file yet.
  void AddQueue(const std::string& name) {
    const ProgramRun run = Script("queue " + schedulerDir.string() + " " + name);
    ASSERT_EQ(run.status, 0) << run.err;
    fs::remove(DeviceFile(name));
  }

  fs::path DeviceFile(const std::string& name) const { return schedulerDir / "devices" / (name + ".prn"); }

  // scripts/cups-scheduler.sh wait: the job completed and its bytes are on
  // the device.
  void WaitPrinted(const std::string& name, uint32_t jobId) {
    const ProgramRun run = Script("wait " + schedulerDir.string() + " " + name + " " + std::to_string(jobId) + " 30");
    ASSERT_EQ(run.status, 0) << run.err;
  }

  fs::path schedulerDir;
  fs::path root;
  std::string queue;
};

// The calls a document makes, with writes on both sides of the 64 KiB buffer
// and empty ones; returns the job id, 0 when any call failed.
uint32_t PrintDocument(PrinterSpooler& spooler, const std::string& printer) {
  auto connection = spooler.OpenPrinterA(printer);
  if (!connection) return 0;
  const uint32_t jobId = connection->StartDocPrinterA("doc", "RAW");
  if (jobId == 0) return 0;
  std::vector<uint8_t> bytes(300000);
  for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 7 + (i >> 9));
  const size_t sizes[] = {0, 1, 3, 65535, 1, 0, 65536, 200000, 17, 65536 - 17, 0, 4096, 131072, 2};
  size_t at = 0;
  bool ok = true;
  for (int page = 0; page < 3; ++page) {
    ok = connection->StartPagePrinter() && ok;
    for (const size_t size : sizes) {
      const size_t from = at % (bytes.size() - size);
      ok = connection->WritePrinter(size ? bytes.data() + from : nullptr, static_cast<uint32_t>(size)) && ok;
      at += size + 11;
    }
    ok = connection->EndPagePrinter() && ok;
  }
  ok = connection->EndDocPrinter() && ok;
  ok = connection->ClosePrinter() && ok;
  return ok ? jobId : 0;
}

TEST_F(CupsSpooler, DeviceGetsTheFolderSpoolersBytes) {
  {
    ScopedEnv rootSetting("Q455_ROOT", root.c_str());
    ScopedEnv folder("Q455_SPOOLER", nullptr);
    ASSERT_EQ(PrintDocument(DefaultPrinterSpooler(), queue), 1u);
  }
  ScopedEnv cups("Q455_SPOOLER", "cups");
  const uint32_t jobId = PrintDocument(DefaultPrinterSpooler(), queue);
  ASSERT_NE(jobId, 0u);
  WaitPrinted(queue, jobId);
  const std::string expected = ReadText(root / "printers" / queue / "job-1.prn");
  EXPECT_EQ(expected.size(), 3 * (1 + 3 + 65535 + 1 + 65536 + 200000 + 17 + 65536 - 17 + 4096 + 131072 + 2));
  EXPECT_TRUE(ReadText(DeviceFile(queue)) == expected) << "the device file differs from the folder spooler's job";
}

// The real library and the real tool: the driver's calls through Pelo32 into
// a CUPS queue and into a printer folder give the same spool file.
TEST_F(CupsSpooler, PrintSampleMatchesTheFolderSpooler) {
  fs::copy_file(Q455_QUENPIX_LIBRARY, root / "windows" / "system32" / "libQuenpix.so");
  ScopedEnv rootSetting("Q455_ROOT", root.c_str());
  ScopedEnv tmp("TMPDIR", (root / "tmp").c_str());
  const std::string args = "--printer " + queue + " --pages 2 --per-sheet 2 --resolution 300";
  SchedulerClient scheduler;
  const int before = scheduler.NewestJob(queue);  // jobs of earlier runs stay listed
  {
    ScopedEnv folder("Q455_SPOOLER", nullptr);
    const ProgramRun run = RunProgram(PELO_PRINT_SAMPLE_EXE, args, root);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  {
    ScopedEnv cups("Q455_SPOOLER", "cups");
    const ProgramRun run = RunProgram(PELO_PRINT_SAMPLE_EXE, args, root);
    ASSERT_EQ(run.status, 0) << run.err;
  }
  const int jobId = scheduler.NewestJob(queue);
  ASSERT_GT(jobId, before);
  WaitPrinted(queue, static_cast<uint32_t>(jobId));
  const std::string expected = ReadText(root / "printers" / queue / "job-1.prn");
  ASSERT_GT(expected.size(), 100000u);
  EXPECT_TRUE(ReadText(DeviceFile(queue)) == expected) << "the device file differs from the folder spooler's job";
  const auto job = scheduler.GetJob(jobId);
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->name, "Q455 sample document");
}

TEST_F(CupsSpooler, JobTitleIsTheDocumentNameWithControlCharactersReplaced) {
  const std::pair<std::string, std::string> titles[] = {
      {"plain name", "plain name"},
      {"tab\there\r\nand\x01\x1f\x7f", "tab?here??and???"},
      {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9 \xE2\x82\xAC"},     // UTF-8 stays
      {"caf\xE9 \x80\xC3", "caf? ??"},                              // Windows-1252 bytes are no UTF-8
      {std::string(300, 'x'), std::string(255, 'x')},               // IPP's name limit
      {std::string(254, 'x') + "\xC3\xA9", std::string(254, 'x')},  // cut at a character boundary
      {"", ""},
  };
  for (const auto& [name, title] : titles) EXPECT_EQ(CupsJobTitle(name), title) << name;

  auto spooler = MakeCupsPrinterSpooler({});
  auto connection = spooler->OpenPrinterA(queue);
  ASSERT_TRUE(connection);
  const uint32_t jobId = connection->StartDocPrinterA(
      "Report\t2024\n\x01"
      "caf\xE9.txt",
      "RAW");
  ASSERT_NE(jobId, 0u);
  ASSERT_TRUE(connection->WritePrinter(reinterpret_cast<const uint8_t*>("data"), 4));
  ASSERT_TRUE(connection->EndDocPrinter());
  WaitPrinted(queue, jobId);
  const auto job = SchedulerClient().GetJob(static_cast<int>(jobId));
  ASSERT_TRUE(job.has_value());
  EXPECT_EQ(job->name, "Report?2024??caf?.txt");
  EXPECT_EQ(ReadText(DeviceFile(queue)), "data");
}

// A socket nobody listens on, and no file at all: no printer, at once.
TEST_F(CupsSpooler, NoSchedulerMeansNoPrinter) {
  const fs::path dead = root / "dead.sock";
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(fd, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(dead.string().size(), sizeof(address.sun_path));
  std::strcpy(address.sun_path, dead.c_str());
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ::close(fd);  // bound, never listened on

  auto spooler = MakeCupsPrinterSpooler({});
  for (const fs::path& server : {dead, root / "missing.sock"}) {
    ScopedEnv setting("CUPS_SERVER", server.c_str());
    const auto start = Clock::now();
    EXPECT_FALSE(spooler->OpenPrinterA(queue)) << server;
    EXPECT_LT(Clock::now() - start, std::chrono::seconds(5)) << server;
  }
  EXPECT_TRUE(spooler->OpenPrinterA(queue)) << "the scheduler itself answers";
}

TEST_F(CupsSpooler, UnknownQueueMeansNoPrinter) {
  auto spooler = MakeCupsPrinterSpooler({});
  EXPECT_FALSE(spooler->OpenPrinterA("q455-no-such-queue"));
  EXPECT_FALSE(spooler->OpenPrinterA(queue + "x"));
  EXPECT_TRUE(spooler->OpenPrinterA(queue));
}

// Names that are not plain queue names are refused before any connection:
// a scheduler stand-in that listens but never accepts sees none arrive.
TEST_F(CupsSpooler, NamesThatAreNotPlainQueueNamesNeverReachTheScheduler) {
  // clang-format off
  const std::string names[] = {
      "", ".", "..", "../" + queue, queue + "/..", "a/b", "/" + queue, "a\\b", "..\\" + queue,
      queue + "/../" + queue, "a..b", "a b", " " + queue, queue + " ", "a\tb", "a\nb", std::string("a\0b", 3),
      "a\x7f", "a\x01", "'" + queue + "'", "\"" + queue + "\"", "a'b", "a\"b", "a#b", "a?b", "a%2Fb", "a%2e%2e",
      "caf\xC3\xA9", "caf\xE9", std::string(128, 'a'),
  };
  // clang-format on
  for (const std::string& name : names) EXPECT_FALSE(IsPlainCupsQueueName(name)) << name;
  EXPECT_TRUE(IsPlainCupsQueueName(queue));
  EXPECT_TRUE(IsPlainCupsQueueName("Q455_Office-2.1@host+x"));
  EXPECT_TRUE(IsPlainCupsQueueName(std::string(127, 'a')));

  const fs::path standIn = root / "stand-in.sock";
  const int listener = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0);
  ASSERT_GE(listener, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  std::strcpy(address.sun_path, standIn.c_str());
  ASSERT_EQ(::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
  ASSERT_EQ(::listen(listener, 64), 0);
  {
    ScopedEnv setting("CUPS_SERVER", standIn.c_str());
    ScopedEnv choice("Q455_SPOOLER", "cups");
    for (const std::string& name : names) EXPECT_FALSE(DefaultPrinterSpooler().OpenPrinterA(name)) << name;
  }
  EXPECT_LT(::accept(listener, nullptr, nullptr), 0) << "a refused name reached the scheduler";
  ::close(listener);

  // The same names against the real scheduler, which holds the queue.
  ScopedEnv choice("Q455_SPOOLER", "cups");
  for (const std::string& name : names) EXPECT_FALSE(DefaultPrinterSpooler().OpenPrinterA(name)) << name;
  EXPECT_TRUE(DefaultPrinterSpooler().OpenPrinterA(queue));
}

// Aborted before and after its bytes began to flow, or closed without an
// end: each job is cancelled and the device never receives a byte.
TEST_F(CupsSpooler, UnfinishedDocumentsAreCancelledUnprinted) {
  auto spooler = MakeCupsPrinterSpooler({});
  std::vector<uint8_t> bytes(200000, 0x5A);
  std::vector<uint32_t> jobs;
  for (int way = 0; way < 4; ++way) {
    auto connection = spooler->OpenPrinterA(queue);
    ASSERT_TRUE(connection);
    const uint32_t jobId = connection->StartDocPrinterA("unfinished " + std::to_string(way), "RAW");
    ASSERT_NE(jobId, 0u);
    jobs.push_back(jobId);
    ASSERT_TRUE(connection->StartPagePrinter());
    if (way % 2 == 1) {
      ASSERT_TRUE(connection->WritePrinter(bytes.data(), static_cast<uint32_t>(bytes.size())));
    }
    ASSERT_TRUE(connection->WritePrinter(bytes.data(), 100));
    if (way < 2) {
      EXPECT_TRUE(connection->AbortPrinter()) << way;
      EXPECT_FALSE(connection->WritePrinter(bytes.data(), 1)) << "nothing after the abort";
      EXPECT_FALSE(connection->EndDocPrinter());
      EXPECT_TRUE(connection->ClosePrinter());
    } else if (way == 2) {
      EXPECT_TRUE(connection->ClosePrinter());
    }
    // way 3: destroyed with the document open.
  }
  SchedulerClient scheduler;
  for (const uint32_t jobId : jobs) {
    const auto job = scheduler.WaitForJob(static_cast<int>(jobId), IPP_JSTATE_CANCELED);
    ASSERT_TRUE(job.has_value()) << jobId;
    EXPECT_EQ(job->state, IPP_JSTATE_CANCELED) << jobId;
    const ProgramRun run = Script("wait " + schedulerDir.string() + " " + queue + " " + std::to_string(jobId) + " 5");
    EXPECT_NE(run.status, 0) << "wait reports a cancelled job as a failure";
  }
  EXPECT_FALSE(fs::exists(DeviceFile(queue)));
}

TEST_F(CupsSpooler, QueueDeletedMidDocumentFailsTheDocument) {
  auto spooler = MakeCupsPrinterSpooler({std::chrono::milliseconds(5000), std::chrono::milliseconds(5000)});
  auto connection = spooler->OpenPrinterA(queue);
  ASSERT_TRUE(connection);
  const uint32_t jobId = connection->StartDocPrinterA("doomed", "RAW");
  ASSERT_NE(jobId, 0u);
  std::vector<uint8_t> bytes(1 << 20, 0xA5);
  ASSERT_TRUE(connection->WritePrinter(bytes.data(), static_cast<uint32_t>(bytes.size())));
  const std::string lpadmin = "CUPS_SERVER='" + std::string(std::getenv("CUPS_SERVER")) + "' lpadmin -x " + queue;
  ASSERT_EQ(std::system(lpadmin.c_str()), 0);

  const auto start = Clock::now();
  bool ok = true;
  for (int i = 0; i < 4 && ok; ++i) ok = connection->WritePrinter(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ok = connection->EndDocPrinter() && ok;
  EXPECT_FALSE(ok) << "the scheduler took a document for a queue that is gone";
  EXPECT_LT(Clock::now() - start, std::chrono::seconds(20));
  EXPECT_FALSE(fs::exists(DeviceFile(queue)));
  EXPECT_FALSE(spooler->OpenPrinterA(queue));
}

// A scheduler that stops answering mid-document (its process stopped): the
// document fails within the time limit instead of waiting for ever.
TEST_F(CupsSpooler, SchedulerThatStopsAnsweringFailsInTime) {
  const fs::path dir = root / "stalled";
  ProgramRun run = Script("start " + dir.string());
  ASSERT_EQ(run.status, 0) << run.err;
  struct Stop {
    CupsSpooler* test;
    fs::path dir;
    pid_t pid = 0;
    ~Stop() {
      if (pid > 0) ::kill(pid, SIGCONT);
      test->Script("stop " + dir.string());
    }
  } stop{this, dir};
  run = Script("queue " + dir.string() + " stalled");
  ASSERT_EQ(run.status, 0) << run.err;
  stop.pid = static_cast<pid_t>(std::stol(ReadText(dir / "cupsd.pid")));
  ASSERT_GT(stop.pid, 0);

  ScopedEnv setting("CUPS_SERVER", (dir / "cups.sock").c_str());
  const auto limit = std::chrono::milliseconds(1000);
  auto spooler = MakeCupsPrinterSpooler({limit, limit});
  auto connection = spooler->OpenPrinterA("stalled");
  ASSERT_TRUE(connection);
  ASSERT_NE(connection->StartDocPrinterA("stalled", "RAW"), 0u);
  ASSERT_EQ(::kill(stop.pid, SIGSTOP), 0);

  const auto start = Clock::now();
  std::vector<uint8_t> bytes(1 << 20, 0x33);
  bool ok = true;
  for (int i = 0; i < 16 && ok; ++i) ok = connection->WritePrinter(bytes.data(), static_cast<uint32_t>(bytes.size()));
  ok = connection->EndDocPrinter() && ok;
  EXPECT_FALSE(ok);
  connection->ClosePrinter();
  // libcups waits twice on a silent socket (poll, then the socket's own
  // time limit) and a second for a reply to 100-continue: a write that
  // fails, then the cancel, take a few limits (about 4 s here). The bound
  // is generous for a loaded machine; without the limits it waits for ever.
  EXPECT_LT(Clock::now() - start, 30 * limit) << "each wait is bounded by the answer limit";
}

TEST_F(CupsSpooler, UnknownSpoolerSettingOpensNoPrinter) {
  ScopedEnv rootSetting("Q455_ROOT", root.c_str());
  const std::pair<const char*, bool> settings[] = {
      {nullptr, true}, {"", true},       {"folder", true},  {"cups", true},      {"CUPS", false},
      {"lpr", false},  {"cups ", false}, {"Folder", false}, {"winspool", false},
  };
  for (const auto& [setting, opens] : settings) {
    ScopedEnv choice("Q455_SPOOLER", setting);
    EXPECT_EQ(DefaultPrinterSpooler().OpenPrinterA(queue) != nullptr, opens) << (setting ? setting : "(unset)");
  }
}

}  // namespace
}  // namespace q455::posix
