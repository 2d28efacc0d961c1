// The exported entry points against the host spooler, in a root folder of
// the test's own.
#include "recorder/pelo32.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "recorder/bytes.h"
#include "recorder/tests/test_support.h"

namespace {

namespace fs = std::filesystem;
using pelo::testing::Bytes;
using pelo::testing::ExpectedHeader;
using pelo::testing::MakeSettings;
using pelo::testing::SettingsFields;

using Export = int32_t(Q455_STDCALL*)(PELO32_ARGS);

// Passes at most the first two of the twelve arguments and zero for the rest, enough for
// StartDoc32 and for exports that are expected to fail or to ignore their input.
int32_t Call(Export fn, uintptr_t a1 = 0, uintptr_t a2 = 0) { return fn(a1, a2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0); }
// The driver block, when given, travels as an address in the first argument. It affects the stream
// header: the all-zero block in the first test gives 0 as the fifth number passed to
// ExpectedHeader, while ending with null gives 0x1234.
int32_t CallEndDoc(const void* driverBlock = nullptr) {
  return EndDoc32(reinterpret_cast<uintptr_t>(driverBlock), 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0);
}

// A file that cannot be opened reads as an empty vector, just like an empty file, so a check for
// size 0 proves nothing unless the file's presence is checked separately.
std::vector<uint8_t> ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}
std::string ReadText(const fs::path& p) {
  const auto b = ReadFile(p);
  return std::string(b.begin(), b.end());
}

// Gives each test its own root, with a printer folder, a system folder and a temporary folder. The
// exports take no job handle, so the open job is state of the whole process: StartDoc opens it,
// later calls act on it, and it lasts until EndDoc32 or another StartDoc32.
class Pelo32Exports : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters in place, so the pattern has to be a modifiable
    // string, and it holds the real folder name afterwards.
    std::string pattern = (fs::temp_directory_path() / "q455-exports-XXXXXX").string();
    ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
    root = pattern;
    printer = root / "printers" / "Q455";
    fs::create_directories(printer);
    fs::create_directories(root / "windows" / "system32");
    fs::create_directories(root / "tmp");
    // The scaler library is a real file in the root's system folder, so these tests load it from
    // disk instead of taking functions from a fake loader.
    fs::copy_file(Q455_QUENPIX_LIBRARY, root / "windows" / "system32" / "libQuenpix.so");
    ::setenv("Q455_ROOT", root.c_str(), 1);
    ::setenv("TMPDIR", (root / "tmp").c_str(), 1);
  }
  // The job is ended first, while the environment still names the root and the folders still
  // exist. With no job open the call merely returns 0, so it does no harm after tests that ended
  // theirs.
  void TearDown() override {
    CallEndDoc();  // a test that failed half-way leaves no job behind
    ::unsetenv("Q455_ROOT");
    ::unsetenv("TMPDIR");
    fs::remove_all(root);
  }
  // Keeps the settings block in the fixture because the tests later build the expected stream
  // header from the same bytes. It hides the namespace-level helper style on purpose of brevity:
  // tests pass only fields and a name.
  int32_t StartDoc(const SettingsFields& f, const char* name = "Quarterly report") {
    block = MakeSettings(f);
    return Call(StartDoc32, reinterpret_cast<uintptr_t>(block.data()), reinterpret_cast<uintptr_t>(name));
  }
  // Sorted because directory iteration has no fixed order and the tests compare whole lists.
  std::vector<std::string> PrinterFiles() const {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(printer)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
  }

  fs::path root;
  fs::path printer;
  std::array<uint8_t, 112> block{};
};

// Follows a job file through its states: an empty .prn.part from StartDoc on, then a .prn with its
// .info once EndDoc32 succeeds. Two pages without any drawing still yield two sheets, each a
// filler sheet.
TEST_F(Pelo32Exports, DocumentBecomesAFinishedJobFileOnlyAtTheEnd) {
  ASSERT_EQ(StartDoc({}), 1);
  EXPECT_EQ(PrinterFiles(), std::vector<std::string>{"job-1.prn.part"});
  EXPECT_EQ(Call(OnePageDump32), 1);
  EXPECT_EQ(Call(OnePageDump32), 1);
  EXPECT_EQ(ReadFile(printer / "job-1.prn.part").size(), 0u) << "nothing is sent while pages are drawn";
  const uint8_t driverBlock[68] = {};
  EXPECT_EQ(CallEndDoc(driverBlock), 1);

  EXPECT_EQ(PrinterFiles(), (std::vector<std::string>{"job-1.info", "job-1.prn"}));
  const auto expected =
      Bytes().raw(ExpectedHeader(block, 59, 35, 59, 118, 0, 2)).fillerSheet(800, 2550).fillerSheet(800, 2550).v;
  EXPECT_EQ(ReadFile(printer / "job-1.prn"), expected);
  EXPECT_EQ(ReadText(printer / "job-1.info"),
            "document=Quarterly report\ndatatype=RAW\npages=2\nbytes=" + std::to_string(expected.size()) + "\n");
}

// Of the five names only job-41.prn and job-7.info influence the number, and 41 is the higher,
// giving 42. The name job-99 has no extension and is passed over, otherwise the new job would be
// 100; job-x.prn has no number.
TEST_F(Pelo32Exports, JobIdIsOneAboveTheHighestPresent) {
  for (const char* name : {"job-41.prn", "job-7.info", "job-x.prn", "job-99", "notes.txt"}) {
    std::ofstream(printer / name) << "x";
  }
  ASSERT_EQ(StartDoc({}), 1);
  Call(OnePageDump32);
  CallEndDoc();
  EXPECT_TRUE(fs::exists(printer / "job-42.prn"));
  EXPECT_TRUE(fs::exists(printer / "job-42.info"));
}

// The name must be a plain folder name. Q455/../Q455 would resolve to the valid printer yet is
// refused, so the check is on the name and not just on where it leads, and AFile shows that an
// existing entry must also be a folder.
TEST_F(Pelo32Exports, OnlyAPrinterFolderBelowPrintersOpens) {
  fs::create_directories(root / "elsewhere");
  std::ofstream(root / "printers" / "AFile") << "not a folder";
  for (const char* name : {"Missing", "", "..", ".", "../elsewhere", "Q455/../Q455", "..\\elsewhere", "AFile"}) {
    SettingsFields f;
    f.printerName = name;
    // A 0 here means only that the printer did not open; a job exists all the same, and it must
    // still be ended. Refused settings also return 0 but leave no job, so the result alone does
    // not tell the two apart.
    EXPECT_EQ(StartDoc(f), 0) << '"' << name << '"';
    EXPECT_EQ(Call(OnePageDump32), 1) << "the job records without a printer";
    EXPECT_EQ(CallEndDoc(), 1) << '"' << name << '"';
  }
  EXPECT_TRUE(PrinterFiles().empty());
  EXPECT_TRUE(fs::is_empty(root / "elsewhere"));
}

TEST_F(Pelo32Exports, WithoutAJobEveryCallThatRecordsFails) {
  for (Export fn : {OnePageDump32, SetToLandscape, SetToPortrait, BitBlt32, DevStretchBlt32, DIBitsToDevice32,
                    StretchDIB32, Output32, ExtTextOut32}) {
    EXPECT_EQ(Call(fn), 0);
  }
  // EndDoc32 also reports failure when there is nothing to end.
  EXPECT_EQ(CallEndDoc(), 0);
  // The four that never touch the job answer 1 all the same.
  for (Export fn : {Pixel32, DIBBlt32, BitmapBits32, DeviceSelectBitmap32}) EXPECT_EQ(Call(fn), 1);
  // DeviceSelectBitmap32 creates this file in the temporary folder even though no job is open.
  EXPECT_TRUE(fs::exists(root / "tmp" / "GDI.dat"));
}

// After each refusal a further call returns 0, which shows that no half-made job stays behind.
TEST_F(Pelo32Exports, RefusedSettingsLeaveNoJob) {
  SettingsFields f;
  f.resolution = 1200;
  EXPECT_EQ(StartDoc(f), 0);
  EXPECT_EQ(Call(OnePageDump32), 0);
  EXPECT_EQ(Call(StartDoc32, 0, 0), 0) << "no settings block at all";
  EXPECT_EQ(CallEndDoc(), 0);
  EXPECT_TRUE(PrinterFiles().empty());
}

// SetToLandscape and SetToPortrait return 0 without a job, as tested above, so the open job is
// what turns their answer into 1. The job is left for TearDown to end.
TEST_F(Pelo32Exports, CallsWithNothingToRecordSucceed) {
  ASSERT_EQ(StartDoc({}), 1);
  for (Export fn : {Pixel32, DIBBlt32, BitmapBits32, SetToLandscape, SetToPortrait}) EXPECT_EQ(Call(fn), 1);
}

// The figure kind and count travel in the low halves of their arguments;
// the brush object's block starts 10 bytes in.
TEST_F(Pelo32Exports, Output32TakesTheLowHalvesAndRecordsTheFigure) {
  ASSERT_EQ(StartDoc({}), 1);
  std::vector<uint8_t> points(8), pen(12, 0x5A), brush(280, 0), drawMode(32, 0), window(8, 0);
  pelo::StoreI16(points.data(), 100);
  pelo::StoreI16(points.data() + 2, 850);
  pelo::StoreI16(points.data() + 4, 10);
  pelo::StoreI16(points.data() + 6, 20);
  pelo::StoreU16(window.data(), 800);       // top
  pelo::StoreU16(window.data() + 2, 1600);  // bottom
  pelo::StoreU32(brush.data() + 10 + 4, 0x00C0FFEE);
  const auto at = [](const auto& v) { return reinterpret_cast<uintptr_t>(v.data()); };
  // The low halves give kind 4 and count 2. The second point pair and the window are signed or
  // unsigned 16-bit values in the caller's memory, passed by address, with the window in the last
  // argument.
  EXPECT_EQ(Output32(0xABCD0004, 0x12340002, at(points), at(pen), at(brush), at(drawMode), 0, 0, 0, 0, 0, at(window)),
            1);
  EXPECT_EQ(Output32(0xABCD0006, 2, at(points), at(pen), 0, at(drawMode), 0, 0, 0, 0, 0, at(window)), 1);
  EXPECT_EQ(Output32(18, 2, at(points), at(pen), 0, at(drawMode), 0, 0, 0, 0, 0, 0), 0) << "no band window";
  EXPECT_EQ(Call(OnePageDump32), 1);
  ASSERT_EQ(CallEndDoc(), 1);
  const auto file = ReadFile(printer / "job-1.prn");
  Bytes payload;
  // The brush is recorded as its 270-byte block, without the 10 bytes before it. The 16-bit
  // coordinates are widened to 32 bits and stay page coordinates: 850 is not reduced by the
  // window's top of 800.
  payload.u16(4).u16(2).raw(std::vector<uint8_t>(brush.begin() + 10, brush.end()));
  payload.u32(100).u32(850).u32(10).u32(20);
  Bytes record;
  record.record(5, payload.v);
  // Searches for the record instead of comparing the file, because the kind-6 call above may add
  // records of its own; its place in the file is therefore not checked.
  EXPECT_NE(std::search(file.begin(), file.end(), record.v.begin(), record.v.end()), file.end())
      << "a type-5 scanline record with the brush";
}

// x, y, the count and the options travel in the low halves; the font block
// starts 66 bytes into its file.
TEST_F(Pelo32Exports, ExtTextOut32TakesTheLowHalvesAndRecordsTheRun) {
  ASSERT_EQ(StartDoc({}), 1);
  // One glyph 'A', 2 x 2: "#." over ".#"; the file is 162 bytes.
  std::vector<uint8_t> font(162, 0);
  // The table offsets count from the start of the font file, while the call receives the address
  // 66 bytes in. Offsets 160 and 162 enclose the glyph's bits: at width 2 a row takes one byte, so
  // two bytes make two rows.
  pelo::StoreU32(font.data() + 2, 162);
  font[66 + 29] = 'A';
  font[66 + 30] = 'A';
  pelo::StoreU16(font.data() + 66 + 82, 2);
  pelo::StoreU32(font.data() + 66 + 84, 160);
  pelo::StoreU32(font.data() + 66 + 90, 162);
  font[160] = 0x80;
  font[161] = 0x40;
  std::vector<uint8_t> text = {'A'}, drawMode(32, 0), xform = {2, 0}, window(8, 0);
  pelo::StoreI16(drawMode.data() + 2, 1);
  pelo::StoreU32(drawMode.data() + 24, 0x00FFFFFF);
  pelo::StoreU32(drawMode.data() + 28, 0x000000FF);
  pelo::StoreU16(window.data() + 2, 800);   // bottom
  pelo::StoreU16(window.data() + 6, 2550);  // right
  const auto at = [](const auto& v) { return reinterpret_cast<uintptr_t>(v.data()); };
  EXPECT_EQ(ExtTextOut32(0xFFFF0064, 0x1234000A, 0, at(text), 0x56780001, at(font) + 66, at(drawMode), at(xform), 0, 0,
                         0xAAAA0002, at(window)),
            1);
  EXPECT_EQ(ExtTextOut32(100, 10, 0, at(text), 1, 0, at(drawMode), at(xform), 0, 0, 0, at(window)), 0) << "no font";
  EXPECT_EQ(Call(OnePageDump32), 1);
  ASSERT_EQ(CallEndDoc(), 1);
  const auto file = ReadFile(printer / "job-1.prn");
  Bytes payload;
  payload.u32(100).u32(10).u32(1).u32(2).u32(0x000000FF).u32(0x00FFFFFF).u16(1).u16(2);
  // The window keeps bottom at byte 2 and right at byte 6, whereas the record puts right before
  // bottom, hence 2550 and then 800.
  payload.u16(0).u16(0).u16(2550).u16(800);  // the band window stands in for clip and opaque rectangle
  // Glyph pixels become one byte each, bottom row first and padded to four bytes: 0x40 gives 0,
  // 255, 0, 0 and then 0x80 gives 255, 0, 0, 0.
  payload.u32(2).u16(2).u32(2).raw({0, 255, 0, 0, 255, 0, 0, 0}).zeros(4);
  Bytes record;
  record.record(84, payload.v);
  EXPECT_NE(std::search(file.begin(), file.end(), record.v.begin(), record.v.end()), file.end())
      << "a type-84 record of one glyph";
}

TEST_F(Pelo32Exports, DeviceSelectBitmapCreatesGdiDatWithoutTruncatingIt) {
  ASSERT_EQ(StartDoc({}), 1);
  EXPECT_EQ(Call(DeviceSelectBitmap32), 1);
  EXPECT_TRUE(fs::exists(root / "tmp" / "GDI.dat"));
  EXPECT_EQ(fs::file_size(root / "tmp" / "GDI.dat"), 0u);
  // Real content is written between the two calls, since an empty file could not show whether the
  // second call truncates.
  std::ofstream(root / "tmp" / "GDI.dat", std::ios::binary) << "kept";
  EXPECT_EQ(Call(DeviceSelectBitmap32), 1);
  EXPECT_EQ(ReadText(root / "tmp" / "GDI.dat"), "kept");
}

TEST_F(Pelo32Exports, SecondStartDocDropsTheUnfinishedDocument) {
  ASSERT_EQ(StartDoc({}, "first"), 1);
  Call(OnePageDump32);
  ASSERT_EQ(StartDoc({}, "second"), 1);
  // The first document's partial file is gone, yet its number is not used again: the new job is 2.
  EXPECT_EQ(PrinterFiles(), std::vector<std::string>{"job-2.prn.part"});
  Call(OnePageDump32);
  EXPECT_EQ(CallEndDoc(), 1);
  EXPECT_EQ(PrinterFiles(), (std::vector<std::string>{"job-2.info", "job-2.prn"}));
  EXPECT_EQ(ReadText(printer / "job-2.info").substr(0, 16), "document=second\n");
}

TEST_F(Pelo32Exports, DocumentNameCannotAddLinesToTheInfoFile) {
  ASSERT_EQ(StartDoc({}, "a\nbytes=1\r"), 1);
  Call(OnePageDump32);
  CallEndDoc();
  // Both control characters become question marks. The 21st character is the d that begins the
  // next line, which proves that the name takes up exactly one line.
  EXPECT_EQ(ReadText(printer / "job-1.info").substr(0, 21), "document=a?bytes=1?\nd");
}

// Both block-transfer exports end to end: brush objects, boxes and the
// library loaded from the root's system folder, down to the spool file.
TEST_F(Pelo32Exports, BlockTransfersReachTheSpoolFile) {
  ASSERT_EQ(StartDoc({}), 1);
  // A pattern brush object; its block starts 10 bytes in.
  std::vector<uint8_t> brushObject(280, 0);
  brushObject[12] = 3;  // style
  std::vector<uint8_t> drawMode(32, 0);
  drawMode[28] = 0x44;  // logical text colour 0x00000044
  ASSERT_EQ(BitBlt32(10, 900, 0, 0, 0, 30, 20, 0x00F00021, reinterpret_cast<uintptr_t>(brushObject.data()),
                     reinterpret_cast<uintptr_t>(drawMode.data()), 0, 0),
            1);
  EXPECT_EQ(brushObject[14], 0x44) << "the fix-up reached the caller's block";

  // 4 x 2 monochrome source at equal size: rows 1011 and 0100.
  const std::vector<uint8_t> header = {7, 0, 4, 0, 2, 0, 0, 0, 1, 1};
  // Source rows are padded to 16 bits, so each 4-pixel row takes two bytes and only the top four
  // bits of the first one count.
  const std::vector<uint8_t> bits = {0xB0, 0x00, 0x40, 0x00};
  const std::vector<uint8_t> box = Bytes().u16(20).u16(30).u16(4).u16(2).v;
  const std::vector<uint8_t> sourceBox = Bytes().u16(0).u16(0).u16(4).u16(2).v;
  const std::vector<uint8_t> clip = Bytes().u16(20).u16(30).u16(24).u16(32).v;
  const auto p = [](const auto& v) { return reinterpret_cast<uintptr_t>(v.data()); };
  // The 16-bit arguments arrive with garbage in their high halves.
  ASSERT_EQ(BitBlt32(0xABCD0000 | 20, 30, p(header), 0, 0, 0x10000 | 4, 2, 0x00CC0020, 0, 0, p(bits), 0), 1);
  // Asks for raster operation 0x00EE0086, but the expected record carries 0x00CC0020, so the
  // operation passed in is not what gets recorded.
  ASSERT_EQ(DevStretchBlt32(p(box), p(sourceBox), p(header), 0x00EE0086, 0, 0, p(clip), 0, 0, 0, p(bits), 0), 1);
  Call(OnePageDump32);
  ASSERT_EQ(CallEndDoc(), 1);

  // Copied only after the BitBlt32 call, because that call writes the text colour into the block
  // and the record holds the changed bytes.
  std::vector<uint8_t> brush(brushObject.begin() + 10, brushObject.end());
  // The recorded image has 8 bits per pixel and a stride of 4, bottom row first: 0100 becomes 00
  // FF 00 00, then 1011 becomes FF 00 FF FF. The type is 7 from the bitmap header for BitBlt32 and
  // 0 for DevStretchBlt32.
  const auto image = [](uint16_t type) {
    return Bytes().u16(type).u16(4).u16(2).u16(4).raw({1, 8}).u32(0).raw({0x00, 0xFF, 0, 0, 0xFF, 0x00, 0xFF, 0xFF}).v;
  };
  const auto head = [](int16_t left, int16_t top, uint16_t w, uint16_t h, uint32_t rop) {
    return Bytes().u16(static_cast<uint16_t>(left)).u16(static_cast<uint16_t>(top)).u16(w).u16(h).u32(rop).v;
  };
  // Without a source the flag byte after the brush is 0 and no image follows: 12 + 270 + 1 = 283
  // bytes. With a source the flag is 1 and 22 image bytes follow, giving 305.
  const auto sourceless = Bytes().raw(head(10, 900, 30, 20, 0x00F00021)).raw(brush).raw({0}).v;
  const auto blt = Bytes().raw(head(20, 30, 4, 2, 0x00CC0020)).zeros(270).raw({1}).raw(image(7)).v;
  const auto stretch = Bytes().raw(head(20, 30, 4, 2, 0x00CC0020)).zeros(270).raw({1}).raw(image(0)).v;
  // Records are grouped by band, not by call order: the first call, at y 900, lands in the second
  // band, after both transfers at y 30. Each record adds 6 bytes to its band's length.
  const auto expected = Bytes()
                            .raw(ExpectedHeader(block, 59, 35, 59, 118, 0x1234, 1))
                            .u16(2)
                            .band(0, 800, 2550, 800, (6 + 305) * 2)
                            .record(76, blt)
                            .record(76, stretch)
                            .band(800, 1600, 2550, 800, 6 + 283)
                            .record(76, sourceless)
                            .v;
  EXPECT_EQ(ReadFile(printer / "job-1.prn"), expected);
}

// Both image exports end to end: a 2 x 1 colour DIB placed with a clip of
// the whole page, and stretched at equal size, down to the spool file.
TEST_F(Pelo32Exports, ImagesReachTheSpoolFile) {
  ASSERT_EQ(StartDoc({}), 1);
  const std::vector<uint8_t> info = Bytes().u32(40).u32(2).u32(1).u16(1).u16(24).zeros(24).v;
  // Two 3-byte pixels fill six bytes, and two zero bytes pad the row to a multiple of four.
  const std::vector<uint8_t> bits = {1, 2, 3, 4, 5, 6, 0, 0};
  const std::vector<uint8_t> page = Bytes().u16(0).u16(0).u16(2550).u16(3300).v;
  const std::vector<uint8_t> box = Bytes().u16(40).u16(30).u16(2).u16(1).v;
  const std::vector<uint8_t> sourceBox = Bytes().u16(0).u16(0).u16(2).u16(1).v;
  const std::vector<uint8_t> clip = Bytes().u16(40).u16(30).u16(42).u16(31).v;
  std::vector<uint8_t> drawMode(32, 0);
  const auto p = [](const auto& v) { return reinterpret_cast<uintptr_t>(v.data()); };
  ASSERT_EQ(DIBitsToDevice32(0xABCD0000 | 20, 30, 0, 0, p(page), p(drawMode), p(bits), p(info), 0, 0, 0, 0), 1);
  ASSERT_EQ(StretchDIB32(p(box), p(sourceBox), p(bits), p(info), 0x00CC0020, p(drawMode), p(clip), 0, 0, 0, 0, 0),
            1);
  Call(OnePageDump32);
  ASSERT_EQ(CallEndDoc(), 1);

  // The one row with its neighbour rows below and above: itself, three times.
  const std::vector<uint8_t> rows = Bytes().raw(bits).raw(bits).raw(bits).v;
  // The position and size take 8 bytes and the three rows 24, which makes the 32 in the band
  // length below; the stretched record's 48 adds a source box and two 32-bit values.
  const auto dib = Bytes().u16(20).u16(30).u16(2).u16(1).raw(rows).v;
  const auto stretched =
      Bytes().u16(40).u16(30).u16(2).u16(1).u16(0).u16(0).u16(2).u16(1).u32(0x00CC0020).u32(24).raw(rows).v;
  const auto expected = Bytes()
                            .raw(ExpectedHeader(block, 59, 35, 59, 118, 0x1234, 1))
                            .u16(1)
                            .band(0, 800, 2550, 800, 6 + 32 + 6 + 48)
                            .record(80, dib)
                            .record(81, stretched)
                            .v;
  EXPECT_EQ(ReadFile(printer / "job-1.prn"), expected);
}

// The addresses are all null, so both calls must return 0 without reading through them.
TEST_F(Pelo32Exports, BlockTransfersNeedAJob) {
  EXPECT_EQ(BitBlt32(0, 0, 0, 0, 0, 1, 1, 0, 0, 0, 0, 0), 0);
  EXPECT_EQ(DevStretchBlt32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0), 0);
}

}  // namespace
