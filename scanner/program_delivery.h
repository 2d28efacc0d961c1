// Delivery of an image to a configured program, directly or through the
// OCR program first.
#pragma once

#include <string>

#include "scanner/scan_host_dialog.h"

namespace q455::scanner {

// The first "<prefix><n><extension>" in `folder` (with its trailing
// separator), n from 1, that names no file yet.
std::string FreeNumberedName(ScanFiles& files, const std::string& folder, const std::string& prefix,
                             const std::string& extension);

// The temporary image's extension: ".tif" for 16 or 48 bits per pixel,
// ".bmp" otherwise, but ".jpg" for a browser without OCR when the image has
// more than one bit per pixel.
std::string TemporaryImageExtension(const std::string& appPath, uint16_t bitCount, bool useOcr);

// Writes the image to a temporary file and starts the program in
// `appPath` with it, or runs OCR on it first. False (after message 12) only
// when the temporary image cannot be written.
bool DeliverImageToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr);

// Runs the OCR program on `imagePath` into `ocrOutputFile`, or into a new
// temporary text file that is then opened with the destination program.
void RunOcr(CScanHostDialog& host, const std::string& imagePath);

// The registry key that names the OCR program.
inline constexpr char kOcrAppPathsKey[] = "Software\\Microsoft\\Windows\\CurrentVersion\\App Paths\\sprint.exe";

}  // namespace q455::scanner
