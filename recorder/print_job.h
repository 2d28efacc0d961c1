// PrintJob: the one document being recorded, from StartDoc32 to EndDoc32.
//
// The job owns its open sheets with their bands, records and payloads, the
// spill file that holds its final sheets, the printer connection and the
// scaling library; destroying it frees them all and removes the spill file.
// Nothing reaches the spooler while pages are drawn: the document is sent
// whole by EndDoc.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/recorder_platform.h"
#include "recorder/display_list.h"
#include "recorder/job_settings.h"
#include "recorder/scaler_binding.h"
#include "recorder/sheet_spill.h"
#include "recorder/work_buffers.h"

namespace pelo {

inline constexpr int kMaxTiles = 9;
// The document name keeps at most this many characters.
inline constexpr size_t kDocumentNameRoom = 1059;
// Buffer sizes of the folder lookups, as the Windows calls are made.
inline constexpr size_t kSystemDirectoryBuffer = 260;
inline constexpr size_t kTempPathBuffer = 256;

// One tile's sheets: the final ones in stream order, as they lie in the
// spill file, and the open one, which receives records and is never sent.
struct TileSheets {
  std::vector<SpilledSheet> finalSheets;
  Sheet open;
};

struct PrintJob {
  uint16_t sheetSerial = 0;
  JobSettings settings;
  uint16_t sheetTotal = 1;
  std::vector<TileSheets> sheetsOfTile;
  // Present while the printer is open; without a printer, final sheets are
  // dropped, as nothing will be sent.
  std::unique_ptr<SheetSpill> spill;
  // A final sheet could not be kept: the document can no longer be sent
  // whole, and EndDoc aborts it.
  bool documentLost = false;
  std::string documentName;
  uint32_t spoolJobId = 0;
  std::unique_ptr<q455::PrinterConnection> printerHandle;
  uint16_t cellIndex = 1;
  ScalerBinding scaler;
  WorkBuffers work;

  int tileCount() const { return static_cast<int>(sheetsOfTile.size()); }
  Sheet& currentSheet(int tile) { return sheetsOfTile[static_cast<size_t>(tile)].open; }

  // The band of a tile's open sheet, or null when the sheet has no such band.
  Band* BandOfCurrentSheet(int tile, size_t bandIndex);
  // Appends to a band of a tile's open sheet, in constant time; false (and
  // nothing appended) when the band does not exist.
  bool AppendToCurrentSheet(int tile, size_t bandIndex, DrawRecord record);
};

// Why a settings block cannot start a job; kNone when it can.
enum class SettingsProblem { kNone, kResolution, kPageExtent, kPagesPerSheet, kTileCount };
SettingsProblem CheckSettings(const JobSettings& settings);

struct StartedJob {
  std::unique_ptr<PrintJob> job;  // null when the settings were refused
  bool printerOpened = false;
};

// Creates a job from the caller's 112-byte settings block: margins turned
// into dots, a first sheet per tile, the scaling library loaded, the printer
// opened and a raw document started. A job whose printer could not be
// opened is still created (printerOpened false) and records as usual.
// Throws std::bad_alloc when memory runs out.
StartedJob StartDoc(const uint8_t* settingsBlock, const char* documentName, q455::RecorderPlatform& platform);

// Ends the page just drawn: the next cell of the same sheet, or a new sheet
// for every tile when the sheet is full; the sheets that were open become
// final and move to the spill file. False when the document is lost (a
// final sheet could not be written to the spill file, now or before).
bool OnePageDump(PrintJob& job);

// Sends the document (header, page pairs, sheets) when the printer is open,
// ends and closes the spool document, and frees the job. `driverBlock`, when
// not null, supplies the header's endDocValue at its byte offset 66. When
// memory runs out before the document is complete, or a final sheet could
// not be written to or read back from the spill file, the spool document is
// aborted instead of ended and the result is false.
bool EndDoc(std::unique_ptr<PrintJob> job, const uint8_t* driverBlock);

// Drops a job that is replaced before its end: its started spool document
// is aborted, nothing is sent, and everything is freed.
void AbandonJob(std::unique_ptr<PrintJob> job);

void SetToLandscape(PrintJob& job);
void SetToPortrait(PrintJob& job);

// Creates (when missing) the empty file "GDI.dat" in the temporary folder.
void DeviceSelectBitmap(q455::RecorderPlatform& platform);

}  // namespace pelo
