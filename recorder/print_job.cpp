#include "recorder/print_job.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <optional>
#include <utility>

#include "recorder/spool_stream.h"

namespace pelo {
namespace {

uint16_t MillimetresToDots(uint16_t millimetres, uint16_t resolution) {
  return TruncU16(static_cast<int64_t>(millimetres) * resolution * 10 / 254);
}

// A sheet that became final goes to the spill file, or is dropped when
// nothing will be sent (no printer, or the document is already lost).
void KeepFinalSheet(PrintJob& job, TileSheets& tile, Sheet& sheet) {
  if (!job.spill || job.documentLost) return;
  const std::optional<SpilledSheet> where = job.spill->Add(sheet);
  if (!where) {
    // What was spilled can no longer make a whole document: it goes now,
    // memory and disk alike.
    job.documentLost = true;
    job.spill.reset();
    for (TileSheets& t : job.sheetsOfTile) t.finalSheets = {};
    return;
  }
  tile.finalSheets.push_back(*where);
}

// Makes a new open sheet for every tile; the sheets open until now become
// final. sheetSerial counts only sheets that were really appended, so it
// stays one above the number of final sheets even when memory runs out.
void AppendSheetToEveryTile(PrintJob& job) {
  const uint16_t bandHeight = *BandHeightFor(job.settings.resolution());
  for (TileSheets& tile : job.sheetsOfTile) {
    Sheet sheet = CreateSheet(bandHeight);
    DivideIntoBands(sheet, job.settings.pageWidth(), job.settings.pageHeight());
    sheet.sheetNumber = TruncU16(job.sheetSerial + 1);
    // Room first, so that a sheet never leaves the open place without
    // reaching the list.
    tile.finalSheets.reserve(tile.finalSheets.size() + 1);
    Sheet finished = std::exchange(tile.open, std::move(sheet));
    ++job.sheetSerial;
    KeepFinalSheet(job, tile, finished);
  }
}

// Margins as held in landscape order, turned back to portrait order.
Margins TurnedToPortrait(const Margins& m) { return {m.bottom, m.left, m.top, m.right}; }
Margins TurnedToLandscape(const Margins& m) { return {m.top, m.right, m.bottom, m.left}; }

// The header, the page pairs, then every tile's final sheets from the spill
// file. False when the spill file could not be read back.
bool SendDocument(PrintJob& job) {
  SpoolWriter out(job.printerHandle.get());
  job.sheetTotal = TruncU16(job.sheetSerial - 1);
  if (job.settings.orientation() == 2) SetMargins(job.settings, TurnedToPortrait(GetMargins(job.settings)));
  const auto header = BuildSpoolHeader(job.settings, job.sheetTotal);
  out.Write(header.data(), header.size());
  out.Flush();
  if (out.failed()) return false;
  for (uint32_t i = 0; i < job.sheetTotal; ++i) {
    if (!job.printerHandle->StartPagePrinter() || !job.printerHandle->EndPagePrinter()) return false;
  }
  for (const TileSheets& tile : job.sheetsOfTile) {
    if (!job.spill->CopyTo(tile.finalSheets, out, *job.printerHandle)) return false;
  }
  out.Flush();
  return !out.failed();
}

}  // namespace

Band* PrintJob::BandOfCurrentSheet(int tile, size_t bandIndex) {
  if (tile < 0 || tile >= tileCount()) return nullptr;
  Sheet& sheet = currentSheet(tile);
  return bandIndex < sheet.bands.size() ? &sheet.bands[bandIndex] : nullptr;
}

bool PrintJob::AppendToCurrentSheet(int tile, size_t bandIndex, DrawRecord record) {
  Band* band = BandOfCurrentSheet(tile, bandIndex);
  if (band == nullptr) return false;
  AppendRecord(*band, std::move(record));
  return true;
}

SettingsProblem CheckSettings(const JobSettings& s) {
  if (!BandHeightFor(s.resolution())) return SettingsProblem::kResolution;
  if (s.pageWidth() == 0 || s.pageHeight() == 0) return SettingsProblem::kPageExtent;
  const uint16_t n = s.pagesPerSheet();
  if (n != 1 && n != 2 && n != 4 && n != 6) return SettingsProblem::kPagesPerSheet;
  const uint16_t t = s.tileCount();
  if (t != 1 && t != 4 && t != 9) return SettingsProblem::kTileCount;
  return SettingsProblem::kNone;
}

StartedJob StartDoc(const uint8_t* settingsBlock, const char* documentName, q455::RecorderPlatform& platform) {
  StartedJob started;
  if (settingsBlock == nullptr) return started;
  auto job = std::make_unique<PrintJob>();
  std::memcpy(job->settings.bytes.data(), settingsBlock, JobSettings::kSize);
  if (CheckSettings(job->settings) != SettingsProblem::kNone) return started;
  job->sheetTotal = 1;

  const uint16_t resolution = job->settings.resolution();
  const Margins mm = GetMargins(job->settings);
  SetMargins(job->settings, {MillimetresToDots(mm.left, resolution), MillimetresToDots(mm.top, resolution),
                             MillimetresToDots(mm.right, resolution), MillimetresToDots(mm.bottom, resolution)});
  job->cellIndex = 1;

  if (documentName != nullptr) {
    job->documentName.assign(documentName, ::strnlen(documentName, kDocumentNameRoom));
  }
  // Every tile starts with sheet number 1: the serial restarts per tile.
  const uint16_t bandHeight = *BandHeightFor(resolution);
  job->sheetsOfTile.resize(job->settings.tileCount());
  for (TileSheets& tile : job->sheetsOfTile) {
    job->sheetSerial = 0;
    tile.open = CreateSheet(bandHeight);
    DivideIntoBands(tile.open, job->settings.pageWidth(), job->settings.pageHeight());
    tile.open.sheetNumber = ++job->sheetSerial;
  }

  const std::string systemDirectory = platform.folders.GetSystemDirectoryA(kSystemDirectoryBuffer).value_or("");
  job->scaler = ScalerBinding(platform.loader.LoadLibraryA(systemDirectory + kScalerLibraryFile));

  job->printerHandle = platform.spooler.OpenPrinterA(job->settings.printerName());
  if (job->printerHandle) {
    job->spoolJobId = job->printerHandle->StartDocPrinterA(job->documentName, "RAW");
    if (job->spoolJobId == 0) {
      // A printer that takes no document is no better than a missing one.
      job->printerHandle->ClosePrinter();
      job->printerHandle.reset();
    } else {
      job->spill = std::make_unique<SheetSpill>(platform.folders, platform.files);
    }
  }
  started.printerOpened = job->printerHandle != nullptr;
  started.job = std::move(job);
  return started;
}

bool OnePageDump(PrintJob& job) {
  if (job.cellIndex != job.settings.pagesPerSheet()) {
    ++job.cellIndex;
    return !job.documentLost;
  }
  job.cellIndex = 1;
  AppendSheetToEveryTile(job);
  return !job.documentLost;
}

bool EndDoc(std::unique_ptr<PrintJob> job, const uint8_t* driverBlock) {
  if (!job) return false;
  bool complete = false;
  try {
    if (driverBlock != nullptr) job->settings.setEndDocValue(LoadU16(driverBlock + settings_offset::kEndDocValue));
    // A partly filled sheet of several pages is closed so that it is sent.
    if (job->settings.pagesPerSheet() != 1 && job->cellIndex != 1) AppendSheetToEveryTile(*job);
    if (job->settings.reverseOrder() != 0) {
      for (TileSheets& tile : job->sheetsOfTile) std::reverse(tile.finalSheets.begin(), tile.finalSheets.end());
    }
    complete = !job->printerHandle || (!job->documentLost && SendDocument(*job));
  } catch (const std::bad_alloc&) {
    // Out of memory while finishing: a document that could not be sent
    // whole is aborted rather than printed in part.
    complete = false;
  }
  if (job->printerHandle) {
    // A spooler that loses bytes or refuses the end has no whole document:
    // it is aborted, so nothing prints in part, and the caller learns it.
    if (complete && !job->printerHandle->EndDocPrinter()) complete = false;
    if (!complete) job->printerHandle->AbortPrinter();
    job->printerHandle->ClosePrinter();
  }
  job.reset();
  return complete;
}

void AbandonJob(std::unique_ptr<PrintJob> job) {
  if (!job) return;
  if (job->printerHandle) {
    job->printerHandle->AbortPrinter();
    job->printerHandle->ClosePrinter();
  }
}

void SetToLandscape(PrintJob& job) {
  JobSettings& s = job.settings;
  if (s.orientation() != 1) return;
  SetMargins(s, TurnedToLandscape(GetMargins(s)));
  s.setOrientation(2);
  if (s.pageWidth() < s.pageHeight()) {
    const uint16_t w = s.pageWidth();
    s.setPageWidth(s.pageHeight());
    s.setPageHeight(w);
  }
}

void SetToPortrait(PrintJob& job) {
  JobSettings& s = job.settings;
  if (s.orientation() != 2) return;
  SetMargins(s, TurnedToPortrait(GetMargins(s)));
  s.setOrientation(1);
  if (s.pageHeight() < s.pageWidth()) {
    const uint16_t h = s.pageHeight();
    s.setPageHeight(s.pageWidth());
    s.setPageWidth(h);
  }
}

void DeviceSelectBitmap(q455::RecorderPlatform& platform) {
  const std::string folder = platform.folders.GetTempPathA(kTempPathBuffer).value_or("");
  platform.files.TouchForAppend(folder + "GDI.dat");
}

}  // namespace pelo
