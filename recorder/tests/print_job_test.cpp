/*
 * Runs whole print jobs against a fake platform and compares the bytes and calls that reach the
 * fake spooler with streams built by hand. A test starts a job, appends records to the open sheet
 * of a tile, ends pages with OnePageDump and hands the job to EndDoc or AbandonJob, after which it
 * must not be used. Finished sheets wait in a spill file until EndDoc sends the header, which
 * already needs the total sheet count, and then the sheets. Later tests make spill and spooler
 * calls fail one position at a time and expect an abort with no file or connection left behind.
 */
#include "recorder/print_job.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/fakes/fake_recorder_platform.h"
#include "recorder/tests/test_support.h"

namespace pelo {
namespace {

using testing::Bytes;
using testing::ExpectedHeader;
using testing::MakeSettings;
using testing::SettingsFields;

// Holds the fake platform and the settings block for one test. The fake is a fixture member and
// jobs are locals of the test body, so the platform outlives the jobs that use it.
class PrintJobTest : public ::testing::Test {
 protected:
  // Keeps the settings in the fixture because the expected header is built from the same block
  // later. A second call overwrites the block, so expectations for an earlier job must be built
  // before it.
  StartedJob Start(const SettingsFields& f, const char* name = "doc") {
    block = MakeSettings(f);
    return StartDoc(block.data(), name, fake.platform);
  }
  // A one-byte type-76 record in the top band of a tile's open sheet, so
  // each sheet can be told apart in the stream.
  static void Mark(PrintJob& job, int tile, uint8_t marker) {
    DrawRecord r = MakeRecord(76, 1);
    r.payload[0] = marker;
    ASSERT_TRUE(job.AppendToCurrentSheet(tile, 0, std::move(r)));
  }
  // Pages 1..n, each marked on tile 0 and ended.
  static void PrintMarkedPages(PrintJob& job, uint8_t pages) {
    for (uint8_t page = 1; page <= pages; ++page) {
      Mark(job, 0, page);
      OnePageDump(job);
    }
  }
  // A sheet is a 2-byte band count followed by its bands. Only the top band has records here, so
  // the count is 1. A record takes 6 bytes plus its payload, hence 7 per marker.
  static Bytes& MarkedLetterSheet(Bytes& b, const std::vector<uint8_t>& markers) {
    b.u16(1).band(0, 800, 2550, 800, static_cast<uint32_t>(7 * markers.size()));
    for (uint8_t m : markers) b.record(76, {m});
    return b;
  }
  // Letter at 300 dpi with margins 5, 3, 5, 10 mm: 59, 35, 59, 118 dots.
  std::vector<uint8_t> LetterHeader(uint16_t sheetTotal) const {
    return ExpectedHeader(block, 59, 35, 59, 118, 0x1234, sheetTotal);
  }
  // The call log of a document that succeeds: the 114-byte header first, then the start and end
  // calls for the sheets, and only then the sheet data in one write. The pages argument counts
  // sheets over all tiles, not document pages.
  std::vector<std::string> DocumentLog(int pages, uint32_t streamBytes) const {
    std::vector<std::string> log = {"OpenPrinterA(Q455)", "StartDocPrinterA(doc,RAW)", "WritePrinter:114"};
    for (int i = 0; i < pages; ++i) {
      log.push_back("StartPagePrinter");
      log.push_back("EndPagePrinter");
    }
    log.push_back("WritePrinter:" + std::to_string(streamBytes));
    log.push_back("EndDocPrinter");
    log.push_back("ClosePrinter");
    return log;
  }

  q455::fakes::FakeRecorderPlatform fake;
  std::array<uint8_t, 112> block{};
};

TEST_F(PrintJobTest, ThreePagesOnePerSheetAreSentInPageOrder) {
  auto started = Start({});
  ASSERT_TRUE(started.job);
  EXPECT_TRUE(started.printerOpened);
  PrintJob& job = *started.job;
  PrintMarkedPages(job, 3);
  // Ending a page opens the next sheet at once, so the serial is already 4 after three pages. That
  // untouched fourth sheet must not be sent or counted in the header.
  EXPECT_EQ(job.sheetSerial, 4);
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  expected.raw(LetterHeader(3));
  for (uint8_t page = 1; page <= 3; ++page) MarkedLetterSheet(expected, {page});
  EXPECT_EQ(fake.spooler.written, expected.v);
  EXPECT_EQ(fake.spooler.log, DocumentLog(3, 3 * (2 + 12 + 7)));
  EXPECT_EQ(fake.spooler.openConnections, 0);
}

TEST_F(PrintJobTest, FivePagesFourPerSheetCloseTheHalfFilledSheet) {
  SettingsFields f;
  f.pagesPerSheet = 4;
  auto started = Start(f);
  PrintJob& job = *started.job;
  for (uint8_t page = 1; page <= 5; ++page) {
    // Cells count from 1 and wrap after the fourth, so page 5 is again in cell 1, on a new sheet.
    EXPECT_EQ(job.cellIndex, (page - 1) % 4 + 1) << "page " << int(page);
    Mark(job, 0, page);
    OnePageDump(job);
  }
  // A cell index above 1 means that the open sheet already holds a page, which is how a
  // half-filled sheet can be told from a fresh one when the document ends.
  EXPECT_EQ(job.cellIndex, 2);
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  expected.raw(LetterHeader(2));
  MarkedLetterSheet(expected, {1, 2, 3, 4});
  MarkedLetterSheet(expected, {5});
  EXPECT_EQ(fake.spooler.written, expected.v);
}

TEST_F(PrintJobTest, FourPagesFourPerSheetSendOneSheet) {
  SettingsFields f;
  f.pagesPerSheet = 4;
  auto started = Start(f);
  PrintMarkedPages(*started.job, 4);
  // Back at cell 1 the open sheet is fresh, so EndDoc must not add a second, empty sheet.
  EXPECT_EQ(started.job->cellIndex, 1);
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  expected.raw(LetterHeader(1));
  MarkedLetterSheet(expected, {1, 2, 3, 4});
  EXPECT_EQ(fake.spooler.written, expected.v);
}

TEST_F(PrintJobTest, PosterTilesAreSentTileByTile) {
  SettingsFields f;
  f.tileCount = 4;
  auto started = Start(f);
  PrintJob& job = *started.job;
  ASSERT_EQ(job.tileCount(), 4);
  EXPECT_EQ(job.sheetSerial, 1) << "every tile's first sheet is number 1";
  for (uint8_t page = 1; page <= 2; ++page) {
    // The marker carries tile and page, so tile 2, page 1 is 33 and a sheet sent out of place can
    // be recognised.
    for (int tile = 0; tile < 4; ++tile) Mark(job, tile, static_cast<uint8_t>(tile * 16 + page));
    OnePageDump(job);
  }
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  // Four tiles of two sheets make 8. The stream runs through both sheets of one tile before the
  // next tile begins, although the pages were recorded across all tiles.
  expected.raw(LetterHeader(8));
  for (int tile = 0; tile < 4; ++tile) {
    for (uint8_t page = 1; page <= 2; ++page) MarkedLetterSheet(expected, {static_cast<uint8_t>(tile * 16 + page)});
  }
  EXPECT_EQ(fake.spooler.written, expected.v);
  EXPECT_EQ(fake.spooler.log, DocumentLog(8, 8 * (2 + 12 + 7)));
}

TEST_F(PrintJobTest, PosterSheetsWithManyBandsKeepEveryTilesBandsApart) {
  SettingsFields f;
  f.tileCount = 9;
  f.resolution = 600;
  f.pageWidth = 5100;
  // 6600 / 400 is 16.5, so the seventeenth band holds only the last 200 rows.
  f.pageHeight = 6600;  // 17 bands of 400 rows per sheet
  auto started = Start(f);
  PrintJob& job = *started.job;
  for (int tile = 0; tile < 9; ++tile) {
    ASSERT_EQ(job.currentSheet(tile).bands.size(), 17u);
    DrawRecord r = MakeRecord(76, 1);
    r.payload[0] = static_cast<uint8_t>(tile);
    // Each tile marks another band, from 8 up to 16, so a record stored under the wrong tile or
    // band changes the stream.
    ASSERT_TRUE(job.AppendToCurrentSheet(tile, static_cast<size_t>(8 + tile), std::move(r)));
  }
  OnePageDump(job);
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  expected.raw(ExpectedHeader(block, 118, 70, 118, 236, 0x1234, 9));
  for (int tile = 0; tile < 9; ++tile) {
    const uint16_t top = static_cast<uint16_t>((8 + tile) * 400);
    // Tile 8 marks band 16, which starts at row 6400 and ends with the page at 6600.
    const uint16_t height = tile == 8 ? 200 : 400;
    expected.u16(1).band(top, static_cast<uint16_t>(top + height), 5100, height, 7).record(76, {static_cast<uint8_t>(tile)});
  }
  EXPECT_EQ(fake.spooler.written, expected.v);
}

TEST_F(PrintJobTest, ReverseOrderSendsTheLastPageFirst) {
  SettingsFields f;
  f.reverseOrder = 1;
  auto started = Start(f);
  PrintMarkedPages(*started.job, 3);
  EndDoc(std::move(started.job), nullptr);

  Bytes expected;
  expected.raw(LetterHeader(3));
  for (uint8_t page : {3, 2, 1}) MarkedLetterSheet(expected, {page});
  EXPECT_EQ(fake.spooler.written, expected.v);
}

TEST_F(PrintJobTest, EmptyPagesAreSentWithTheFiller) {
  auto started = Start({});
  OnePageDump(*started.job);
  EndDoc(std::move(started.job), nullptr);
  // A page without records still counts as a sheet and gets filler content, so the sheet total and
  // the stream stay in step.
  EXPECT_EQ(fake.spooler.written, Bytes().raw(LetterHeader(1)).fillerSheet(800, 2550).v);
}

TEST_F(PrintJobTest, MarginsBecomeDotsAndTheDriverBlockGivesTheEndValue) {
  SettingsFields f;
  f.resolution = 600;
  f.pageWidth = 5100;
  f.pageHeight = 6600;
  auto started = Start(f);
  EXPECT_EQ(started.job->settings.marginLeft(), 118);
  // 3 mm at 600 dpi is 70.87 dots; 70 shows that the fraction is dropped.
  EXPECT_EQ(started.job->settings.marginTop(), 70);
  EXPECT_EQ(started.job->settings.marginRight(), 118);
  EXPECT_EQ(started.job->settings.marginBottom(), 236);
  OnePageDump(*started.job);
  std::vector<uint8_t> driverBlock(68, 0);
  // The end value is read from bytes 66 and 67, low byte first, so 0x21, 0x43 gives 0x4321 in
  // place of the 0x1234 used without a driver block.
  driverBlock[66] = 0x21;
  driverBlock[67] = 0x43;
  EndDoc(std::move(started.job), driverBlock.data());

  const auto header = ExpectedHeader(block, 118, 70, 118, 236, 0x4321, 1);
  ASSERT_GE(fake.spooler.written.size(), header.size());
  EXPECT_EQ(std::vector<uint8_t>(fake.spooler.written.begin(), fake.spooler.written.begin() + 114), header);
}

TEST_F(PrintJobTest, TurningThePageRotatesMarginsOnceAndSwapsExtents) {
  auto started = Start({});
  PrintJob& job = *started.job;
  SetToPortrait(job);  // already portrait: nothing changes
  EXPECT_EQ(GetMargins(job.settings).left, 59);
  SetToLandscape(job);
  // The second call must do nothing. Turning again would move the margins another quarter and swap
  // the extents back.
  SetToLandscape(job);
  // In landscape, left takes the old top (35), top the old right (59), right the old bottom (118)
  // and bottom the old left (59).
  const Margins m = GetMargins(job.settings);
  EXPECT_EQ(m.left, 35);
  EXPECT_EQ(m.top, 59);
  EXPECT_EQ(m.right, 118);
  EXPECT_EQ(m.bottom, 59);
  EXPECT_EQ(job.settings.orientation(), 2);
  EXPECT_EQ(job.settings.pageWidth(), 3300);
  EXPECT_EQ(job.settings.pageHeight(), 2550);
  OnePageDump(job);
  EndDoc(std::move(started.job), nullptr);

  // The header carries landscape extents and orientation, margins back in
  // portrait order; the bands are those of the upright sheet.
  auto landscape = block;
  testing::Put16(landscape, 4, 3300);
  testing::Put16(landscape, 6, 2550);
  testing::Put16(landscape, 60, 2);
  EXPECT_EQ(fake.spooler.written, Bytes()
                                      .raw(ExpectedHeader(landscape, 59, 35, 59, 118, 0x1234, 1))
                                      .fillerSheet(800, 2550)
                                      .v);
}

TEST_F(PrintJobTest, LandscapeJobSendsMarginsInPortraitOrder) {
  SettingsFields f;
  f.orientation = 2;
  f.pageWidth = 3300;
  f.pageHeight = 2550;
  // Four different margins are needed here: with two equal ones, as in the default settings, a
  // swap between them would go unnoticed.
  f.marginLeft = 10, f.marginTop = 20, f.marginRight = 30, f.marginBottom = 40;  // 118, 236, 354, 472 dots
  auto started = Start(f);
  // The job starts in landscape, so this call really turns the margins and the next one has to
  // undo it exactly.
  SetToPortrait(*started.job);
  SetToLandscape(*started.job);
  OnePageDump(*started.job);
  EndDoc(std::move(started.job), nullptr);
  // SetToPortrait then SetToLandscape restores the landscape order; the
  // header turns it back: left takes bottom, top takes left, and so on.
  auto header = ExpectedHeader(block, 472, 118, 236, 354, 0x1234, 1);
  EXPECT_EQ(std::vector<uint8_t>(fake.spooler.written.begin(), fake.spooler.written.begin() + 114), header);
}

TEST_F(PrintJobTest, DocumentThatCannotBeSentWholeIsAborted) {
  auto started = Start({});
  OnePageDump(*started.job);
  // Set after the page has ended, so the failure strikes inside EndDoc. The log then shows neither
  // a header nor a page call before the abort.
  fake.spooler.writeThrowsBadAlloc = true;
  EXPECT_FALSE(EndDoc(std::move(started.job), nullptr));
  EXPECT_EQ(fake.spooler.log, (std::vector<std::string>{"OpenPrinterA(Q455)", "StartDocPrinterA(doc,RAW)",
                                                        "AbortPrinter", "ClosePrinter"}));
  EXPECT_EQ(fake.spooler.openConnections, 0);
}

TEST_F(PrintJobTest, MissingPrinterStillRecordsButSendsNothing) {
  fake.spooler.printers.clear();
  auto started = Start({});
  // The job exists even without a printer, so callers can go on recording. Only printerOpened
  // tells them that nothing will come out.
  ASSERT_TRUE(started.job);
  EXPECT_FALSE(started.printerOpened);
  Mark(*started.job, 0, 1);
  OnePageDump(*started.job);
  // True here means that nothing went wrong, not that anything was printed.
  EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
  EXPECT_TRUE(fake.spooler.written.empty());
  EXPECT_EQ(fake.spooler.log, std::vector<std::string>{"OpenPrinterA(Q455)"});
}

struct RefusedCase {
  const char* what;
  SettingsFields fields;
};

// Edits a copy of the default settings, so that a refused case differs from a valid one only in
// the field it names. The lambdas must not capture anything, since they are passed as plain
// function pointers.
SettingsFields With(void (*edit)(SettingsFields&)) {
  SettingsFields f;
  edit(f);
  return f;
}

class RefusedSettings : public ::testing::TestWithParam<RefusedCase> {};

TEST_P(RefusedSettings, CreateNoJobAndTouchNothing) {
  q455::fakes::FakeRecorderPlatform fake;
  const auto block = MakeSettings(GetParam().fields);
  const StartedJob started = StartDoc(block.data(), "doc", fake.platform);
  EXPECT_FALSE(started.job);
  // The settings must be checked before the printer is opened or the library loaded; otherwise a
  // refused job would leave resources behind with no job to release them.
  EXPECT_TRUE(fake.spooler.log.empty());
  EXPECT_TRUE(fake.loader.requested.empty());
}

INSTANTIATE_TEST_SUITE_P(
    Settings, RefusedSettings,
    ::testing::Values(RefusedCase{"resolution 0", With([](SettingsFields& f) { f.resolution = 0; })},
                      RefusedCase{"resolution 1200", With([](SettingsFields& f) { f.resolution = 1200; })},
                      RefusedCase{"page width 0", With([](SettingsFields& f) { f.pageWidth = 0; })},
                      RefusedCase{"page height 0", With([](SettingsFields& f) { f.pageHeight = 0; })},
                      RefusedCase{"0 pages per sheet", With([](SettingsFields& f) { f.pagesPerSheet = 0; })},
                      RefusedCase{"3 pages per sheet", With([](SettingsFields& f) { f.pagesPerSheet = 3; })},
                      RefusedCase{"8 pages per sheet", With([](SettingsFields& f) { f.pagesPerSheet = 8; })},
                      RefusedCase{"0 tiles", With([](SettingsFields& f) { f.tileCount = 0; })},
                      RefusedCase{"2 tiles", With([](SettingsFields& f) { f.tileCount = 2; })},
                      RefusedCase{"16 tiles", With([](SettingsFields& f) { f.tileCount = 16; })}),
    [](const auto& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so "resolution 0"
      // becomes "resolution_0". Two cases must not end up with the same name.
      std::string name = info.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST_F(PrintJobTest, NullSettingsCreateNoJob) {
  EXPECT_FALSE(StartDoc(nullptr, "doc", fake.platform).job);
}

TEST_F(PrintJobTest, LongDocumentNameIsCutAndNullNameIsEmpty) {
  const std::string longName(2000, 'n');
  auto started = Start({}, longName.c_str());
  // The name is cut to 1059 characters and the job still starts.
  EXPECT_EQ(started.job->documentName, std::string(1059, 'n'));
  auto unnamed = Start({}, nullptr);
  EXPECT_EQ(unnamed.job->documentName, "");
  // A null name reaches the spooler as an empty string, not as a null pointer.
  EXPECT_EQ(fake.spooler.log.back(), "StartDocPrinterA(,RAW)");
}

TEST_F(PrintJobTest, AbandonedJobAbortsItsDocument) {
  auto started = Start({});
  Mark(*started.job, 0, 1);
  OnePageDump(*started.job);
  AbandonJob(std::move(started.job));
  // The finished sheet is dropped too: abandoning sends nothing, not even the header.
  EXPECT_TRUE(fake.spooler.written.empty());
  EXPECT_EQ(fake.spooler.log, (std::vector<std::string>{"OpenPrinterA(Q455)", "StartDocPrinterA(doc,RAW)",
                                                        "AbortPrinter", "ClosePrinter"}));
}

TEST_F(PrintJobTest, ScalingLibraryComesFromTheSystemFolderAndIsFreedAtTheEnd) {
  fake.loader.libraries["C:\\WINDOWS\\system32\\Quenpix.dll"] = {};
  auto started = Start({});
  EXPECT_TRUE(started.job->scaler.loaded());
  // The system folder is asked for once, with a buffer of 260; a temporary folder lookup would add
  // another entry to this list.
  EXPECT_EQ(fake.folders.bufferSizes, std::vector<size_t>{260});
  EndDoc(std::move(started.job), nullptr);
  EXPECT_EQ(fake.loader.loaded, 1);
  EXPECT_EQ(fake.loader.freed, 1);

  // With no system folder the path is just the separator and the file name. No library is
  // registered under it, so the job runs with its scaler unloaded.
  fake.folders.systemDirectory.reset();
  auto withoutFolder = Start({});
  EXPECT_EQ(fake.loader.requested.back(), "\\Quenpix.dll");
  EXPECT_FALSE(withoutFolder.job->scaler.loaded());
}

TEST_F(PrintJobTest, DeviceSelectBitmapTouchesGdiDatInTheTemporaryFolder) {
  DeviceSelectBitmap(fake.platform);
  fake.folders.tempPath.reset();
  DeviceSelectBitmap(fake.platform);
  // The temporary folder already ends in a backslash, so the name is simply appended. Without a
  // folder the bare name is used, which is relative to the current directory.
  EXPECT_EQ(fake.files.touched, (std::vector<std::string>{"C:\\TEMP\\GDI.dat", "GDI.dat"}));
  EXPECT_EQ(fake.folders.bufferSizes, (std::vector<size_t>{256, 256}));
}

TEST_F(PrintJobTest, AppendingOutsideTheSheetIsRefused) {
  auto started = Start({});
  // A letter sheet of 3300 rows has five bands of up to 800, so index 4 is the last valid one and
  // 5 is refused. With a single tile, 0 is the only valid tile index.
  EXPECT_FALSE(started.job->AppendToCurrentSheet(0, 5, MakeRecord(76, 1)));
  EXPECT_FALSE(started.job->AppendToCurrentSheet(1, 0, MakeRecord(76, 1)));
  EXPECT_FALSE(started.job->AppendToCurrentSheet(-1, 0, MakeRecord(76, 1)));
  EXPECT_TRUE(started.job->AppendToCurrentSheet(0, 4, MakeRecord(76, 1)));
}

// ---------------------------------------------------------------------------
// Final sheets live in the spill file, not in memory.

TEST_F(PrintJobTest, FinalSheetsMoveToTheSpillFileAsPagesEnd) {
  SettingsFields f;
  f.tileCount = 4;
  auto started = Start(f);
  PrintJob& job = *started.job;
  EXPECT_TRUE(fake.files.spillFolders.empty()) << "no file before a sheet is final";
  for (uint8_t page = 1; page <= 2; ++page) {
    for (int tile = 0; tile < 4; ++tile) Mark(job, tile, static_cast<uint8_t>(tile * 16 + page));
    EXPECT_TRUE(OnePageDump(job));
    // Every final sheet is 2 + 12 + 7 bytes in the stream, and the open
    // sheets hold nothing of the pages before.
    EXPECT_EQ(fake.files.largestSpill, 4u * page * 21);
    for (int tile = 0; tile < 4; ++tile) {
      EXPECT_EQ(job.sheetsOfTile[tile].finalSheets.size(), page);
      EXPECT_EQ(job.currentSheet(tile).bands[0].recordCount(), 0u);
    }
  }
  // One file serves all tiles and pages; it is created with the first final sheet and not again
  // for later ones.
  EXPECT_EQ(fake.files.spillFolders, std::vector<std::string>{"C:\\TEMP\\"});
  EXPECT_EQ(fake.files.liveSpillFiles, 1);
  EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
  EXPECT_EQ(fake.files.liveSpillFiles, 0) << "the spill file goes with the job";
  EXPECT_EQ(fake.spooler.written.size(), 114u + 8 * 21);
}

TEST_F(PrintJobTest, ReversedSheetsAreReadBackOneByOneAndLargeOnesInPieces) {
  // Three pages of 5 MiB each: more than one piece of the copy back each.
  SettingsFields f;
  f.reverseOrder = 1;
  auto started = Start(f);
  PrintJob& job = *started.job;
  // A sheet slightly over 5 MiB does not fit in one piece of the copy, so a reader that handles a
  // single piece would lose the end of it.
  constexpr uint32_t kSize = 5u << 20;
  for (uint8_t page = 1; page <= 3; ++page) {
    DrawRecord r = MakeRecord(76, kSize);
    // The start value depends on the page, so sheets of equal size sent in the wrong order still
    // differ.
    for (uint32_t i = 0; i < kSize; ++i) r.payload[i] = static_cast<uint8_t>(i * 31 + page);
    ASSERT_TRUE(job.AppendToCurrentSheet(0, 1, std::move(r)));
    OnePageDump(job);
  }
  EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));

  Bytes expected;
  expected.raw(LetterHeader(3));
  for (uint8_t page = 3; page >= 1; --page) {
    std::vector<uint8_t> payload(kSize);
    for (uint32_t i = 0; i < kSize; ++i) payload[i] = static_cast<uint8_t>(i * 31 + page);
    // The record was put in band 1, rows 800 to 1600, and the band's byte count includes the
    // record's 6 bytes in front of the payload.
    expected.u16(1).band(800, 1600, 2550, 800, 6 + kSize).record(76, payload);
  }
  EXPECT_TRUE(fake.spooler.written == expected.v);
  EXPECT_EQ(fake.files.readCalls, 6u) << "two pieces per sheet";
}

TEST_F(PrintJobTest, WithoutAPrinterNoSpillFileIsMade) {
  fake.spooler.printers.clear();
  auto started = Start({});
  PrintMarkedPages(*started.job, 3);
  EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
  EXPECT_TRUE(fake.files.spillFolders.empty());
}

TEST_F(PrintJobTest, AbandonedJobRemovesItsSpillFile) {
  auto started = Start({});
  PrintMarkedPages(*started.job, 2);
  EXPECT_EQ(fake.files.liveSpillFiles, 1);
  AbandonJob(std::move(started.job));
  EXPECT_EQ(fake.files.liveSpillFiles, 0);
}

// A small document: two tiles, three pages, reverse order, the last sheet
// closed by EndDoc. Spill faults at every position must abort the document
// without sending a byte of it.
class SpillFaultTest : public PrintJobTest {
 protected:
  // Clears the counters, logs and fault switches between runs in one test. The members are
  // assigned in place, so their addresses do not change. Call it only when the previous job has
  // ended.
  void Fresh() {
    fake.spooler = {};
    fake.folders = {};
    fake.files = {};
  }
  // Runs the document; the results of every OnePageDump and of EndDoc.
  std::pair<std::vector<bool>, bool> RunDocument() {
    SettingsFields f;
    f.tileCount = 4;
    f.pagesPerSheet = 2;
    f.reverseOrder = 1;
    auto started = Start(f);
    std::vector<bool> pageResults;
    for (uint8_t page = 1; page <= 5; ++page) {
      for (int tile = 0; tile < 4; ++tile) Mark(*started.job, tile, page);
      pageResults.push_back(OnePageDump(*started.job));
    }
    const bool ended = EndDoc(std::move(started.job), nullptr);
    return {pageResults, ended};
  }
  // Not even the header may have been written, so a lost sheet has to be noticed before EndDoc
  // starts sending.
  void ExpectAbortedUnsent() {
    EXPECT_TRUE(fake.spooler.written.empty());
    EXPECT_EQ(fake.spooler.log, (std::vector<std::string>{"OpenPrinterA(Q455)", "StartDocPrinterA(doc,RAW)",
                                                          "AbortPrinter", "ClosePrinter"}));
    EXPECT_EQ(fake.files.liveSpillFiles, 0);
  }
};

TEST_F(SpillFaultTest, FailingWriteAtAnyPositionAbortsTheDocument) {
  const auto clean = RunDocument();
  ASSERT_TRUE(clean.second);
  // Twelve small sheets, one write each: four closed by page 2, four by
  // page 4 and four by EndDoc.
  ASSERT_EQ(fake.files.appendCalls, 12u);
  for (uint64_t failing = 1; failing <= 12; ++failing) {
    SCOPED_TRACE("failing append " + std::to_string(failing));
    Fresh();
    fake.files.failAppendFrom = failing;
    const auto [pages, ended] = RunDocument();
    // The page at which the failure shows. With append 5 failing, pages 1 to 3 succeed and 4 and 5
    // fail. Page 5 closes no sheet, so its false shows that the job remembers the loss. The value
    // 6 lies past the last page: only EndDoc reports it.
    const size_t lostAtPage = failing <= 4 ? 2 : failing <= 8 ? 4 : 6;
    for (size_t page = 1; page <= 5; ++page) EXPECT_EQ(pages[page - 1], page < lostAtPage) << "page " << page;
    EXPECT_FALSE(ended);
    ExpectAbortedUnsent();
  }
}

TEST_F(SpillFaultTest, SpillFileThatCannotBeMadeAbortsTheDocument) {
  struct Case {
    const char* what;
    void (*arrange)(q455::fakes::FakeRecorderPlatform&);
  };
  const Case cases[] = {
      {"creation refused", [](q455::fakes::FakeRecorderPlatform& p) { p.files.spillCreateFails = true; }},
      {"no temporary folder", [](q455::fakes::FakeRecorderPlatform& p) { p.folders.tempPath.reset(); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.arrange(fake);
    const auto [pages, ended] = RunDocument();
    // Page 1 only half fills its sheets and needs no file yet. Page 2 is the first to need one,
    // and the failure stays for the pages after it.
    EXPECT_EQ(pages, (std::vector<bool>{true, false, false, false, false}));
    EXPECT_FALSE(ended);
    ExpectAbortedUnsent();
  }
}

TEST_F(SpillFaultTest, SpillFileThatCannotBeReadBackAbortsTheDocument) {
  fake.files.spillReadFails = true;
  const auto [pages, ended] = RunDocument();
  // The sheets are read back only in EndDoc, so the pages cannot report this failure.
  EXPECT_EQ(pages, std::vector<bool>(5, true));
  EXPECT_FALSE(ended);
  // Only the end of the log is compared, because sending may already have begun when the read
  // fails.
  EXPECT_EQ(fake.spooler.log.back(), "ClosePrinter");
  EXPECT_EQ(fake.spooler.log[fake.spooler.log.size() - 2], "AbortPrinter");
  EXPECT_EQ(std::count(fake.spooler.log.begin(), fake.spooler.log.end(), "EndDocPrinter"), 0);
  EXPECT_EQ(fake.files.liveSpillFiles, 0);
}

// A spooler that loses the printer part way (a queue removed, a scheduler
// gone) must not see its document ended, and the caller must learn it.
TEST_F(SpillFaultTest, SpoolerFailuresAbortTheDocumentAndEndDocSaysSo) {
  const auto clean = RunDocument();
  ASSERT_TRUE(clean.second);
  // Taken from the clean run before Fresh resets the counter; it sets how many write positions are
  // tried below.
  const uint64_t writes = fake.spooler.writeCalls;
  ASSERT_GE(writes, 2u) << "the header and the sheets are separate writes";
  struct Case {
    std::string what;
    void (*arrange)(q455::fakes::FakePrinterSpooler&, uint64_t);
    uint64_t n;
  };
  std::vector<Case> cases = {
      {"page calls fail", [](q455::fakes::FakePrinterSpooler& s, uint64_t) { s.pageCallsFail = true; }, 0},
      {"end refused", [](q455::fakes::FakePrinterSpooler& s, uint64_t) { s.endDocFails = true; }, 0},
  };
  // The position travels through n because a plain function pointer cannot capture it. The two
  // cases above have n = 0, meaning that no write is made to fail.
  for (uint64_t n = 1; n <= writes; ++n) {
    cases.push_back({"write " + std::to_string(n) + " fails",
                     [](q455::fakes::FakePrinterSpooler& s, uint64_t from) { s.failWritesFrom = from; }, n});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Fresh();
    c.arrange(fake.spooler, c.n);
    const auto [pages, ended] = RunDocument();
    // The pages go to the spill file and not to the spooler, so EndDoc's result is the only sign
    // of these failures.
    EXPECT_EQ(pages, std::vector<bool>(5, true));
    EXPECT_FALSE(ended);
    ASSERT_GE(fake.spooler.log.size(), 2u);
    EXPECT_EQ(fake.spooler.log[fake.spooler.log.size() - 2], "AbortPrinter");
    EXPECT_EQ(fake.spooler.log.back(), "ClosePrinter");
    EXPECT_EQ(fake.spooler.openConnections, 0);
    EXPECT_EQ(fake.files.liveSpillFiles, 0);
    // Nothing is written after the first failed write.
    if (c.n != 0) {
      EXPECT_EQ(fake.spooler.writeCalls, c.n);
    }
  }
}

TEST_F(PrintJobTest, PrinterThatTakesNoDocumentActsAsMissing) {
  fake.spooler.startDocFails = true;
  auto started = Start({});
  ASSERT_TRUE(started.job);
  EXPECT_FALSE(started.printerOpened);
  Mark(*started.job, 0, 1);
  EXPECT_TRUE(OnePageDump(*started.job));
  EXPECT_TRUE(EndDoc(std::move(started.job), nullptr));
  // The connection is closed straight away. Neither AbortPrinter nor EndDocPrinter is called, as
  // no document was started that they could apply to.
  EXPECT_EQ(fake.spooler.log,
            (std::vector<std::string>{"OpenPrinterA(Q455)", "StartDocPrinterA(doc,RAW)", "ClosePrinter"}));
  EXPECT_EQ(fake.spooler.openConnections, 0);
  EXPECT_EQ(fake.files.spillFolders.size(), 0u) << "no spill file for a document that goes nowhere";
}

}  // namespace
}  // namespace pelo
