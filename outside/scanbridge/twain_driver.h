// Scanbridge: the TWAIN wrapper the scan program links against. One object
// drives the source manager and one data source for one window.
//
// Every call returns nonzero on success. Data-source events reach the
// program as window messages posted to the window given to OpenSM and
// EnableDS; the program hands every message of that window to TwainFilter,
// which tells which of them are the source's events.
//
// On the host the data sources are SANE devices (twain_driver_sane.cpp); on
// Windows the vendor's library implements this interface.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(SCANBRIDGE_BUILDING_DLL)
#define SCANBRIDGE_API __declspec(dllexport)
#elif defined(_WIN32) && defined(SCANBRIDGE_DLL)
#define SCANBRIDGE_API __declspec(dllimport)
#else
#define SCANBRIDGE_API
#endif

namespace scanbridge {
// A window handle: the HWND on Windows, a host window queue's handle on the host.
using WindowHandle = uintptr_t;

// TwainFilter's answers.
inline constexpr int kNotSourceEvent = 0;
inline constexpr int kTransferReady = 257;  // MSG_XFERREADY
inline constexpr int kCloseRequest = 258;   // MSG_CLOSEDSREQ

// Source names are 34-byte zero-terminated fields; GetAllDriverName fills up
// to kMaxSources of them, one after another, and an empty one after the
// last when there is room.
inline constexpr size_t kSourceNameSize = 34;
inline constexpr size_t kMaxSources = 10;

// DoMemXfer's information block: a BITMAPINFOHEADER (40 bytes,
// little-endian) followed by room for 256 RGBQUAD colour entries.
inline constexpr size_t kBitmapInfoSize = 1064;

// TWAIN pixel types (GetCapImageType).
inline constexpr int kPixelTypeBw = 0;
inline constexpr int kPixelTypeGray = 1;
inline constexpr int kPixelTypeRgb = 2;
}  // namespace scanbridge

// The wrapper's transfer record. The program reads only imageBytes.
struct tagScanData {
  uint32_t imageBytes = 0;   // size of the image bits (bottom-up DIB rows)
  uint32_t width = 0;        // pixels
  uint32_t height = 0;       // rows
  uint32_t bytesPerRow = 0;  // padded to 4 bytes
};

class SCANBRIDGE_API CTwainDriver {
 public:
  CTwainDriver();
  virtual ~CTwainDriver();
  CTwainDriver(const CTwainDriver&) = delete;
  CTwainDriver& operator=(const CTwainDriver&) = delete;

  virtual int LoadSM();
  virtual int OpenSM(scanbridge::WindowHandle window);
  virtual int CloseSM(scanbridge::WindowHandle window);
  virtual int UnloadSM();

  // Fills `names` (kMaxSources fields of kSourceNameSize bytes) with the
  // data sources whose product names begin with `match` (every source when
  // `match` is empty); an empty field follows the last. Nonzero when at
  // least one was found.
  virtual int GetAllDriverName(char* names, const char* match);
  // The default data source among those `match` selects, into a field of
  // kSourceNameSize bytes.
  virtual int GetDefaultDriverName(char* name, const char* match);

  virtual int OpenDS(const char* name);
  // With showUi 1 the source shows its own interface and, when the user
  // scans, posts the transfer-ready event once per scan; the program then
  // takes the scan's pages with DoMemXfer until the information request
  // fails. The close request follows when the source is done.
  virtual int EnableDS(int showUi, scanbridge::WindowHandle window);
  virtual int DisableDS(int showUi, scanbridge::WindowHandle window);
  virtual int CloseDS();

  // kTransferReady, kCloseRequest, or kNotSourceEvent for a message that
  // is not the open source's.
  virtual int TwainFilter(scanbridge::WindowHandle window, uint32_t message, uintptr_t wParam, intptr_t lParam);

  // With `buffer` null: fills the kBitmapInfoSize-byte `info` block and
  // data->imageBytes for the pending page. With a buffer of
  // data->imageBytes bytes: the page's bits into it, which ends the page.
  // Zero when no page is pending (the batch has ended) or the scan failed.
  virtual int DoMemXfer(uint8_t* info, uint8_t* buffer, tagScanData* data);
  // Abandons the pending page.
  virtual int CancelXfer();
  // The pixel type of the coming page into *pixelType (kPixelType*).
  virtual int GetCapImageType(int* pixelType);

 private:
  struct Impl;
  Impl* impl_ = nullptr;
};
