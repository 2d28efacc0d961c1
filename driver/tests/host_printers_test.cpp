// The scan program's printers on the host: the device settings block, the
// print setup dialog, and the device context drawing through the recorder.
#include "driver/host_printers.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "driver/testing/recording_recorder.h"
#include "platform/fakes/fake_scan_platform.h"
#include "platform/headless_dialog_host.h"

namespace q455::driver {
namespace {

using testing::RecordingRecorder;
using Bytes = std::vector<uint8_t>;

// Lays out a settings block by hand, without going through EncodeDevMode, so the encoder and the
// decoder are each held against bytes that neither produced. The values in words16 are written as
// two bytes, low byte first: {58, 600} puts 0x58 at 58 and 0x02 at 59. Bits above the sixteenth
// are dropped, and an offset must leave room for its second byte inside the block.
std::string Block(std::initializer_list<std::pair<size_t, uint32_t>> words16, uint32_t fields) {
  std::string b(kDevModeSize, '\0');
  b[32] = 0x01, b[33] = 0x04;                         // dmSpecVersion 0x0401
  b[36] = static_cast<char>(kDevModeSize), b[37] = 0;  // dmSize 156
  // The field mask takes four bytes from offset 40, low byte first: 0x2403 becomes 03 24 00 00.
  for (int i = 0; i < 4; ++i) b[40 + i] = static_cast<char>((fields >> (8 * i)) & 0xFF);
  for (const auto& [at, v] : words16) {
    b[at] = static_cast<char>(v & 0xFF);
    b[at + 1] = static_cast<char>(v >> 8);
  }
  return b;
}

// The same bytes serve as the expected output of the encoder and the input of the decoder, so a
// wrong offset shared by both cannot cancel out as it could in a plain round trip.
TEST(DevMode, EncodesTheFieldsAtTheirOffsets) {
  PrintOptions options;
  options.printer = "Q455";
  options.paper = FindPaper("A5");
  options.resolution = 600;
  options.landscape = true;
  // Orientation 2 at 44, paper code 11 at 46, quality 600 at 58 and y
  // resolution 600 at 64; dmFields 0x2403.
  std::string expected = Block({{44, 2}, {46, 11}, {58, 600}, {64, 600}}, 0x2403);
  // Overwrites four zero bytes at the start without changing the length; the zeros that follow end
  // the name. The mask 0x2403 is orientation 0x1, paper 0x2, quality 0x400 and y resolution
  // 0x2000.
  expected.replace(0, 4, "Q455");
  EXPECT_EQ(EncodeDevMode(options), expected);
  std::string error;
  const std::optional<PrintOptions> back = DecodeDevMode(expected, &error);
  ASSERT_TRUE(back) << error;
  EXPECT_EQ(back->paper, FindPaper("A5"));
  EXPECT_EQ(back->resolution, 600);
  EXPECT_TRUE(back->landscape);
  EXPECT_EQ(back->printer, "Q455");
}

TEST(DevMode, RefusesBlocksThePrinterCannotFollow) {
  struct Case {
    const char* what;
    std::string bytes;
  };
  std::string shortSize = Block({}, 0);
  // Changes the size recorded inside the block while the string keeps its full length, so this
  // case fails on the recorded size and not on the number of bytes passed.
  shortSize[36] = 20;
  const std::vector<Case> cases = {
      {"too short", std::string(40, '\0')},
      {"dmSize too small", shortSize},
      {"unknown paper", Block({{46, 8}}, 0x2)},
      {"unknown orientation", Block({{44, 3}}, 0x1)},
      {"unknown resolution", Block({{58, 360}}, 0x400)},
  };
  for (const Case& c : cases) {
    std::string error;
    EXPECT_FALSE(DecodeDevMode(c.bytes, &error)) << c.what;
    EXPECT_FALSE(error.empty()) << c.what;
  }
  // Fields not set keep the defaults: A4, 300 dpi, portrait.
  const std::optional<PrintOptions> plain = DecodeDevMode(Block({{46, 8}, {58, 360}}, 0), nullptr);
  // Paper 8 and 360 dpi were refused above with their mask bits set. With the mask 0 the same
  // values are ignored, so a value counts only when its bit is set.
  ASSERT_TRUE(plain);
  EXPECT_EQ(plain->paper, FindPaper("A4"));
  EXPECT_EQ(plain->resolution, 300);
}

// Members are initialised in declaration order, so errors must stand before dialogs, and dialogs
// and registry before printers, which is built from both.
struct PrintersRun {
  explicit PrintersRun(const std::string& script) : dialogs(Parse(script), errors) {
    // The recorder keeps its calls and its preset results in static members, so without this a
    // test would also see what an earlier one left.
    RecordingRecorder::Reset();
    // The value holds name, driver and port separated by commas; DefaultPrinter is expected to
    // give the part before the first comma.
    registry.Set(RegistryHive::kCurrentUser, "Software\\Microsoft\\Windows NT\\CurrentVersion\\Windows", "Device",
                 "Q455,winspool,Ne00:");
  }
  static DialogScript Parse(const std::string& text) { return ParseDialogScript(text).script; }
  std::ostringstream errors;
  HeadlessDialogHost dialogs;
  fakes::FakeRegistry registry;
  HostPrinters printers{registry, dialogs, RecordingRecorder::EntryPoints()};
};

// One script feeds two dialogs in turn: the pick, the check and enter answer the first PrintSetup,
// and escape is left over to cancel the second.
TEST(HostPrinters, DefaultPrinterAndSetupDialogGiveTheDeviceSettings) {
  PrintersRun run("pick 1137 \"Letter\"\ncheck 1057\nenter\nescape\n");
  const std::optional<DefaultPrinterInfo> printer = run.printers.DefaultPrinter();
  ASSERT_TRUE(printer);
  EXPECT_EQ(printer->deviceName, "Q455");
  const std::optional<PrinterChoice> choice = run.printers.PrintSetup(kNoWindow, printer->deviceName, printer->devMode);
  ASSERT_TRUE(choice);
  EXPECT_EQ(choice->deviceName, "Q455");
  const std::optional<PrintOptions> options = DecodeDevMode(choice->devMode, nullptr);
  ASSERT_TRUE(options);
  EXPECT_EQ(options->paper, FindPaper("Letter"));
  EXPECT_TRUE(options->landscape);
  const HeadlessDialogRun& dialog = run.dialogs.runs().at(0);
  EXPECT_EQ(dialog.Control(kPrinterListId)->items, std::vector<std::string>{"Q455"});
  EXPECT_EQ(dialog.Control(kPaperListId)->items, (std::vector<std::string>{"Letter", "B5", "A4", "A5", "A6"}));
  // Cancelled: no choice.
  EXPECT_FALSE(run.printers.PrintSetup(kNoWindow, "Q455", choice->devMode));
}

// Runs a document in its required order: StartDocA, StartPage, drawing, EndPage, EndDoc. Calls out
// of order or with bad input must return 0 and leave no trace in the recorder.
TEST(HostPrinters, DeviceContextDrawsStripsThroughTheRecorder) {
  PrintersRun run("");
  PrintOptions a4;
  a4.printer = "Q455";
  std::unique_ptr<PrinterDeviceContext> dc = run.printers.CreateDCA("winspool", "Q455", EncodeDevMode(a4));
  ASSERT_NE(dc, nullptr);
  // A4 at 300 dpi less the margins of 5, 5, 5 and 10 mm.
  const PageGeometry g = GeometryOf(a4);
  // For A4 this is 2480 - 59 - 59 = 2362 dots across and 3507 - 59 - 118 = 3330 down.
  EXPECT_EQ(dc->GetDeviceCaps(PrinterDeviceContext::kHorzRes), g.printableWidth);
  EXPECT_EQ(dc->GetDeviceCaps(PrinterDeviceContext::kVertRes), g.printableHeight);
  EXPECT_EQ(dc->GetDeviceCaps(PrinterDeviceContext::kLogPixelsX), 300);
  EXPECT_EQ(dc->StartPage(), 0) << "no page before the document";
  ASSERT_EQ(dc->StartDocA("ZorvexScan-Q455MF picture"), 1);
  ASSERT_EQ(dc->StartPage(), 1);

  // A 2 x 4 grey image (8 bits, a grey palette), bottom row first: rows
  // valued 10, 20, 30, 40 from the bottom. Its top two rows (source y 2,
  // counted from the bottom) onto 100 x 50 dots at (5, 7).
  Bytes info(40 + 256 * 4, 0);
  // Header size 40, width 2, height 4, one plane, 8 bits. One byte per field is enough because the
  // values are below 256 and the rest is zero; the positive height means the bottom row comes
  // first.
  info[0] = 40, info[4] = 2, info[8] = 4, info[12] = 1, info[14] = 8;
  // A palette entry is four bytes, three colours and an unused one, so index i stands for grey
  // level i.
  for (int i = 0; i < 256; ++i) info[40 + 4 * i] = info[41 + 4 * i] = info[42 + 4 * i] = static_cast<uint8_t>(i);
  // Rows are padded to a multiple of four bytes: two pixels and two zeros, 16 bytes for the four
  // rows.
  const Bytes bits = {10, 10, 0, 0, 20, 20, 0, 0, 30, 30, 0, 0, 40, 40, 0, 0};
  EXPECT_EQ(dc->StretchDIBits(5, 7, 100, 50, 0, 2, 2, 2, bits.data(), bits.size(), info.data(), info.size()), 2);
  // A source beyond the image, bits short of the header, a 4-bit image: nothing drawn.
  EXPECT_EQ(dc->StretchDIBits(0, 0, 10, 10, 0, 3, 2, 2, bits.data(), bits.size(), info.data(), info.size()), 0);
  // Rows 0 and 1 would end at byte 8, yet 15 bytes are refused: the size is held against the whole
  // image, which needs 16.
  EXPECT_EQ(dc->StretchDIBits(0, 0, 10, 10, 0, 0, 2, 2, bits.data(), 15, info.data(), info.size()), 0);
  Bytes fourBit = info;
  fourBit[14] = 4;
  EXPECT_EQ(dc->StretchDIBits(0, 0, 10, 10, 0, 0, 2, 2, bits.data(), bits.size(), fourBit.data(), fourBit.size()), 0);
  ASSERT_EQ(dc->EndPage(), 1);
  ASSERT_EQ(dc->EndDoc(), 1);

  const std::vector<testing::RecordedCall>& calls = RecordingRecorder::Calls();
  // Four calls in all: the early StartPage and the three refused draws added none.
  ASSERT_EQ(calls.size(), 4u);
  EXPECT_EQ(calls[0].name, "StartDoc32");
  EXPECT_EQ(calls[0].documentName, "ZorvexScan-Q455MF picture");
  EXPECT_EQ(calls[1].name, "StretchDIB32");
  EXPECT_EQ(Bytes(calls[1].dest, calls[1].dest + 4), (Bytes{5, 7, 100, 50}));
  EXPECT_EQ(calls[1].dibWidth, 2);
  // The recorder gets an image cut down to the strip, so its height is 2 and not the 4 of the
  // source header.
  EXPECT_EQ(calls[1].dibHeight, 2);
  EXPECT_EQ(calls[1].dibBitCount, 8);
  // The two top rows, bottom row first: 30, then 40.
  EXPECT_EQ(calls[1].bits, (Bytes{30, 30, 0, 0, 40, 40, 0, 0}));
  EXPECT_EQ(calls[2].name, "OnePageDump32");
  EXPECT_EQ(calls[3].name, "EndDoc32");
}

// Bad settings or an empty device name already fail in CreateDCA, while a printer that does not
// open shows up later, when StartDocA returns 0. EndDoc then has no document to end and returns 0
// too.
TEST(HostPrinters, DeviceContextsAreRefusedForSettingsThePrinterLacks) {
  PrintersRun run("");
  EXPECT_EQ(run.printers.CreateDCA("winspool", "Q455", "not a devmode"), nullptr);
  EXPECT_EQ(run.printers.CreateDCA("winspool", "", EncodeDevMode(PrintOptions{})), nullptr);
  // The printer does not open: the document does not start.
  RecordingRecorder::startDocResult = 0;
  std::unique_ptr<PrinterDeviceContext> dc = run.printers.CreateDCA("winspool", "Q455", EncodeDevMode(PrintOptions{}));
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(dc->StartDocA("x"), 0);
  EXPECT_EQ(dc->EndDoc(), 0);
}

}  // namespace
}  // namespace q455::driver
