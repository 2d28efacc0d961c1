// The posix adapters against real folders and a real module.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "platform/posix/defaults_posix.h"
#include "platform/posix/host_root_posix.h"

namespace q455::posix {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps bytes as written, so spooled data can be compared exactly. A file that can't
// be opened reads as an empty string, which is why the tests prove absence with fs::exists
// instead.
std::string ReadText(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Gives each test a fresh folder tree and points Q455_ROOT at it, so Windows paths handed to the
// adapters land there. The variable belongs to the whole process, so these tests can't run side by
// side on threads of one process.
class PosixAdapters : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "q455-posix-XXXXXX").string();
    // mkdtemp writes the unique name over the X characters in place, so the string must be mutable
    // and root may be taken only after the call.
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    fs::create_directories(root / "printers" / "P1");
    fs::create_directories(root / "windows" / "system32");
    ::setenv("Q455_ROOT", root.c_str(), 1);
  }
  void TearDown() override {
    ::unsetenv("Q455_ROOT");
    fs::remove_all(root);
  }
  fs::path root;
};

// A drive prefix is dropped and the rest goes below the root, whatever the letter: D:\x becomes
// root/x. One leading backslash also counts as rooted, but a leading forward slash marks a path
// that is already a host path and stays as it is. Relative and double-backslash paths only get
// their slashes turned.
TEST_F(PosixAdapters, WindowsPathsMapBelowTheRoot) {
  const std::string r = root.string();
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\windows\\temp\\file.dat", r + "/windows/temp/file.dat"},
      {"c:/windows/system32", r + "/windows/system32"},
      {"D:\\x", r + "/x"},
      {"C:", r + "/"},
      {"\\Quenpix.dll", r + "/Quenpix.dll"},
      {"relative\\a\\b", "relative/a/b"},
      {"/already/host", "/already/host"},
      {"\\\\server\\share", "//server/share"},
  };
  for (const auto& [windows, host] : cases) EXPECT_EQ(HostPathFromWindows(windows), host) << windows;
}

TEST_F(PosixAdapters, RootFallsBackToTheBuildRootWhenUnset) {
  ::unsetenv("Q455_ROOT");
  // SetUp has set the variable, so it must be removed first. HostRoot has to follow the
  // environment at each call; a value kept from an earlier test would name a deleted folder.
  EXPECT_EQ(HostRoot(), Q455_DEFAULT_ROOT);
  ::setenv("Q455_ROOT", "", 1);
  // A variable that is set but empty counts as unset.
  EXPECT_EQ(HostRoot(), Q455_DEFAULT_ROOT);
}

// Mixes many tiny writes with writes of 300000 bytes, so a large write that overtook small ones
// still waiting in memory would show up as a wrong order in the file.
TEST_F(PosixAdapters, SpoolerKeepsBytesPagesAndOrderAcrossItsBuffer) {
  auto printer = DefaultPrinterSpooler().OpenPrinterA("P1");
  ASSERT_TRUE(printer);
  const uint8_t early = 1;
  EXPECT_FALSE(printer->WritePrinter(&early, 1)) << "no document started";
  EXPECT_FALSE(printer->EndPagePrinter());
  // The returned job id also names the files: id 1 gives job-1.prn and job-1.info.
  ASSERT_EQ(printer->StartDocPrinterA("doc", "RAW"), 1u);

  std::string expected;
  std::vector<uint8_t> big(300000);
  // The pattern repeats every 251 bytes, which shares no factor with power-of-two block sizes. A
  // block moved by 4096 bytes therefore shows: byte 4096 holds 80 where byte 0 holds 0.
  for (size_t i = 0; i < big.size(); ++i) big[i] = static_cast<uint8_t>(i % 251);
  for (int round = 0; round < 3; ++round) {
    for (int i = 0; i < 5000; ++i) {
      const uint8_t small[3] = {static_cast<uint8_t>(i), static_cast<uint8_t>(round), 0xAB};
      ASSERT_TRUE(printer->WritePrinter(small, 3));
      expected.append(reinterpret_cast<const char*>(small), 3);
    }
    ASSERT_TRUE(printer->WritePrinter(big.data(), static_cast<uint32_t>(big.size())));
    expected.append(reinterpret_cast<const char*>(big.data()), big.size());
    EXPECT_TRUE(printer->StartPagePrinter());
    EXPECT_FALSE(printer->StartPagePrinter()) << "pages do not nest";
    EXPECT_TRUE(printer->EndPagePrinter());
  }
  // An empty write succeeds even with a null pointer and adds nothing to the file or the byte
  // count.
  EXPECT_TRUE(printer->WritePrinter(nullptr, 0));
  // The document gets its final name and its info file here, so the files can be checked only
  // after this call.
  ASSERT_TRUE(printer->EndDocPrinter());
  EXPECT_TRUE(printer->ClosePrinter());

  EXPECT_EQ(ReadText(root / "printers/P1/job-1.prn"), expected);
  // Three pages, because the refused nested starts are not counted. The bytes are 3 * (5000 * 3 +
  // 300000) = 945000.
  EXPECT_EQ(ReadText(root / "printers/P1/job-1.info"),
            "document=doc\ndatatype=RAW\npages=3\nbytes=" + std::to_string(expected.size()) + "\n");
  EXPECT_FALSE(fs::exists(root / "printers/P1/job-1.prn.part"));
}

TEST_F(PosixAdapters, UnfinishedDocumentsNeverLookFinished) {
  auto a = DefaultPrinterSpooler().OpenPrinterA("P1");
  auto b = DefaultPrinterSpooler().OpenPrinterA("P1");
  ASSERT_EQ(a->StartDocPrinterA("a", "RAW"), 1u);
  // The id is taken when a document starts, not when it ends; otherwise both handles would write
  // to job-1.
  ASSERT_EQ(b->StartDocPrinterA("b", "RAW"), 2u) << "an open document holds its id";
  const uint8_t byte = 7;
  a->WritePrinter(&byte, 1);
  b->WritePrinter(&byte, 1);
  // Aborting deletes the partial file, while closing without an end leaves it under its .part
  // name.
  EXPECT_TRUE(a->AbortPrinter());
  a->ClosePrinter();
  b->ClosePrinter();  // closed without EndDocPrinter
  EXPECT_FALSE(fs::exists(root / "printers/P1/job-1.prn.part"));
  // The single byte is there, so closing writes out what was still held in memory.
  EXPECT_EQ(ReadText(root / "printers/P1/job-2.prn.part"), "\x07");
  EXPECT_FALSE(fs::exists(root / "printers/P1/job-2.prn"));
  EXPECT_FALSE(fs::exists(root / "printers/P1/job-2.info"));
  EXPECT_EQ(b->StartDocPrinterA("c", "RAW"), 0u) << "a closed handle starts nothing";
}

TEST_F(PosixAdapters, LoaderMapsDllNamesOntoSharedObjects) {
  fs::copy_file(Q455_FIXTURE_MODULE, root / "windows/system32/libFixture.so");
  auto module = DefaultLibraryLoader().LoadLibraryA("C:\\windows\\system32\\Fixture.dll");
  ASSERT_TRUE(module);
  auto answer = reinterpret_cast<int32_t (*)()>(module->GetProcAddress("FixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // An unknown export gives null rather than an error that ends the test.
  EXPECT_EQ(module->GetProcAddress("GetScaleSrcByDst"), nullptr);

  EXPECT_FALSE(DefaultLibraryLoader().LoadLibraryA("C:\\windows\\system32\\Missing.dll"));
  // The system's own library search could find this name, so the refusal shows that the loader
  // wants a path.
  EXPECT_FALSE(DefaultLibraryLoader().LoadLibraryA("libc.so.6")) << "bare names are not searched for";
}

TEST_F(PosixAdapters, FolderLookupsRespectTheCallersBuffer) {
  const std::string system32 = root.string() + "/windows/system32";
  EXPECT_EQ(DefaultSystemFolders().GetSystemDirectoryA(260), system32);
  // The size counts the ending zero byte, so a path of n characters needs n + 1.
  EXPECT_FALSE(DefaultSystemFolders().GetSystemDirectoryA(system32.size()).has_value());
  EXPECT_EQ(DefaultSystemFolders().GetSystemDirectoryA(system32.size() + 1), system32);

  const char* saved = std::getenv("TMPDIR");
  // Copied before setenv, which may invalidate the pointer from getenv. Afterwards the pointer
  // serves only to tell an unset variable from an empty one.
  const std::string savedValue = saved ? saved : "";
  ::setenv("TMPDIR", "/var/tmp", 1);
  EXPECT_EQ(DefaultSystemFolders().GetTempPathA(256), "/var/tmp/");
  ::unsetenv("TMPDIR");
  EXPECT_EQ(DefaultSystemFolders().GetTempPathA(256), "/tmp/");
  // "/tmp/" has 5 characters and needs 6 with the ending zero.
  EXPECT_FALSE(DefaultSystemFolders().GetTempPathA(5).has_value());
  // SetUp of later tests builds its folder below the temporary path, so the old value has to come
  // back.
  if (saved) ::setenv("TMPDIR", savedValue.c_str(), 1);
}

TEST_F(PosixAdapters, TouchCreatesWithoutTruncating) {
  const fs::path file = root / "windows" / "t.dat";
  EXPECT_TRUE(DefaultFileAccess().TouchForAppend("C:\\windows\\t.dat"));
  EXPECT_EQ(fs::file_size(file), 0u);
  // The temporary stream closes at the end of this statement, so the text is on disk before the
  // next touch.
  std::ofstream(file) << "keep";
  EXPECT_TRUE(DefaultFileAccess().TouchForAppend(file.string()));
  EXPECT_EQ(ReadText(file), "keep");
  // Missing parent folders are not created.
  EXPECT_FALSE(DefaultFileAccess().TouchForAppend((root / "no" / "such" / "dir.dat").string()));
}

TEST_F(PosixAdapters, SpillFileHasNoNameAndReadsBackWhatWasAppended) {
  const fs::path folder = root / "tmp";
  fs::create_directories(folder);
  auto file = DefaultFileAccess().CreateSpillFile(folder.string() + "/");
  ASSERT_NE(file, nullptr);
  // Nobody else can open a file that no folder lists.
  EXPECT_TRUE(fs::is_empty(folder));

  std::vector<uint8_t> a(3u << 20), b(1000);
  // The shifted term changes the pattern every 65536 bytes; without it the bytes would repeat
  // every 256 and swapped blocks would go unnoticed.
  for (size_t i = 0; i < a.size(); ++i) a[i] = static_cast<uint8_t>(i * 13 + (i >> 16));
  for (size_t i = 0; i < b.size(); ++i) b[i] = static_cast<uint8_t>(255 - i);
  ASSERT_TRUE(file->Append(a.data(), a.size()));
  ASSERT_TRUE(file->Append(b.data(), b.size()));
  ASSERT_TRUE(file->Append(nullptr, 0));

  std::vector<uint8_t> back(b.size());
  // Reads name their own offset, so the later block can be read before the earlier one.
  ASSERT_TRUE(file->ReadAt(a.size(), back.data(), back.size()));
  EXPECT_EQ(back, b);
  std::vector<uint8_t> whole(a.size());
  ASSERT_TRUE(file->ReadAt(0, whole.data(), whole.size()));
  EXPECT_TRUE(whole == a);
  uint8_t spare[2];
  // One byte is left at this offset and two are asked for; a short read counts as failure.
  EXPECT_FALSE(file->ReadAt(a.size() + b.size() - 1, spare, 2)) << "a read past the end is refused";
  EXPECT_FALSE(file->ReadAt(uint64_t{1} << 62, spare, 1));
  file.reset();
  EXPECT_TRUE(fs::is_empty(folder));

  EXPECT_EQ(DefaultFileAccess().CreateSpillFile((root / "missing").string() + "/"), nullptr);
  EXPECT_EQ(DefaultFileAccess().CreateSpillFile(""), nullptr);
}

TEST_F(PosixAdapters, SpillFileSendsStraightToAHostDocumentInOrder) {
  fs::create_directories(root / "tmp");
  auto spill = DefaultFileAccess().CreateSpillFile((root / "tmp").string() + "/");
  ASSERT_NE(spill, nullptr);
  std::string stored(2u << 20, '\0');
  for (size_t i = 0; i < stored.size(); ++i) stored[i] = static_cast<char>(i * 5 + (i >> 12));
  ASSERT_TRUE(spill->Append(reinterpret_cast<const uint8_t*>(stored.data()), stored.size()));

  auto printer = DefaultPrinterSpooler().OpenPrinterA("P1");
  ASSERT_EQ(printer->StartDocPrinterA("doc", "RAW"), 1u);
  // Bytes the connection still gathers go out before the moved ones.
  ASSERT_TRUE(printer->WritePrinter(reinterpret_cast<const uint8_t*>("head"), 4));
  // The outer optional tells whether a direct transfer was possible at all, the inner bool whether
  // it worked.
  const std::optional<bool> sent = spill->SendTo(1000, stored.size() - 2000, *printer);
  ASSERT_TRUE(sent.has_value()) << "both files lie on one file system";
  EXPECT_TRUE(*sent);
  ASSERT_TRUE(printer->WritePrinter(reinterpret_cast<const uint8_t*>("tail"), 4));
  ASSERT_TRUE(printer->EndDocPrinter());
  // Compared as a bool so that a failure doesn't print two megabytes.
  EXPECT_TRUE(ReadText(root / "printers/P1/job-1.prn") ==
              "head" + stored.substr(1000, stored.size() - 2000) + "tail");
  EXPECT_EQ(ReadText(root / "printers/P1/job-1.info"),
            "document=doc\ndatatype=RAW\npages=0\nbytes=" + std::to_string(stored.size() - 2000 + 8) + "\n");

  // A transfer that runs past the end of the spill file fails the document.
  auto second = DefaultPrinterSpooler().OpenPrinterA("P1");
  ASSERT_EQ(second->StartDocPrinterA("doc", "RAW"), 2u);
  // Only 10 of the 20 bytes exist. The result is false rather than empty, and the document can't
  // be ended properly afterwards.
  EXPECT_EQ(spill->SendTo(stored.size() - 10, 20, *second), std::optional<bool>(false));
  EXPECT_FALSE(second->EndDocPrinter());
  EXPECT_FALSE(fs::exists(root / "printers/P1/job-2.prn"));
}

// A .dll ending in any case becomes .so with lib in front, and the stem keeps its case. Other
// endings stay, as does a bare .dll with no stem.
TEST_F(PosixAdapters, LibraryNamesMapOntoSharedObjectsInTheSameFolder) {
  const std::string r = root.string();
  const std::pair<std::string, std::string> cases[] = {
      {"C:\\windows\\system32\\Pelo32.dll", r + "/windows/system32/libPelo32.so"},
      {"C:\\windows\\system32\\Q455\\Pelodpp.DLL", r + "/windows/system32/Q455/libPelodpp.so"},
      {"C:\\windows\\system32\\Pelo.drv", r + "/windows/system32/Pelo.drv"},
      {"C:\\windows\\system32\\.dll", r + "/windows/system32/.dll"},
      {"Quenpix.dll", "libQuenpix.so"},
  };
  for (const auto& [windows, host] : cases) EXPECT_EQ(HostLibraryPath(windows), host) << windows;
}

// Needs a file system that tells upper from lower case. The one-letter contents don't matter,
// since the lookup goes by name.
TEST_F(PosixAdapters, LibraryFilesAreFoundRegardlessOfTheNamesCase) {
  const fs::path system = root / "windows" / "system32";
  std::ofstream(system / "libpelomon.so") << "x";
  std::ofstream(system / "PELO.DRV") << "x";
  const std::string s = system.string();
  // The exact name when it exists, else the one that differs only in case.
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\pelomon.dll"), s + "/libpelomon.so");
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\Pelomon.dll"), s + "/libpelomon.so");
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\Pelo.drv"), s + "/PELO.DRV");
  // Missing: the mapped name, which opens nothing.
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\Pelo32.dll"), s + "/libPelo32.so");
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\missing\\Pelo32.dll"), root.string() + "/windows/missing/libPelo32.so");
  // Only the name's case is folded, not the folder's.
  EXPECT_EQ(FindHostLibraryFile("C:\\WINDOWS\\system32\\Pelomon.dll"),
            root.string() + "/WINDOWS/system32/libPelomon.so");

  // An exact match wins over others; among several others, the first by name.
  std::ofstream(system / "libPelomon.so") << "y";
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\Pelomon.dll"), s + "/libPelomon.so");
  std::ofstream(system / "libPELOMON.so") << "z";
  // No exact libPeloMon.so exists and three files differ only in case. Capitals sort before small
  // letters, so libPELOMON.so comes first.
  EXPECT_EQ(FindHostLibraryFile("C:\\windows\\system32\\PeloMon.dll"), s + "/libPELOMON.so");
}

}  // namespace
}  // namespace q455::posix
