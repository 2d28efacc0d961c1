#include <csetjmp>
#include <cstdio>
#include <memory>
#include <new>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "dib.h"

namespace fotoquill {
namespace {

constexpr int kQuality = 90;

struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

// Appends the compressed data to a vector, a chunk at a time.
struct Destination {
  jpeg_destination_mgr pub;
  std::vector<uint8_t>* out;
  JOCTET chunk[65536];
};

void InitDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  dest->pub.next_output_byte = dest->chunk;
  dest->pub.free_in_buffer = sizeof dest->chunk;
}

void Append(j_compress_ptr cinfo, size_t count) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  try {
    dest->out->insert(dest->out->end(), dest->chunk, dest->chunk + count);
  } catch (const std::bad_alloc&) {
    ERREXIT(cinfo, JERR_OUT_OF_MEMORY);
  }
}

boolean EmptyOutputBuffer(j_compress_ptr cinfo) {
  Append(cinfo, sizeof Destination::chunk);
  InitDestination(cinfo);
  return TRUE;
}

void TermDestination(j_compress_ptr cinfo) {
  auto* dest = reinterpret_cast<Destination*>(cinfo->dest);
  Append(cinfo, sizeof dest->chunk - dest->pub.free_in_buffer);
}

void OnError(j_common_ptr cinfo) { std::longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnMessage(j_common_ptr) {}

// Only objects without destructors live in this frame, since the error
// manager leaves it by longjmp.
bool Write(jpeg_compress_struct* cinfo, ErrorManager* err, const DibView& dib, bool grey, JSAMPLE* row,
           Destination* dest) {
  if (setjmp(err->jump)) return false;
  jpeg_create_compress(cinfo);
  cinfo->dest = &dest->pub;
  cinfo->image_width = static_cast<JDIMENSION>(dib.width);
  cinfo->image_height = static_cast<JDIMENSION>(dib.height);
  cinfo->input_components = grey ? 1 : 3;
  cinfo->in_color_space = grey ? JCS_GRAYSCALE : JCS_RGB;
  jpeg_set_defaults(cinfo);
  jpeg_set_quality(cinfo, kQuality, TRUE);
  const int xdpi = DotsPerInch(dib.xPelsPerMeter);
  const int ydpi = DotsPerInch(dib.yPelsPerMeter);
  if (xdpi > 0 && ydpi > 0) {
    cinfo->density_unit = 1;  // dots per inch
    cinfo->X_density = static_cast<UINT16>(xdpi);
    cinfo->Y_density = static_cast<UINT16>(ydpi);
  }
  jpeg_start_compress(cinfo, TRUE);
  while (cinfo->next_scanline < cinfo->image_height) {
    const auto y = static_cast<int32_t>(cinfo->next_scanline);
    if (grey) {
      dib.GreyRow(y, row);
    } else {
      dib.RgbRow(y, row);
    }
    JSAMPROW rows[1] = {row};
    jpeg_write_scanlines(cinfo, rows, 1);
  }
  jpeg_finish_compress(cinfo);
  return true;
}

}  // namespace

// Baseline JPEG (JFIF), quality 90, 4:2:0 chroma subsampling as libjpeg sets
// it by default; grey images (grey palettes, 1 bit black and white, 16-bit
// grey) as 8-bit grey, all others as 8-bit colour. The JFIF density keeps
// the resolution in dots per inch.
bool EncodeJpeg(const DibView& dib, std::vector<uint8_t>* out) {
  const bool grey = dib.Grey();
  std::vector<JSAMPLE> row(static_cast<size_t>(dib.width) * (grey ? 1 : 3));
  out->clear();
  jpeg_compress_struct cinfo{};
  ErrorManager err{};
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = OnMessage;
  auto dest = std::make_unique<Destination>();
  dest->pub.init_destination = InitDestination;
  dest->pub.empty_output_buffer = EmptyOutputBuffer;
  dest->pub.term_destination = TermDestination;
  dest->out = out;
  const bool ok = Write(&cinfo, &err, dib, grey, row.data(), dest.get());
  jpeg_destroy_compress(&cinfo);
  if (!ok) out->clear();
  return ok;
}

}  // namespace fotoquill
