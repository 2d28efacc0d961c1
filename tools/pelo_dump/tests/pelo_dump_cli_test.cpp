// Runs the built pelo-dump program: exit statuses and where its text goes.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "spool/tests/stream_builder.h"
#include "tools/tests/program_run.h"

namespace pelo::dump {
namespace {

namespace fs = std::filesystem;

using q455::testing::ProgramRun;
using q455::testing::ReadText;

// Each test case gets its own folder, since CTest may run cases in parallel.
fs::path WorkDir() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  fs::path dir = fs::path(PELO_DUMP_TEST_WORK_DIR) / "cli_test" / info->name();
  fs::create_directories(dir);
  return dir;
}

fs::path WriteFile(const std::string& name, const std::vector<uint8_t>& bytes) {
  const fs::path p = WorkDir() / name;
  std::ofstream(p, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return p;
}

ProgramRun RunDump(const std::string& args) { return q455::testing::RunProgram(PELO_DUMP_EXE, args, WorkDir()); }

std::string Quoted(const fs::path& p) { return "\"" + p.string() + "\""; }

TEST(PeloDumpCli, WellFormedFileExitsZero) {
  // One sheet: a 283-byte block transfer without source, then the filler
  // sheet; records are 128 + 6 + 283 = 417 and 417 + 14 + 32 = 463.
  test_streams::StreamBuilder s;
  s.Raw(test_streams::SampleHeader(2));
  s.U16(1).Band(0, 64, 2400, 64, 289).U16(76).U32(283).Fill(283);
  s.U16(1).Band(0, 64, 2400, 64, 32).U16(84).U32(26).Fill(26);
  const fs::path file = WriteFile("job.prn", s.bytes());
  for (const char* mode : {"", "--summary "}) {
    SCOPED_TRACE(mode);
    const ProgramRun r = RunDump(mode + Quoted(file));
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(r.err, "");
    EXPECT_NE(r.out.find("end of stream @463: 2 sheets, 2 bands, 2 records\n"), std::string::npos)
        << r.out;
  }
}

TEST(PeloDumpCli, MalformedFileExitsOneWithOneMessage) {
  std::vector<uint8_t> bytes = test_streams::SampleStream();
  bytes.resize(test_streams::sample::kRecord1 + 12);
  const fs::path file = WriteFile("cut.prn", bytes);
  const ProgramRun r = RunDump(Quoted(file));
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "pelo-dump: " + file.string() +
                       ": offset 128: record of type 76 claims 20 payload bytes, but only 6 "
                       "remain in the file; the band's byteLength 32 runs to offset 160\n");
  EXPECT_NE(r.out.find("band 1 of 2 @116:"), std::string::npos) << r.out;
}

TEST(PeloDumpCli, UsageAndFileErrors) {
  const fs::path missing = WorkDir() / "no such file.prn";
  struct Case {
    const char* name;
    std::string args;
    int status;
    std::string errStart;
  };
  const std::vector<Case> cases = {
      {"no file", "", 2, "pelo-dump: no FILE given\nusage: pelo-dump"},
      {"unknown option", "--verbose x", 2, "pelo-dump: unknown option --verbose\nusage:"},
      {"two files", "a b", 2, "pelo-dump: only one FILE may be given\nusage:"},
      {"missing file", Quoted(missing), 1,
       "pelo-dump: " + missing.string() + ": cannot read the file\n"},
      {"directory", Quoted(WorkDir()), 1, "pelo-dump: " + WorkDir().string() + ": cannot read"},
      {"help", "--help", 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramRun r = RunDump(c.args);
    EXPECT_EQ(r.status, c.status);
    EXPECT_EQ(r.err.substr(0, c.errStart.size()), c.errStart) << r.err;
  }
  EXPECT_NE(RunDump("--help").out.find("Exit status:"), std::string::npos);
}

}  // namespace
}  // namespace pelo::dump
