// Destinations for tests: they record what the transfer loop asks of
// them and keep a copy of every image delivered.
#pragma once

#include <algorithm>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "scanner/scan_host_dialog.h"
#include "scanner/testing/fake_twain_driver.h"

namespace q455::scanner::testing {

// Records every call as a line ("save-dialog deep=0", "file <path>",
// "print", "program ocr=1 app=<path>").
class RecordingDestinations final : public Destinations {
 public:
  // The save dialog makes the file it names, as the real one does:
  // "<folder>\\Image<n>.bmp".
  bool RunSaveDialog(CScanHostDialog& host, bool deep) override {
    Log("save-dialog deep=" + std::to_string(deep));
    if (duringDialog) duringDialog();
    const bool ok = saveAnswers.empty() ? true : saveAnswers[std::min(saves++, saveAnswers.size() - 1)];
    if (ok) {
      host.outputFile = folder + "\\Image" + std::to_string(++named) + ".bmp";
      host.platform().files.WriteFile(host.outputFile, "");
      host.outputFileCreated = true;
    } else {
      host.outputFile.clear();
    }
    return ok;
  }
  bool RunPrintSetup(CScanHostDialog&) override {
    Log("print-setup");
    if (duringDialog) duringDialog();
    return true;
  }
  bool RunOcrOutputDialog(CScanHostDialog&) override {
    Log("ocr-dialog");
    return true;
  }
  bool DeliverToFile(CScanHostDialog& host, const ScanImage& image) override {
    Keep(image);
    Log("file " + host.outputFile);
    host.platform().files.WriteFile(host.outputFile, "written");
    return deliveryResult;
  }
  bool Print(CScanHostDialog&, const ScanImage& image) override {
    Keep(image);
    Log("print");
    return deliveryResult;
  }
  bool DeliverToProgram(CScanHostDialog& host, const ScanImage& image, bool useOcr) override {
    Keep(image);
    Log("program ocr=" + std::to_string(useOcr) + " app=" + host.appPath);
    if (!deliveryResult) host.ShowMessage(12);
    return deliveryResult;
  }

  // Where the save dialog puts its files.
  std::string folder = "C:\\out";
  std::vector<bool> saveAnswers;
  // Runs while a dialog is open (a real one keeps the window's messages
  // flowing).
  std::function<void()> duringDialog;
  bool deliveryResult = true;
  std::vector<std::string> calls;
  std::vector<FakePage> delivered;

 private:
  void Log(const std::string& call) {
    std::lock_guard lock(mutex_);
    calls.push_back(call);
  }
  void Keep(const ScanImage& image) {
    std::lock_guard lock(mutex_);
    delivered.push_back({image.info, std::vector<uint8_t>(image.bits.get(), image.bits.get() + image.byteCount)});
  }
  std::mutex mutex_;
  size_t saves = 0;
  int named = 0;
};

}  // namespace q455::scanner::testing
