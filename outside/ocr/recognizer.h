// Runs Tesseract on one image and turns its result into the page model.
#pragma once

#include <string>

#include "outside/ocr/text_layout.h"

struct Pix;

namespace q455::ocr {

// Recognises English text ("eng" from Tesseract's tessdata folder, which
// TESSDATA_PREFIX can move). False with a reason in `error` when the
// recognition data cannot be loaded or recognition fails; a page without
// text is a success with no blocks.
bool RecognizePage(Pix* image, Page& page, std::string& error);

}  // namespace q455::ocr
