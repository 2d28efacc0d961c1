// The scan program's shell adapter under Wine: the quoting of arguments, and
// programs started with them. The argument recorder (argv_recorder.cpp)
// beside this test writes back what it received.
#include <windows.h>
//
#include <gtest/gtest.h>
#include <shellapi.h>

#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/win32/scan_shell_win32.h"

namespace {

using q455::win32::CommandLineFromArguments;
using q455::win32::QuoteArgument;
using q455::win32::Win32Shell;
using Arguments = std::vector<std::string>;

// Converts from the ANSI code page in two passes: the first asks for the size, the second fills
// the buffer. A length of -1 makes the size include the terminating null, so "ab" gives n = 3 and
// the last resize trims it to 2. An empty string gives n = 1 and comes back empty.
std::wstring Widen(const std::string& text) {
  const int n = MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.c_str(), -1, wide.data(), n);
  wide.resize(static_cast<size_t>(n - 1));
  return wide;
}

// The reverse of Widen, with the same code page and the same trimming of the null, so that strings
// sent through both compare equal with the test's literals.
std::string Narrow(const wchar_t* text) {
  const int n = WideCharToMultiByte(CP_ACP, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string narrow(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_ACP, 0, text, -1, narrow.data(), n, nullptr, nullptr);
  narrow.resize(static_cast<size_t>(n - 1));
  return narrow;
}

// The vector CommandLineToArgvW makes of a command line.
Arguments Split(const std::string& line) {
  int count = 0;
  // The pointers and the strings lie in one block that the caller must release, so the loop copies
  // each string before the single LocalFree. A null result skips the loop and gives an empty
  // vector, and LocalFree accepts null.
  wchar_t** split = CommandLineToArgvW(Widen(line).c_str(), &count);
  Arguments arguments;
  for (int i = 0; split != nullptr && i < count; ++i) arguments.push_back(Narrow(split[i]));
  LocalFree(split);
  return arguments;
}

// The result has no trailing backslash ("C:\t\a.exe" gives "C:\t"), so callers add their own. A
// path without a backslash comes back whole.
std::string Folder(const std::string& path) { return path.substr(0, path.find_last_of('\\')); }

std::string ThisFolder() {
  char path[MAX_PATH] = {};
  GetModuleFileNameA(nullptr, path, MAX_PATH);
  return Folder(path);
}

// Reads one list of a record ("crt" or "shell").
std::optional<Arguments> ReadList(std::istream& in, const std::string& name) {
  std::string word;
  size_t count = 0;
  // A list starts with its name and count on one line, such as "crt 2". The extraction stops
  // before the newline, so get() has to consume it, or the first length would be read from the
  // wrong place.
  if (!(in >> word >> count) || word != name || in.get() != '\n') return std::nullopt;
  Arguments arguments;
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    // Each argument is stored as its length, a colon, its bytes and a newline, such as "3:a b".
    // The length, not a delimiter, ends the argument, so blanks, quotes and newlines inside it
    // survive, and an empty one is "0:".
    if (!(in >> length) || in.get() != ':') return std::nullopt;
    std::string argument(length, '\0');
    if (!in.read(argument.data(), static_cast<std::streamsize>(length)) || in.get() != '\n') return std::nullopt;
    arguments.push_back(argument);
  }
  return arguments;
}

struct Record {
  Arguments crt, shell;
};

std::optional<Record> ReadRecord(const std::string& path) {
  // Binary mode keeps the stored lengths true: text mode would turn carriage return and newline
  // pairs into one character.
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  Record record;
  // The lists are read from one stream, so these two calls must keep the order in which the record
  // holds them.
  std::optional<Arguments> crt = ReadList(in, "crt");
  std::optional<Arguments> shell = ReadList(in, "shell");
  if (!crt || !shell) return std::nullopt;
  return Record{*crt, *shell};
}

// A folder of its own in the temporary folder, with a blank in its name,
// holding a copy of the recorder that is named with a blank too.
class Win32ShellTest : public testing::Test {
 protected:
  void SetUp() override {
    char temp[MAX_PATH] = {};
    GetTempPathA(MAX_PATH, temp);
    // The temporary path already ends in a backslash. The process id keeps test processes that run
    // at the same time out of each other's folders.
    folder = std::string(temp) + "Q455 shell " + std::to_string(GetCurrentProcessId());
    CreateDirectoryA(folder.c_str(), nullptr);
    recorder = folder + "\\argv recorder.exe";
    ASSERT_TRUE(CopyFileA((ThisFolder() + "\\zorvex_argv_recorder.exe").c_str(), recorder.c_str(), FALSE));
    record = folder + "\\record.txt";
    // AwaitRecord takes the mere existence of this file as its signal, so one left by an earlier
    // run must go before a program starts.
    DeleteFileA(record.c_str());
    // Started programs inherit this process's environment, which carries the record's path without
    // adding an argument to the vectors under test.
    SetEnvironmentVariableA("Q455_ARGV_RECORD", record.c_str());
  }
  void TearDown() override {
    // RemoveDirectoryA removes only an empty folder, so both files go first.
    DeleteFileA(record.c_str());
    DeleteFileA(recorder.c_str());
    RemoveDirectoryA(folder.c_str());
  }

  // Waits up to 30 s for a record (ShellExecuteA does not wait).
  std::optional<Record> AwaitRecord() {
    for (int i = 0; i < 300; ++i) {
      if (GetFileAttributesA(record.c_str()) != INVALID_FILE_ATTRIBUTES) return ReadRecord(record);
      Sleep(100);
    }
    return std::nullopt;
  }

  Win32Shell shell;
  std::string folder, recorder, record;
};

TEST(QuoteArgumentTest, QuotesOnlyWhatNeedsItAndEscapesQuotesAndTheirBackslashes) {
  const struct {
    std::string argument, quoted;
  } cases[] = {
      {"plain", "plain"},
      {"", "\"\""},
      {"a b", "\"a b\""},
      {"tab\there", "\"tab\there\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"C:\\dir\\", "C:\\dir\\"},
      {"C:\\my dir\\", "\"C:\\my dir\\\\\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},
      {"a\\\\b c", "\"a\\\\b c\""},
      {"&|<>^%PATH%", "&|<>^%PATH%"},
      {"\"", "\"\\\"\""},
  };
  for (const auto& c : cases) EXPECT_EQ(QuoteArgument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLineTest, ProgramNameIsQuotedWithoutEscapesAndArgumentsFollow) {
  EXPECT_EQ(CommandLineFromArguments({"C:\\x.exe"}), "C:\\x.exe");
  EXPECT_EQ(CommandLineFromArguments({"C:\\Program Files\\x.exe", "a b", ""}),
            "\"C:\\Program Files\\x.exe\" \"a b\" \"\"");
  EXPECT_EQ(CommandLineFromArguments({}), std::nullopt);
  EXPECT_EQ(CommandLineFromArguments({""}), std::nullopt);
  // Windows parses the program name by simpler rules, where a backslash escapes nothing. A quote
  // inside the name therefore cannot be expressed, and the whole line is refused.
  EXPECT_EQ(CommandLineFromArguments({"C:\\a\"b.exe", "x"}), std::nullopt);
  EXPECT_EQ(CommandLineFromArguments({"C:\\a\nb.exe"}), std::nullopt);
}

TEST(CommandLineTest, CommandLineToArgvWGivesBackTheVector) {
  const Arguments cases[] = {
      {"C:\\x.exe"},
      {"C:\\Program Files\\x y.exe", "one", "two words", ""},
      {"C:\\x.exe", "\"", "\"\"", "a\"b", "\\\"", "\\\\\"", "end\\", "end \\\\", "\\\\server\\share\\f"},
      {"C:\\x.exe", "&|<>^%PATH%!", "a&b | c", "  ", "\t", "x\ty"},
      {"C:\\dir with blanks\\x.exe", "C:\\dir with blanks\\", "C:\\plain\\"},
  };
  for (const Arguments& arguments : cases) {
    const std::optional<std::string> line = CommandLineFromArguments(arguments);
    ASSERT_TRUE(line.has_value());
    // The round trip compares the vector from the program name on, so a lost empty argument or a
    // wrongly split one shows as a difference.
    EXPECT_EQ(Split(*line), arguments) << *line;
  }
}

TEST_F(Win32ShellTest, CreateProcessAndWaitHandsTheArgumentsOverExactly) {
  // The program is the vector's first entry, and the recorder's own path has blanks, so its
  // quoting is tested too.
  const Arguments arguments = {recorder,      "two words", "",          "say \"hi\"", "C:\\dir with\\", "a\\\"b",
                               "&|<>^%PATH%", "a & b | c", "\\\\\"x\"", "tab\there",  "plain"};
  ASSERT_TRUE(shell.CreateProcessAndWait(arguments));
  // Waited for: the record is there at once.
  const std::optional<Record> got = ReadRecord(record);
  ASSERT_TRUE(got.has_value());
  EXPECT_EQ(got->shell, arguments);
  EXPECT_EQ(got->crt, arguments);
}

TEST_F(Win32ShellTest, CreateProcessAndWaitFailsForAProgramThatCannotStart) {
  EXPECT_FALSE(shell.CreateProcessAndWait({folder + "\\no such program.exe", "x"}));
  EXPECT_FALSE(shell.CreateProcessAndWait({}));
  EXPECT_FALSE(shell.CreateProcessAndWait({""}));
  // The program is the path as given: its first word names no program.
  EXPECT_FALSE(shell.CreateProcessAndWait({folder + "\\argv", "recorder.exe"}));
  // SetUp removed the record, so its absence shows that none of these calls started the recorder,
  // not even the one whose two entries joined by a blank spell its path.
  EXPECT_EQ(GetFileAttributesA(record.c_str()), INVALID_FILE_ATTRIBUTES);
}

TEST_F(Win32ShellTest, ShellExecuteOpenPassesTheParameterAsOneArgument) {
  const std::string parameter = folder + "\\scan image 1.bmp";
  // ShellExecute reports success as a value above 32 and errors as 32 or less.
  EXPECT_GT(shell.ShellExecuteOpen(recorder, parameter), 32);
  const std::optional<Record> got = AwaitRecord();
  ASSERT_TRUE(got.has_value());
  // The program and one argument. The parameter has blanks in its folder and file name, so without
  // quoting it would arrive as several entries.
  ASSERT_EQ(got->shell.size(), 2u);
  EXPECT_EQ(got->shell[1], parameter);
  EXPECT_EQ(got->crt.size(), 2u);
}

TEST_F(Win32ShellTest, ShellExecuteOpenOfAMissingProgramFails) {
  EXPECT_LE(shell.ShellExecuteOpen(folder + "\\no such program.exe", "x"), 32);
}

TEST_F(Win32ShellTest, ShortPathNamesTheSameFileAndMissingPathsStayAsTheyAre) {
  const std::string shortPath = shell.GetShortPathNameA(recorder);
  EXPECT_EQ(shortPath.find(' '), std::string::npos) << shortPath;
  WIN32_FILE_ATTRIBUTE_DATA longData{}, shortData{};
  ASSERT_TRUE(GetFileAttributesExA(recorder.c_str(), GetFileExInfoStandard, &longData));
  ASSERT_TRUE(GetFileAttributesExA(shortPath.c_str(), GetFileExInfoStandard, &shortData));
  // The size serves as evidence that both names lead to one file.
  EXPECT_EQ(shortData.nFileSizeLow, longData.nFileSizeLow);
  const std::string missing = folder + "\\no such file.txt";
  EXPECT_EQ(shell.GetShortPathNameA(missing), missing);
  // A short path starts the same program.
  ASSERT_TRUE(shell.CreateProcessAndWait({shortPath, "x y"}));
  const std::optional<Record> got = ReadRecord(record);
  ASSERT_TRUE(got.has_value());
  // The program sees its name as the caller spelled it, so the first entry is the short path and
  // not the recorder's long one.
  EXPECT_EQ(got->shell, (Arguments{shortPath, "x y"}));
}

}  // namespace
