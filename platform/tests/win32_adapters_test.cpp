// The Windows adapters against the real system calls (under Wine in the
// 64-bit build's test run, whose prefix has the scaling library in its
// system folder).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>
#include <vector>

#include "platform/win32/defaults_win32.h"

namespace {

using q455::win32::DefaultFileAccess;
using q455::win32::DefaultLibraryLoader;
using q455::win32::DefaultPrinterSpooler;
using q455::win32::DefaultSystemFolders;

// Checks the folder, library, file and printer adapters on the running system, in part by looking
// at the results with direct Windows calls. The folder adapter feeds the other tests: the system
// folder leads to the scaling library, and the temporary folder holds the spill and touch files.
// Failure shows as an empty optional, a null pointer or false. SpillNames is taken before and
// after a spill file is made, because the adapter does not hand out the file's name.
bool FileExists(const std::string& path) { return ::GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

// The names of the spill files ("pel*.tmp") now in a folder.
std::set<std::string> SpillNames(const std::string& folder) {
  std::set<std::string> names;
  WIN32_FIND_DATAA found{};
  // The pattern is joined straight onto the folder, which therefore has to end in a backslash, as
  // the temporary path does.
  const HANDLE search = ::FindFirstFileA((folder + "pel*.tmp").c_str(), &found);
  // The search also fails when nothing matches, so this covers an empty result as well.
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    // cFileName holds no path, so the folder is put in front to make a name that can be opened.
    names.insert(folder + found.cFileName);
  } while (::FindNextFileA(search, &found));
  ::FindClose(search);
  return names;
}

TEST(Win32Adapters, FoldersFitTheCallersBufferOrFail) {
  auto& folders = DefaultSystemFolders();
  const auto system = folders.GetSystemDirectoryA(256);
  ASSERT_TRUE(system.has_value());
  // The system folder comes without a closing backslash and the temporary path with one, so
  // callers add a separator only to the first.
  EXPECT_NE(system->back(), '\\');
  EXPECT_TRUE(FileExists(*system + "\\Quenpix.dll")) << "the scaling library belongs in " << *system;
  // The terminating zero needs its place: one character less fails.
  EXPECT_EQ(folders.GetSystemDirectoryA(system->size() + 1), system);
  EXPECT_FALSE(folders.GetSystemDirectoryA(system->size()).has_value());
  EXPECT_FALSE(folders.GetSystemDirectoryA(0).has_value());

  const auto temp = folders.GetTempPathA(256);
  ASSERT_TRUE(temp.has_value());
  EXPECT_EQ(temp->back(), '\\');
  EXPECT_EQ(folders.GetTempPathA(temp->size() + 1), temp);
  EXPECT_FALSE(folders.GetTempPathA(temp->size()).has_value());
}

TEST(Win32Adapters, LoaderFindsExportsAndReportsWhatIsMissing) {
  auto& loader = DefaultLibraryLoader();
  auto fixture = loader.LoadLibraryA(Q455_FIXTURE_MODULE);
  ASSERT_NE(fixture, nullptr);
  // The address carries no signature, so the cast has to agree with how the fixture defines the
  // function.
  const auto answer = reinterpret_cast<int32_t (*)()>(fixture->GetProcAddress("FixtureAnswer"));
  ASSERT_NE(answer, nullptr);
  EXPECT_EQ(answer(), 42);
  // This name is exported by the scaling library, not by the fixture: a missing export gives null.
  EXPECT_EQ(fixture->GetProcAddress("GetScaleSrcByDst"), nullptr);
  EXPECT_EQ(loader.LoadLibraryA("C:\\no\\such\\folder\\Quenpix.dll"), nullptr);

  // The scaling library as the recorder finds it: in the system folder.
  const auto system = DefaultSystemFolders().GetSystemDirectoryA(256);
  ASSERT_TRUE(system.has_value());
  auto scaler = loader.LoadLibraryA(*system + "\\Quenpix.dll");
  ASSERT_NE(scaler, nullptr);
  for (const char* name : {"GetScaleSrcByDst", "ScalingGrayByBand", "ScalingColorByBand", "ScalingGray"}) {
    EXPECT_NE(scaler->GetProcAddress(name), nullptr) << name;
  }
}

TEST(Win32Adapters, SpillFileIsPrivateReadsBackAndGoesAwayWhenClosed) {
  const auto temp = DefaultSystemFolders().GetTempPathA(256);
  ASSERT_TRUE(temp.has_value());
  const auto before = SpillNames(*temp);
  auto spill = DefaultFileAccess().CreateSpillFile(*temp);
  ASSERT_NE(spill, nullptr);

  std::set<std::string> made;
  for (const auto& name : SpillNames(*temp)) {
    // Files that were already in the folder are left out, so exactly one name should remain.
    if (before.count(name) == 0) made.insert(name);
  }
  ASSERT_EQ(made.size(), 1u);
  const std::string name = *made.begin();
  // Opened without sharing: no one else opens it, not even this process.
  const HANDLE other = ::CreateFileA(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(other, INVALID_HANDLE_VALUE);
  // The check above does not end the test, and a handle left open here would keep the file in
  // place after the spill is closed.
  if (other != INVALID_HANDLE_VALUE) ::CloseHandle(other);

  std::vector<uint8_t> data(300000);
  // i * 7 alone would repeat every 256 bytes; the slowly growing i / 251 breaks that. Byte 0 is 0
  // and byte 256 is 1792 + 1, stored as 1, so a read from a wrong offset shows.
  for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + i / 251);
  ASSERT_TRUE(spill->Append(data.data(), 100000));
  ASSERT_TRUE(spill->Append(data.data() + 100000, data.size() - 100000));
  std::vector<uint8_t> back(1000);
  // Offset 123456 lies in the second append, so this also proves that it went after the first
  // 100000 bytes.
  ASSERT_TRUE(spill->ReadAt(123456, back.data(), back.size()));
  EXPECT_TRUE(std::equal(back.begin(), back.end(), data.begin() + 123456));
  // Going back to the start shows that reads take their own offset and need not move forward.
  ASSERT_TRUE(spill->ReadAt(0, back.data(), 10));
  EXPECT_TRUE(std::equal(back.begin(), back.begin() + 10, data.begin()));
  // Only 5 of the 10 bytes exist from here, and a partial read counts as failure.
  EXPECT_FALSE(spill->ReadAt(data.size() - 5, back.data(), 10)) << "a read past the end fails";

  spill.reset();
  EXPECT_FALSE(FileExists(name)) << "deleted when its handle closed";
  EXPECT_EQ(DefaultFileAccess().CreateSpillFile("C:\\no\\such\\folder\\"), nullptr);
}

TEST(Win32Adapters, TouchCreatesWithoutTruncating) {
  const auto temp = DefaultSystemFolders().GetTempPathA(256);
  ASSERT_TRUE(temp.has_value());
  const std::string path = *temp + "q455-touch-test.dat";
  ::DeleteFileA(path.c_str());
  ASSERT_TRUE(DefaultFileAccess().TouchForAppend(path));
  ASSERT_TRUE(FileExists(path));
  std::FILE* f = std::fopen(path.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  // fputs writes no terminating zero, so the file is 4 bytes long, which is the size expected
  // after the second touch.
  std::fputs("kept", f);
  std::fclose(f);
  ASSERT_TRUE(DefaultFileAccess().TouchForAppend(path));
  WIN32_FILE_ATTRIBUTE_DATA info{};
  ASSERT_TRUE(::GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &info));
  EXPECT_EQ(info.nFileSizeLow, 4u);
  ::DeleteFileA(path.c_str());
  EXPECT_FALSE(DefaultFileAccess().TouchForAppend("C:\\no\\such\\folder\\file.dat"));
}

TEST(Win32Adapters, UnknownPrintersDoNotOpen) {
  // An unknown name and an empty one both give null instead of a printer object.
  EXPECT_EQ(DefaultPrinterSpooler().OpenPrinterA("No Such Printer Q455"), nullptr);
  EXPECT_EQ(DefaultPrinterSpooler().OpenPrinterA(""), nullptr);
}

}  // namespace
