// The maintenance library as a caller loads it, run through zebadv against
// the simulated printer in a root folder of its own.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "tools/tests/program_run.h"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using q455::testing::ProgramRun;
using q455::testing::ReadText;
using q455::testing::SpawnProgram;

// Each test runs the built zebadv as a child process and judges it by its output and by the files
// left under root.
class ZebadvTest : public ::testing::Test {
 protected:
  // Clears what an earlier run left, so a test starts without old state or logs. The folder is
  // named after the test alone, so test names must stay distinct. Nothing is removed afterwards,
  // which leaves the files to look at.
  void SetUp() override {
    root = fs::path(ZEBADV_TEST_WORK_DIR) / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(root);
    fs::create_directories(root / "windows" / "system32");
    fs::create_directories(root / "pelomon");
  }
  // The copy gets the name libpelomon.so whatever the source is called, so a test can put another
  // library in the monitor's place. A test that skips this call runs without a monitor. Call it
  // once per test: copy_file throws when the target exists.
  void InstallMonitor(const std::string& library = PELOMON_LIBRARY) {
    fs::copy_file(library, root / "windows" / "system32" / "libpelomon.so");
  }
  // Replaces the file if it exists. The temporary stream closes at the end of the statement, so
  // the text is on disk before zebadv starts.
  void Write(const fs::path& path, const std::string& text) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
  }
  // Both variables replace inherited ones, so the caller's settings do not leak in. Each run
  // overwrites stdout.txt and stderr.txt in root, but the returned ProgramRun keeps its own copy.
  ProgramRun Zebadv(const std::vector<std::string>& args) {
    return SpawnProgram(ZEBADV_EXE, args, root, {"Q455_ROOT=" + root.string(), "Q455_HELP_VIEWER="});
  }

  fs::path root;
};

// Starts with B and C above their limits: B comes back as 15 instead of 20 and C as 30 instead of
// 40, while D stays 7. The script expects 15 in control 1090 before it types anything, so the
// limit already applies when the dialog opens.
TEST_F(ZebadvTest, AlignmentReachesTheSimulatedPrinterWithLimitedValues) {
  InstallMonitor();
  Write(root / "pelomon" / "state.txt", "alignment_a = 4\nalignment_b = 20\nalignment_c = 40\nalignment_d = 7\n");
  Write(root / "script.txt", "expect-text 1090 \"15\"\ntype 1089 \"12\"\nclick 1098\n");
  const ProgramRun run = Zebadv({"--script", (root / "script.txt").string(), "--arg1", "3", "--arg2", "9", "align"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.out, "DoAlign returned 1\nresult block: A=12 B=15 D=7 C=30 H=0 confirmed=1\n");
  EXPECT_EQ(run.err, "");
  // Read after the run: the limited values must have reached the printer's state, not just the
  // result block.
  const std::string state = ReadText(root / "pelomon" / "state.txt");
  for (const char* line : {"alignment_a = 12\n", "alignment_b = 15\n", "alignment_c = 30\n", "alignment_d = 7\n"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
  }
  // The values of --arg1 and --arg2 must arrive at the monitor unchanged.
  EXPECT_NE(ReadText(root / "pelomon" / "pelomon.log").find("MonSetAlignment monArg1=3 monArg2=9"), std::string::npos);
}

// DoAlign6 reports only A and B; the block's C prints as 0, although the printer's C is still
// limited from 40 to 30.
TEST_F(ZebadvTest, TheTwoValueAlignmentAndTheConnectionQuery) {
  InstallMonitor();
  Write(root / "pelomon" / "state.txt", "connected = 0\nalignment_c = 40\n");
  Write(root / "script.txt", "type 1154 \"2\"\nclick 1098\n");
  ProgramRun run = Zebadv({"--script", (root / "script.txt").string(), "align6"});
  EXPECT_EQ(run.out, "DoAlign6 returned 1\nresult block: A=2 B=0 D=0 C=0 H=0 confirmed=1\n") << run.err;
  EXPECT_NE(ReadText(root / "pelomon" / "state.txt").find("alignment_c = 30\n"), std::string::npos);
  // Uses the same state file, where connected is 0. The return value 1 says that the query worked,
  // and the block carries the answer.
  run = Zebadv({"connect"});
  EXPECT_EQ(run.out, "QureyConnect returned 1\nresult block: connected=0\n") << run.err;
}

// No monitor is installed, so connect fails and shows a message box. Both its text and its title
// must come from pelo.ini.
TEST_F(ZebadvTest, TheTranslationFileIsReadWhenTheLibraryLoads) {
  Write(root / "windows" / "system32" / "spool" / "Drivers" / "w32x86" / "2" / "pelo.ini",
        "[Messages]\n\"error to load pelomon.dll\" = \"Druckermonitor nicht gefunden\"\n\"ZebAdv32\"=\"Wartung\"\n");
  const ProgramRun run = Zebadv({"connect"});
  EXPECT_EQ(run.out, "QureyConnect returned 0\nresult block: connected=0\n");
  EXPECT_EQ(run.err, "message box \"Wartung\" (type 0x00000000): Druckermonitor nicht gefunden\n");
}

// Here the monitor file exists but lacks the functions, which gives a different message from a
// missing file. Without a pelo.ini the title stays "ZebAdv32", and the block keeps the zeros it
// started with.
TEST_F(ZebadvTest, AMonitorLibraryWithoutTheFunctionsIsReported) {
  InstallMonitor(FIXTURE_MODULE);
  const ProgramRun run = Zebadv({"align"});
  EXPECT_EQ(run.out, "DoAlign returned 0\nresult block: A=0 B=0 D=0 C=0 H=0 confirmed=0\n");
  EXPECT_EQ(run.err, "message box \"ZebAdv32\" (type 0x00000000): get function failed\n");
}

// With no script at all OK is pressed, but a script that cannot be read must not confirm anything.
// The export still returns 1, so only confirmed=0 and the absence of MonSetAlignment in the log
// show the cancel.
TEST_F(ZebadvTest, AnUnusableScriptCancelsTheDialogInsteadOfConfirmingIt) {
  InstallMonitor();
  const ProgramRun run = Zebadv({"--script", (root / "missing.txt").string(), "align"});
  EXPECT_EQ(run.out, "DoAlign returned 1\nresult block: A=0 B=0 D=0 C=0 H=0 confirmed=0\n");
  EXPECT_NE(run.err.find("dialog script: "), std::string::npos) << run.err;
  EXPECT_EQ(ReadText(root / "pelomon" / "pelomon.log").find("MonSetAlignment"), std::string::npos);
}

TEST_F(ZebadvTest, HelpCallsAreRecordedWhenNoViewerIsSet) {
  const ProgramRun run = Zebadv({"help", "C:\\WINDOWS\\Help\\q455.chm", "3"});
  EXPECT_EQ(run.out, "OnLineHelp returned 1\n");
  // Topic 4 is outside 1 to 3. The comparison below covers the whole log, so this run must add no
  // line to it; the one line there belongs to topic 3.
  Zebadv({"help", "C:\\WINDOWS\\Help\\q455.chm", "4"});
  EXPECT_EQ(ReadText(root / "help.log"),
            "HtmlHelpA file \"C:\\WINDOWS\\Help\\q455.chm\" command 15 data 18: no viewer set\n");
}

// Calls SpawnProgram directly, because Zebadv() sets its own value for the viewer variable.
TEST_F(ZebadvTest, TheHelpViewerIsStartedWithTheFileAndTopic) {
  // A viewer that writes down its arguments.
  const fs::path viewer = root / "viewer";
  // printf repeats its format for each argument, so every one ends in a bar. Writing to a
  // temporary name and renaming it means that viewer.args is complete as soon as it exists, which
  // the wait below relies on.
  Write(viewer, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$0.args.tmp\" && mv \"$0.args.tmp\" \"$0.args\"\n");
  // The script needs execute permission to be started as a program.
  fs::permissions(viewer, fs::perms::owner_all);
  const ProgramRun run = SpawnProgram(ZEBADV_EXE, {"help", "C:\\Help\\q455.chm", "1"}, root,
                                      {"Q455_ROOT=" + root.string(), "Q455_HELP_VIEWER=" + viewer.string()});
  EXPECT_EQ(run.out, "OnLineHelp returned 1\n") << run.err;
  // The viewer runs on after zebadv has ended.
  for (int i = 0; i < 500 && !fs::exists(root / "viewer.args"); ++i) std::this_thread::sleep_for(20ms);
  // The viewer gets the path mapped into the root folder, C:\Help\q455.chm becoming Help/q455.chm
  // under root, while the log line below keeps the path as the caller gave it.
  EXPECT_EQ(ReadText(root / "viewer.args"), (root / "Help" / "q455.chm").string() + "|15|16|");
  EXPECT_EQ(ReadText(root / "help.log"),
            "HtmlHelpA file \"C:\\Help\\q455.chm\" command 15 data 16: viewer " + viewer.string() + " started\n");
}

// Only the left holder is marked as changed, so its ink count must drop from 900 to 0 while the
// right one keeps 700. The left_changed flag and the change mode must both be 0 at the end.
TEST_F(ZebadvTest, ACartridgeChangeOnTheSimulatedPrinterClearsTheNewCartridgesCounter) {
  InstallMonitor();
  // The user has put a high-capacity colour cartridge into the left holder.
  Write(root / "pelomon" / "state.txt",
        "left_kind = 5\nleft_changed = 1\nleft_ink_count = 900\nright_ink_count = 700\n");
  // Two clicks, played in order; the second presses the same control that confirms the alignment
  // dialogs.
  Write(root / "script.txt", "click 1148\nclick 1098\n");
  const ProgramRun run = Zebadv({"--script", (root / "script.txt").string(), "cartridge"});
  EXPECT_EQ(run.out, "DoInstallCartridge returned 1\nresult block: left=5 right=1 unused=20 changed=1\n");
  EXPECT_NE(run.err.find("message box \"Error\" (type 0x00000000): To get the best print-outs"), std::string::npos)
      << run.err;
  const std::string state = ReadText(root / "pelomon" / "state.txt");
  for (const char* line :
       {"left_ink_count = 0\n", "right_ink_count = 700\n", "left_changed = 0\n", "cartridge_change_mode = 0\n"}) {
    EXPECT_NE(state.find(line), std::string::npos) << line << " in\n" << state;
  }
}

// None of these three dialogs needs the monitor, so it is not installed.
TEST_F(ZebadvTest, PaperColourAndVersionDialogs) {
  ProgramRun run = Zebadv({"paper", "250", "300"});
  // No script is given, so OK is pressed at once; 250 x 300 is limited to 215 x 297.
  EXPECT_EQ(run.out, "DoCustSize returned 1\nresult block: width=215 length=297 confirmed=1\n") << run.err;

  // The slider is asked for -100 and must stop at -50, which the result shows as saturation. This
  // run also passes -7 as a value, which must not be taken for an option.
  Write(root / "script.txt", "slider 1081 -100\nenter\n");
  const fs::path prefix = root / "preview";
  run = Zebadv({"--script", (root / "script.txt").string(), "--pictures", prefix.string(), "color", "-7", "25", "0",
                "0", "0", "0"});
  EXPECT_EQ(run.out,
            "DebugEgg returned 1\nresult block: red=-7 green=25 blue=0 brightness=0 contrast=0 saturation=-50 "
            "confirmed=1\n")
      << run.err;
  // A PNG of the sample's size: signature, then IHDR with width 152 and height 200.
  const std::string png = ReadText(root / "preview-251-1075.png");
  // An ASSERT, so the test stops here on a short file. The 24 bytes are the signature (8), the
  // chunk length and type (4 each), and the width and height (4 each).
  ASSERT_GE(png.size(), 24u);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // PNG stores numbers high byte first: 0x98 is 152 and 0xC8 is 200. The explicit length 8 is
  // needed because the literal contains zero bytes, which would otherwise end the string at once.
  EXPECT_EQ(png.substr(16, 8), std::string("\0\0\0\x98\0\0\0\xc8", 8));

  // Only this file is put where the version dialog looks, so the other four lines are expected
  // without a version.
  fs::copy_file(ZEBADV32_LIBRARY, root / "windows" / "system32" / "libZebAdv32.so");
  run = Zebadv({"--show", "version"});
  EXPECT_EQ(run.out, "ShowVersion returned 1\n");
  // The doubled backslashes match a literal backslash and n: --show writes line breaks inside a
  // text in escaped form.
  EXPECT_NE(run.err.find("Static 1153: \"Pelo.drv:  \\nZebAdv32.dll:  " ZEBADV32_VERSION
                         "\\nPelomon.dll:  \\nPelo32.dll:  \\nPelodpp.dll:  \\n\""),
            std::string::npos)
      << run.err;
}

// Each case must stop before an export is called: main prints the result to standard output, which
// has to stay empty. Most fail in ParseArguments, but "help f two" has the right number of words
// and fails only when main converts the topic.
TEST_F(ZebadvTest, BadCommandLinesGetTheUsage) {
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{{},
                                                                                    {"align", "extra"},
                                                                                    {"--frobnicate", "align"},
                                                                                    {"--arg1", "x", "align"},
                                                                                    {"help", "f"},
                                                                                    {"help", "f", "two"},
                                                                                    {"--script"}}) {
    const ProgramRun run = Zebadv(args);
    EXPECT_EQ(run.status, 2) << args.size();
    EXPECT_FALSE(run.err.empty());
    EXPECT_EQ(run.out, "");
  }
}

}  // namespace
