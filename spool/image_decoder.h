// Payload decoders for the image records: device-independent bitmaps
// (type 80) and stretched images (type 81), laid out as in
// recorder/image_record.h.
//
// Neither record stores its number of pixel rows; it follows from the pixel
// area and the row stride (4 x ceil(3 x pixels per row / 4)) and must be one
// of the row layouts the recorders write. A pixel area that is not a whole
// number of rows is reported at the start of its incomplete row, a row count
// that fits no layout at the start of the pixel area. The pixels themselves
// are not listed.
#pragma once

#include "spool/spool_reader.h"

namespace pelo::dump {

// Type 80: the destination and `height`, `height` + 1 (turned) or `height` + 2
// (unscaled, with neighbour rows) pixel rows of `width` pixels.
std::optional<PayloadProblem> DecodeImage(std::span<const uint8_t> payload, std::ostream& out,
                                          std::string_view indent);

// Type 81: the destination, the source size, the raster operation, the pixel
// byte count and `srcHeight` + 1 or `srcHeight` + 2 pixel rows of `srcWidth`
// pixels.
std::optional<PayloadProblem> DecodeStretchedImage(std::span<const uint8_t> payload,
                                                   std::ostream& out, std::string_view indent);

}  // namespace pelo::dump
