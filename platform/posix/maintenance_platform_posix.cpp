#include <algorithm>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <string>

#include "platform/headless_dialog_host.h"
#include "platform/maintenance_platform.h"
#include "platform/posix/defaults_posix.h"
#include "playback/picture_io.h"

namespace q455 {
namespace {

// What a dialog's picture controls showed when it ended, as PNG files named
// <prefix>-<dialog>-<control>.png, so a person can look at them; a failure
// is said on the error stream.
void WritePictures(const HeadlessDialogRun& run, const std::string& prefix) {
  for (const HeadlessControl& control : run.controls) {
    const DibPicture& picture = control.picture;
    if (control.kind != ControlKind::kPicture || !picture.Valid()) continue;
    pelo::playback::Raster raster(picture.width, picture.height);
    // Both hold blue, green, red; the raster's rows go from the top down.
    for (int y = 0; y < picture.height; ++y) {
      const uint8_t* from = picture.bits.data() + static_cast<size_t>(picture.height - 1 - y) * picture.Stride();
      std::copy(from, from + 3 * static_cast<size_t>(picture.width), raster.Row(y));
    }
    const std::string path = prefix + "-" + std::to_string(run.resourceId) + "-" + std::to_string(control.id) + ".png";
    std::string error;
    if (!pelo::playback::WritePng(raster, path, {}, &error)) {
      std::cerr << "dialog " << run.resourceId << ": picture " << control.id << " not written: " << error << "\n";
    }
  }
}

// A dialog as it was when it ended, for a person at the terminal: its
// caption and result, then every control that shows a text.
void ShowEnd(const HeadlessDialogRun& run) {
  std::cerr << "dialog " << run.resourceId << " \"" << run.caption << "\" ended with " << run.result << "\n";
  for (const HeadlessControl& c : run.controls) {
    if (c.text.empty() || c.kind == ControlKind::kPicture) continue;
    std::string text;
    for (char ch : c.text) text += ch == '\n' ? std::string("\\n") : std::string(1, ch);
    std::cerr << "  " << WindowClassName(c.kind) << " " << c.id << ": \"" << text << "\"\n";
  }
}

// Dialogs on the host run headless; Q455_DIALOG_SCRIPT may name the script
// that plays the user. A script that cannot be used cancels every dialog
// rather than confirming what nobody chose. Q455_DIALOG_SHOW=1 writes each
// dialog's texts to the error stream as it ends; Q455_DIALOG_PICTURES=PREFIX
// keeps its pictures.
HeadlessDialogHost& DefaultDialogHost() {
  static const std::unique_ptr<HeadlessDialogHost> host = [] {
    const char* path = std::getenv("Q455_DIALOG_SCRIPT");
    if (path == nullptr || path[0] == '\0') return std::make_unique<HeadlessDialogHost>(DialogScript{}, std::cerr);
    ParsedDialogScript parsed = LoadDialogScriptFile(path);
    auto h = std::make_unique<HeadlessDialogHost>(std::move(parsed.script), std::cerr);
    if (parsed.error) h->FailRun("dialog script: " + Describe(*parsed.error));
    return h;
  }();
  static const bool endsWatched = [] {
    const char* prefix = std::getenv("Q455_DIALOG_PICTURES");
    const char* show = std::getenv("Q455_DIALOG_SHOW");
    const std::string picturePrefix = prefix != nullptr ? prefix : "";
    const bool showEnd = show != nullptr && std::string(show) == "1";
    if (!picturePrefix.empty() || showEnd) {
      host->SetDialogEndedHandler([picturePrefix, showEnd](const HeadlessDialogRun& run) {
        if (showEnd) ShowEnd(run);
        if (!picturePrefix.empty()) WritePictures(run, picturePrefix);
      });
    }
    return true;
  }();
  (void)endsWatched;
  return *host;
}

}  // namespace

MaintenancePlatform& DefaultMaintenancePlatform() {
  static MaintenancePlatform platform{posix::DefaultLibraryLoader(),
                                      posix::DefaultSystemFolders(),
                                      DefaultDialogHost(),
                                      DefaultDialogHost(),
                                      posix::DefaultHelpViewer(),
                                      posix::DefaultFileReader(),
                                      posix::DefaultModuleResources()};
  return platform;
}

}  // namespace q455
