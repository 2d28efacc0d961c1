// Fotoquill: writes device-independent bitmaps to image files, the format
// chosen by the path's extension.
#pragma once

#include <cstddef>
#include <cstdint>

#if defined(_WIN32) && defined(FOTOQUILL_BUILDING_DLL)
#define FOTOQUILL_API __declspec(dllexport)
#elif defined(_WIN32) && defined(FOTOQUILL_DLL)
#define FOTOQUILL_API __declspec(dllimport)
#else
#define FOTOQUILL_API
#endif

class FOTOQUILL_API CImageRW {
 public:
  CImageRW();
  virtual ~CImageRW();
  CImageRW(const CImageRW&) = delete;
  CImageRW& operator=(const CImageRW&) = delete;

  // Writes the image to `path` (a Windows path; mapped below the root on the
  // host) in the format its extension names. `info` is a BITMAPINFOHEADER
  // followed by its colour table (up to 1064 bytes in all: infoSize says how
  // many are there); `bits` holds `bitsSize` bytes of rows, 4-byte padded,
  // bottom-up for a positive height. Nonzero when the whole file was
  // written; on failure no file of that name is left behind.
  virtual int WriteImage(const char* path, const uint8_t* info, size_t infoSize, const uint8_t* bits, size_t bitsSize);
};
