// A dialog description as the bytes of an in-memory dialog template, the
// classic layout DialogBoxIndirectParamA takes (not the extended one):
//
//   header   style u32 @0 (popup, caption, system menu, modal frame, font),
//            extended style u32 @4 (0), item count u16 @8, x i16 @10,
//            y i16 @12, cx i16 @14, cy i16 @16
//   then     menu (u16 0: none), class (u16 0: the dialog class), caption
//            (UTF-16, zero-terminated), font points u16, face name (UTF-16,
//            zero-terminated)
//   items    each starting at a multiple of 4 from the template's start:
//            style u32 @0 (ControlStyle), extended style u32 @4 (0),
//            x @8, y @10, cx @12, cy @14 (i16), id u16 @16 (kNoId: 0xFFFF),
//            then the window class name (UTF-16, zero-terminated), the title
//            (UTF-16, zero-terminated, or 0xFFFF and an ordinal: a picture's
//            bitmap "#N"), and u16 0 (no creation data)
//
// Texts are 8-bit Windows-1252, as the A functions take them; each byte
// becomes one UTF-16 unit, and a text ends at its first zero byte, as a C
// string would. The template must be placed at a 4-byte boundary, which
// a std::vector's storage is.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/dialog.h"

namespace q455 {

// The template's bytes, or nothing (an empty vector) for a description
// DialogDescriptionProblem rejects or whose font size is no 16-bit size.
std::vector<uint8_t> BuildDialogTemplate(const DialogDescription &description);

// The bitmap resource a picture control's text names as "#N" (N decimal,
// 0 to 65535), or nothing: then the text is an ordinary title.
std::optional<uint16_t> BitmapOrdinal(std::string_view text);

// One Windows-1252 byte as the UTF-16 unit it stands for (the five bytes
// 1252 leaves unassigned keep their value, as Windows converts them).
uint16_t Cp1252ToUtf16(uint8_t byte);

}  // namespace q455
