// Delivery to programs and through OCR: temporary images written for real
// in a temporary folder, the programs started recorded by a fake shell.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include "platform/code_page.h"
#include "platform/fakes/fake_scan_platform.h"
#include "platform/posix/scan_platform_posix.h"
#include "scanner/default_destinations.h"
#include "scanner/program_delivery.h"
#include "scanner/scan_host_dialog.h"
#include "scanner/string_table.h"
#include "scanner/testing/fake_twain_driver.h"

namespace q455::scanner {
namespace {

namespace fs = std::filesystem;
using Strings = std::vector<std::string>;
// Hands made-up pages to the destinations and reads back what they left behind: image bytes on
// disk, command lines recorded by the fake shell, and messages shown. Deliver() is the way in for
// program deliveries; it fills a ScanImage, sets the program on the host window and returns the
// destination's answer. Files, launches and messages pile up within one test, so the order of
// deliveries decides the numbers in the expected names. The last test instead starts real programs
// through the host's own shell.
const std::string kKey = "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03";
const std::string kBrowser = "C:\\Program Files\\Internet Explorer\\IEXPLORE.EXE";
const std::string kOcr = "C:\\Program Files\\Sprint\\SPRINT.EXE";

// Reads at most n bytes and cuts the buffer to what was really read. A shorter file gives its
// whole content, and a file that cannot be opened gives an empty string, the same as an empty
// file.
std::string Head(const fs::path& path, size_t n) {
  std::ifstream in(path, std::ios::binary);
  std::string bytes(n, '\0');
  in.read(bytes.data(), static_cast<std::streamsize>(n));
  bytes.resize(static_cast<size_t>(in.gcount()));
  return bytes;
}

// The fake platform, but with the host's real files in a temporary folder.
class DeliveryTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::path(::testing::TempDir()) / "zorvex-delivery-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    fs::create_directories(dir_ / "tmp");
    fs::create_directories(dir_ / "root");
    // The failure test points TMPDIR elsewhere after set-up and sees the effect, so the variable
    // is looked up at delivery time and not kept from here.
    setenv("TMPDIR", (dir_ / "tmp").c_str(), 1);
    setenv("Q455_ROOT", (dir_ / "root").c_str(), 1);
    hostFiles_ = std::make_unique<posix::HostScanPlatform>(hostDialogs_);
    // Only the files come from the host; the registry, dialogs and shell stay fake, so a delivery
    // writes real images but starts no program.
    platform_ = std::make_unique<ScanPlatform>(ScanPlatform{
        fake_.registry, hostFiles_->platform().files, fake_.locks, fake_.threads, fake_.windows, fake_.dialogs,
        fake_.dialogs, fake_.printers, fake_.fileDialogs, fake_.shell});
    host_ = std::make_unique<CScanHostDialog>(*platform_, strings_, SystemCodePage(), nullptr, destinations_);
    // With no caption set, looking for the panel window adds a message of its own, which would
    // upset the exact message lists.
    fake_.registry.Set(RegistryHive::kCurrentUser, kKey, "UICaption", "Scan Panel");
    // The OCR program is found through this key, not through the program path given to Deliver().
    fake_.registry.Set(RegistryHive::kLocalMachine, kOcrAppPathsKey, "", kOcr);
    fake_.shell.shortPaths[kBrowser] = "C:\\PROGRA~1\\INTERN~1\\IEXPLORE.EXE";
    fake_.shell.shortPaths[kOcr] = "C:\\PROGRA~1\\Sprint\\SPRINT.EXE";
  }
  void TearDown() override {
    host_.reset();
    // Later tests in this process must not inherit a TMPDIR whose folder is about to go.
    unsetenv("TMPDIR");
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }

  // Delivers a page of `bitCount` bits to `appPath`.
  bool Deliver(const std::string& appPath, int bitCount, bool useOcr) {
    const testing::FakePage page = testing::MakeFakePage(8, 4, bitCount, 300, 1);
    ScanImage image;
    image.info = page.info;
    // Up to 8 bits a pixel the colours come from a palette of 2^bitCount entries, four bytes each,
    // behind the 40-byte bitmap header. At 1 bit, entry 1 goes to bytes 44 to 46 and is 255,
    // giving black and white; at 8 bits, entry i is grey level i.
    if (bitCount <= 8) {
      // A grey palette.
      for (int i = 0; i < (1 << bitCount); ++i) {
        const uint8_t v = static_cast<uint8_t>(bitCount == 1 ? i * 255 : i);
        image.info[40 + 4 * i] = image.info[41 + 4 * i] = image.info[42 + 4 * i] = v;
      }
    }
    image.byteCount = static_cast<uint32_t>(page.bits.size());
    image.bits.reset(new uint8_t[page.bits.size()]);
    std::copy(page.bits.begin(), page.bits.end(), image.bits.get());
    host_->appPath = appPath;
    // False means that the temporary image could not be written. A program that fails to start is
    // reported by a message and still gives true.
    return destinations_.DeliverToProgram(*host_, image, useOcr);
  }
  std::string Temp(const std::string& name) const { return (dir_ / "tmp" / name).string(); }
  Strings Messages() const {
    Strings texts;
    for (const HeadlessMessage& m : fake_.dialogs.messages()) texts.push_back(m.text);
    return texts;
  }

  fs::path dir_;
  std::ostringstream errors_;
  HeadlessDialogHost hostDialogs_{{}, errors_};
  std::unique_ptr<posix::HostScanPlatform> hostFiles_;
  fakes::FakeScanPlatform fake_;
  std::unique_ptr<ScanPlatform> platform_;
  EmbeddedStringTable strings_;
  DefaultDestinations destinations_;
  // Declared last so that it is destroyed before the platform, strings and destinations it was
  // built on.
  std::unique_ptr<CScanHostDialog> host_;
};

// The rules overlap, and the rows show which one wins. OCR beats the browser rule, so a 24-bit
// page becomes BMP; the browser rule beats depth, so a 48-bit page becomes JPEG and not TIFF; a
// 1-bit page is BMP even for a browser.
TEST_F(DeliveryTest, TemporaryImageFormatFollowsTheProgramAndTheDepth) {
  struct Case {
    std::string app;
    int bits;
    bool ocr;
    std::string extension;
  };
  const std::vector<Case> cases = {
      {kBrowser, 24, false, ".jpg"},
      {"C:\\Apps\\netscape.exe", 8, false, ".jpg"},
      {kBrowser, 1, false, ".bmp"},
      {kBrowser, 24, true, ".bmp"},
      {"C:\\Apps\\viewer.exe", 24, false, ".bmp"},
      {"C:\\Apps\\viewer.exe", 48, false, ".tif"},
      {"C:\\Apps\\viewer.exe", 16, false, ".tif"},
      {kBrowser, 48, false, ".jpg"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.app + " " + std::to_string(c.bits) + (c.ocr ? " ocr" : ""));
    EXPECT_EQ(TemporaryImageExtension(c.app, static_cast<uint16_t>(c.bits), c.ocr), c.extension);
  }
}

// Numbers are counted for each extension apart: scanimage1.jpg does not stop the next delivery
// from using scanimage1.bmp, and only the second BMP becomes number 2.
TEST_F(DeliveryTest, BrowserGetsAJpegAndLaterImagesTakeTheNextNumber) {
  ASSERT_TRUE(Deliver(kBrowser, 24, false));
  EXPECT_EQ(Head(Temp("scanimage1.jpg"), 2), "\xFF\xD8");
  ASSERT_TRUE(Deliver("C:\\Apps\\viewer.exe", 24, false));
  ASSERT_TRUE(Deliver("C:\\Apps\\viewer.exe", 1, false));
  EXPECT_EQ(Head(Temp("scanimage1.bmp"), 2), "BM");
  EXPECT_EQ(Head(Temp("scanimage2.bmp"), 2), "BM");
  EXPECT_EQ(fake_.shell.opened, (Strings{"C:\\PROGRA~1\\INTERN~1\\IEXPLORE.EXE|" + Temp("scanimage1.jpg"),
                                         "C:\\Apps\\viewer.exe|" + Temp("scanimage1.bmp"),
                                         "C:\\Apps\\viewer.exe|" + Temp("scanimage2.bmp")}));
  EXPECT_TRUE(fake_.shell.processes.empty());
  EXPECT_TRUE(Messages().empty());
  EXPECT_EQ(host_->launchPath, "C:\\Apps\\viewer.exe");
}

TEST_F(DeliveryTest, OcrIntoATemporaryTextFileThatTheProgramOpens) {
  // Plays the OCR program: argument 3, after the image and -out, is the text file to fill.
  fake_.shell.process = [](const Strings& argv) {
    std::ofstream(argv.at(3)) << "recognised words\n";
  };
  ASSERT_TRUE(Deliver(kBrowser, 24, true));
  ASSERT_EQ(fake_.shell.processes.size(), 1u);
  EXPECT_EQ(fake_.shell.processes[0],
            (Strings{"C:\\PROGRA~1\\Sprint\\SPRINT.EXE", Temp("scanimage1.bmp"), "-out", Temp("AnyPage1.txt")}));
  EXPECT_EQ(Head(Temp("AnyPage1.txt"), 100), "recognised words\n");
  EXPECT_EQ(fake_.shell.opened, Strings{"C:\\PROGRA~1\\INTERN~1\\IEXPLORE.EXE|" + Temp("AnyPage1.txt")});
  // The next one takes the next free names.
  ASSERT_TRUE(Deliver(kBrowser, 24, true));
  EXPECT_EQ(fake_.shell.processes[1][3], Temp("AnyPage2.txt"));
  EXPECT_EQ(fake_.shell.processes[1][1], Temp("scanimage2.bmp"));
}

// The chosen output file makes the difference here: with the same OCR program and no such file,
// the failure test counts the text as opened.
TEST_F(DeliveryTest, OcrIntoTheChosenFileOpensNothing) {
  host_->ocrOutputFile = (dir_ / "root" / "words.rtf").string();
  std::ofstream(host_->ocrOutputFile) << "old text";
  ASSERT_TRUE(Deliver(kOcr, 8, true));
  ASSERT_EQ(fake_.shell.processes.size(), 1u);
  EXPECT_EQ(fake_.shell.processes[0][3], host_->ocrOutputFile);
  // No OCR action is set in this test, so nothing could have cleared the old text but the delivery
  // itself.
  EXPECT_EQ(Head(host_->ocrOutputFile, 100), "") << "the output file is emptied before the OCR program runs";
  EXPECT_TRUE(fake_.shell.opened.empty());
}

// Launch problems are shown to the user and leave the result true; only the lost temporary image
// turns it false. The messages add up over the whole test and are compared in order.
TEST_F(DeliveryTest, FailuresGiveTheirMessages) {
  // The OCR program does not start: message 14 with the program's name.
  fake_.shell.processStarts = false;
  EXPECT_TRUE(Deliver(kOcr, 24, true));
  fake_.shell.processStarts = true;
  // The shell cannot open the program.
  fake_.shell.shellResult = 2;
  EXPECT_TRUE(Deliver("C:\\Apps\\missing.exe", 24, false));
  // An empty program path (destination 5) is no program either.
  EXPECT_TRUE(Deliver("", 24, false));
  EXPECT_EQ(Messages(), (Strings{"Open Application Error!\n--ABBYY FineReader Sprint", "Open Application Error!",
                                 "Open Application Error!"}));
  EXPECT_EQ(fake_.dialogs.messages()[0].caption, "ZorvexMFP.exe");
  // The temporary image cannot be written: message 12 and false.
  setenv("TMPDIR", (dir_ / "no-such-folder").c_str(), 1);
  EXPECT_FALSE(Deliver("C:\\Apps\\viewer.exe", 24, false));
  EXPECT_EQ(Messages().back(), "Temp file error");
  // Three opened before (the OCR's text file is opened with the program
  // even when the OCR program did not run); nothing without the image.
  EXPECT_EQ(fake_.shell.opened.size(), 3u);
}

TEST_F(DeliveryTest, FileDestinationWritesTheChosenFileOrSaysItCannot) {
  const testing::FakePage page = testing::MakeFakePage(8, 4, 24, 300, 1);
  // The buffer is full-sized whatever count is claimed, so the short cases test the check of
  // byteCount without reading past the end.
  auto image = [&](uint32_t bytes) {
    ScanImage i;
    i.info = page.info;
    i.byteCount = bytes;
    i.bits.reset(new uint8_t[page.bits.size()]);
    std::copy(page.bits.begin(), page.bits.end(), i.bits.get());
    return i;
  };
  struct Case {
    const char* what;
    std::string name;  // made empty first, unless "missing"
    uint32_t bytes;
    bool written;
  };
  const uint32_t whole = static_cast<uint32_t>(page.bits.size());
  const std::vector<Case> cases = {
      {"a page", "page.png", whole, true},
      {"truncated bits", "short.bmp", whole - 1, false},
      {"no bits", "empty.bmp", 0, false},
      {"unknown extension", "page.xyz", whole, false},
      {"file removed since the dialog", "missing", whole, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const fs::path path = dir_ / "root" / c.name;
    // Delivery relies on the file that the save dialog leaves behind: a name that is missing by
    // then is answered with an error.
    if (c.name != "missing") std::ofstream(path).flush();
    host_->outputFile = path.string();
    const size_t before = fake_.dialogs.messages().size();
    EXPECT_TRUE(destinations_.DeliverToFile(*host_, image(c.bytes))) << "the loop never adds message 7 here";
    if (c.written) {
      EXPECT_EQ(Head(path, 4), "\x89PNG");
      EXPECT_EQ(fake_.dialogs.messages().size(), before);
    } else {
      ASSERT_EQ(fake_.dialogs.messages().size(), before + 1);
      EXPECT_EQ(fake_.dialogs.messages().back().text, "Write file error");
    }
  }
}

// The host's shell: programs get exactly the arguments given, whatever
// they hold, and no shell ever sees them.
TEST_F(DeliveryTest, HostProgramsGetTheirArgumentsExactly) {
  const fs::path folder = dir_ / "root" / "Program Files" / "it's \"here\"; $(x)";
  fs::create_directories(folder);
  const fs::path record = dir_ / "argv.txt";
  const fs::path program = folder / "record args.sh";
  // The script prints each argument in brackets on its own line, which keeps empty ones and spaces
  // visible. The record lies outside the oddly named folder, so its path can stand in single
  // quotes.
  std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '[%s]\\n' \"$a\"; done > '" << record.string()
                         << "'\n";
  fs::permissions(program, fs::perms::owner_all);
  Shell& shell = hostFiles_->platform().shell;
  const std::vector<std::string> odd = {"a b", "\"quoted\"", "back\\slash", "; rm -rf x", "$(id) `id` | & > <", ""};
  std::vector<std::string> argv = {program.string()};
  argv.insert(argv.end(), odd.begin(), odd.end());
  ASSERT_TRUE(shell.CreateProcessAndWait(argv));
  // Backslashes are path separators to the host: they arrive as slashes.
  EXPECT_EQ(Head(record, 1000), "[a b]\n[\"quoted\"]\n[back/slash]\n[; rm -rf x]\n[$(id) `id` | & > <]\n[]\n");

  // The wait below looks for the file to appear, so the first run's record has to go.
  fs::remove(record);
  EXPECT_GT(shell.ShellExecuteOpen(program.string(), "one argument; with $HOME"), 32);
  // Opening does not wait for the program, so this polls up to 100 times at 50 ms, five seconds in
  // all.
  for (int i = 0; i < 100 && !fs::exists(record); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  // The redirection creates the file before the first printf has written, so its existence alone
  // does not mean the line is there.
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  EXPECT_EQ(Head(record, 1000), "[one argument; with $HOME]\n");

  EXPECT_EQ(shell.ShellExecuteOpen((folder / "missing").string(), "x"), 2);
  EXPECT_EQ(shell.ShellExecuteOpen("", "x"), 2);
  fs::permissions(program, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_LE(shell.ShellExecuteOpen(program.string(), "x"), 32) << "not executable";
  EXPECT_FALSE(shell.CreateProcessAndWait({(folder / "missing").string()}));
  EXPECT_FALSE(shell.CreateProcessAndWait({}));
}

}  // namespace
}  // namespace q455::scanner
