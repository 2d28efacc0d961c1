/*
 * Encodes a DibView as a single-image TIFF held in a byte vector. EncodeTiff opens libtiff on a
 * MemoryFile whose callbacks read, write and seek in the caller's vector; WriteDirectory then
 * chooses the sample format, sets the tags and feeds the rows top first. The tags have to be
 * complete before the first row, since libtiff derives scanline and strip sizes from them. When
 * WriteDirectory fails or throws, the handle is closed first and the vector emptied after it.
 */
#include <tiffio.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "dib.h"

namespace fotoquill {
namespace {

// The file libtiff writes, held in memory so that a failure leaves nothing.
struct MemoryFile {
  std::vector<uint8_t>* data;
  // May lie past the end after a seek; the next write then fills the gap with zeros.
  uint64_t pos = 0;
};

// Copies at most what is left: with 10 bytes held and pos 8, a request for 4 returns 2. At or past
// the end it returns 0.
tmsize_t ReadProc(thandle_t handle, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size < 0 || f->pos >= f->data->size()) return 0;
  const size_t n = std::min<size_t>(static_cast<size_t>(size), f->data->size() - f->pos);
  std::memcpy(buf, f->data->data() + f->pos, n);
  f->pos += n;
  return static_cast<tmsize_t>(n);
}

// Overwrites in place and grows the vector only when a write passes its end, because libtiff goes
// back to fill in offsets. Running out of memory becomes -1, as an exception must not unwind
// through libtiff's C frames.
tmsize_t WriteProc(thandle_t handle, void* buf, tmsize_t size) {
  auto* f = static_cast<MemoryFile*>(handle);
  if (size < 0) return -1;
  try {
    const size_t end = static_cast<size_t>(f->pos) + static_cast<size_t>(size);
    if (end > f->data->size()) f->data->resize(end);
    std::memcpy(f->data->data() + f->pos, buf, static_cast<size_t>(size));
    f->pos = end;
  } catch (const std::bad_alloc&) {
    return -1;
  }
  return size;
}

// SEEK_SET keeps base 0. A negative offset arrives wrapped in the unsigned type, and the addition
// wraps it back.
toff_t SeekProc(thandle_t handle, toff_t offset, int whence) {
  auto* f = static_cast<MemoryFile*>(handle);
  uint64_t base = 0;
  if (whence == SEEK_CUR) base = f->pos;
  if (whence == SEEK_END) base = f->data->size();
  f->pos = base + offset;
  return f->pos;
}

int CloseProc(thandle_t) { return 0; }
toff_t SizeProc(thandle_t handle) { return static_cast<MemoryFile*>(handle)->data->size(); }
// 0 means no mapping, so libtiff reads through ReadProc instead.
int MapProc(thandle_t, void**, toff_t*) { return 0; }
void UnmapProc(thandle_t, void*, toff_t) {}

// A nonzero result marks the message as handled, which keeps libtiff from passing it to its global
// handlers.
int QuietError(TIFF*, void*, const char*, const char*, va_list) { return 1; }

bool WriteDirectory(TIFF* tif, const DibView& dib) {
  const uint32_t width = static_cast<uint32_t>(dib.width);
  const int inversion = dib.BlackWhiteInversion();
  const bool grey = dib.Grey();
  const bool rgb = dib.bitCount == 24 || dib.bitCount == 48;
  const bool mapped = !rgb && !grey;
  uint16_t bits = 8;
  uint16_t samples = rgb ? 3 : 1;
  uint16_t photometric = rgb ? PHOTOMETRIC_RGB : mapped ? PHOTOMETRIC_PALETTE : PHOTOMETRIC_MINISBLACK;
  if (dib.bitCount == 16 || dib.bitCount == 48) bits = 16;
  // A grey 1-bit image with a negative inversion stays at 8 bits, and GreyRow expands it below.
  if (dib.bitCount == 1 && (inversion >= 0 || mapped)) bits = 1;
  if (inversion == 1) photometric = PHOTOMETRIC_MINISWHITE;
  const bool predictor = bits >= 8 && !mapped;

  bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) && TIFFSetField(tif, TIFFTAG_IMAGELENGTH, dib.height) &&
            TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, bits) && TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, samples) &&
            TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, photometric) &&
            TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG) &&
            TIFFSetField(tif, TIFFTAG_ORIENTATION, ORIENTATION_TOPLEFT) &&
            TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_LZW) &&
            TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, 0));
  // This tag belongs to the LZW codec, so it can be set only after the compression.
  if (ok && predictor) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, PREDICTOR_HORIZONTAL);
  const int xdpi = DotsPerInch(dib.xPelsPerMeter);
  const int ydpi = DotsPerInch(dib.yPelsPerMeter);
  if (ok && xdpi > 0 && ydpi > 0) {
    ok = TIFFSetField(tif, TIFFTAG_XRESOLUTION, static_cast<float>(xdpi)) &&
         TIFFSetField(tif, TIFFTAG_YRESOLUTION, static_cast<float>(ydpi)) &&
         TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, RESUNIT_INCH);
  }
  std::vector<uint16_t> map;
  if (ok && mapped) {
    // One 16-bit entry per index and channel, 2^bits entries.
    const size_t n = size_t{1} << bits;
    map.assign(3 * n, 0);
    for (size_t i = 0; i < n && i < dib.palette.size(); ++i) {
      // Multiplying by 257 spreads 8 bits over 16: 0xFF becomes 0xFFFF and 0x80 becomes 0x8080.
      // Entries beyond the palette stay black.
      map[i] = static_cast<uint16_t>(dib.palette[i].r * 257);
      map[n + i] = static_cast<uint16_t>(dib.palette[i].g * 257);
      map[2 * n + i] = static_cast<uint16_t>(dib.palette[i].b * 257);
    }
    ok = TIFFSetField(tif, TIFFTAG_COLORMAP, map.data(), map.data() + n, map.data() + 2 * n);
  }
  if (!ok) return false;

  // Without the bitmap's row padding: 37 pixels of 1 bit take 5 bytes here.
  std::vector<uint8_t> row(static_cast<size_t>(TIFFScanlineSize(tif)));
  if (row.empty()) return false;
  for (int32_t y = 0; y < dib.height; ++y) {
    const uint8_t* in = dib.Row(y);
    if (bits == 1 || (mapped && bits == 8)) {
      if (bits == 1) {
        std::copy(in, in + row.size(), row.begin());
      } else {
        std::copy(in, in + dib.width, row.begin());
      }
    } else if (grey && bits == 8) {
      dib.GreyRow(y, row.data());
    } else if (dib.bitCount == 24) {
      dib.RgbRow(y, row.data());
    } else {
      // 16 bits per sample in the host's order, as libtiff takes them.
      auto* to = reinterpret_cast<uint16_t*>(row.data());
      const int channels = dib.bitCount == 48 ? 3 : 1;
      for (int32_t x = 0; x < dib.width; ++x) {
        for (int c = 0; c < channels; ++c) {
          // For x = 1, c = 0 (red) the sample is read from byte 10 of the bitmap row and stored at
          // to[3].
          const int from = channels == 3 ? 2 - c : 0;  // blue, green, red in the bitmap
          const uint8_t* s = in + 2 * (static_cast<size_t>(x) * channels + from);
          to[static_cast<size_t>(x) * channels + c] = static_cast<uint16_t>(s[0] | s[1] << 8);
        }
      }
    }
    if (TIFFWriteScanline(tif, row.data(), static_cast<uint32_t>(y), 0) < 0) return false;
  }
  // Checked here because TIFFClose returns nothing.
  return TIFFWriteDirectory(tif) != 0;
}

}  // namespace

// Baseline TIFF with LZW compression (with the horizontal predictor for grey
// and colour samples), strips of about 8 KB, the resolution in dots per
// inch. Black and white stays 1 bit (min-is-black or min-is-white as the
// palette says), grey palettes and 16-bit grey become grey of 8 or 16 bits,
// other palettes keep their colour map, 24 and 48 bits become RGB of 8 or
// 16 bits per sample.
bool EncodeTiff(const DibView& dib, std::vector<uint8_t>* out) {
  out->clear();
  MemoryFile file{out};
  TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
  if (options == nullptr) return false;
  TIFFOpenOptionsSetErrorHandlerExtR(options, QuietError, nullptr);
  TIFFOpenOptionsSetWarningHandlerExtR(options, QuietError, nullptr);
  TIFF* tif = TIFFClientOpenExt("fotoquill", "w", &file, ReadProc, WriteProc, SeekProc, CloseProc, SizeProc, MapProc,
                                UnmapProc, options);
  TIFFOpenOptionsFree(options);
  if (tif == nullptr) return false;
  bool ok = false;
  try {
    ok = WriteDirectory(tif, dib);
  } catch (...) {
    // Closing can still write through the MemoryFile, so it comes before the clear.
    TIFFClose(tif);
    out->clear();
    throw;
  }
  TIFFClose(tif);
  if (!ok) out->clear();
  return ok;
}

}  // namespace fotoquill
