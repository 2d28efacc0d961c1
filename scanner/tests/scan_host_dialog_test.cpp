// The scan program's start-up, data-source handling and transfer loop,
// driven through a fake TWAIN wrapper and in-memory ports.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "platform/code_page.h"
#include "platform/fakes/fake_scan_platform.h"
#include "scanner/scan_host_dialog.h"
#include "scanner/select_source_dialog.h"
#include "scanner/string_table.h"
#include "scanner/testing/fake_twain_driver.h"
#include "scanner/testing/recording_destinations.h"
#include "scanner/zorvex_program.h"

namespace q455::scanner {
namespace {

using fakes::FakeScanPlatform;
using testing::FakePage;
using testing::FakeTwainDriver;
using testing::FakeTwainScript;
using testing::kFakeSourceMessage;
using testing::MakeFakePage;
using testing::RecordingDestinations;

// Runs the scan program, or just its window, against fakes and checks the order of what it did.
// ProgramRun wires them together: the fake source posts its events into the fake window's queue,
// the window's code calls the driver, which logs the calls, and the recording destinations note
// dialogs and deliveries. A test first sets up registry, files, pages and failures, then starts
// the program once and compares the logs afterwards. Messages posted before the start wait in the
// queue until the window runs.
const std::string kKey = "Software\\Quillmark\\ZorvexScan-Q455MF\\V1.03";
const std::string kDefaultSource = "ZorvexScan-Q455MF V1.03";
constexpr uint32_t kErrorBox = 0x00040010;

// One run of the program against the fakes.
struct ProgramRun {
  explicit ProgramRun(DialogScript script = {}) : fake(std::move(script)) {
    // Captures this, as Factory() does, so a ProgramRun must stay where it was built and not be
    // copied or moved.
    twain.post = [this](uint32_t message, uintptr_t wParam, intptr_t lParam) {
      fake.windows.Post(message, wParam, lParam);
    };
    fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", "1");
    fake.registry.Set(RegistryHive::kCurrentUser, kKey, "UICaption", "Scan Panel");
  }

  int Start() {
    return RunZorvexMfp(fake.platform, strings, SystemCodePage(), Factory(), destinations, "ZorvexMFP");
  }
  // The window alone, for tests that adjust it before it runs.
  int StartWindow(size_t imageMemoryLimit) {
    // Goes past RunZorvexMfp and so past its check for a second instance. The limit has to be set
    // before the window runs, since the pages are handled inside RunMainWindow.
    CScanHostDialog host(fake.platform, strings, SystemCodePage(), Factory(), destinations);
    host.imageMemoryLimit = imageMemoryLimit;
    return fake.windows.RunMainWindow(host);
  }
  TwainFactory Factory() {
    // The driver writes into this object's log, which outlives it; that is how its destruction can
    // appear as the last entry.
    return [this] { return std::make_unique<FakeTwainDriver>(twain, log); };
  }
  std::vector<std::string> Messages() const {
    std::vector<std::string> texts;
    for (const HeadlessMessage& m : fake.dialogs.messages()) texts.push_back(m.text);
    return texts;
  }
  size_t Count(const std::string& call) const { return std::count(log.begin(), log.end(), call); }

  FakeScanPlatform fake;
  FakeTwainScript twain;
  std::vector<std::string> log;
  RecordingDestinations destinations;
  EmbeddedStringTable strings;
};

using Log = std::vector<std::string>;
// The manager is loaded and opened twice: a first pass closes it again at once, and only the
// second goes on to find and open the source. Defined after kDefaultSource, because it is built
// from it during static initialisation.
const Log kStartUp = {"LoadSM",
                      "OpenSM",
                      "CloseSM",
                      "UnloadSM",
                      "LoadSM",
                      "OpenSM",
                      "GetAllDriverName ZorvexScan-Q455MF",
                      "GetDefaultDriverName ZorvexScan-Q455MF",
                      "OpenDS " + kDefaultSource,
                      "EnableDS 1"};

Log Concat(Log a, const Log& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// The lock is asked for before anything else and found held. The exit code is 0, the same as after
// a normal run.
TEST(ScanProgramStart, SecondInstanceEndsAtOnceWithoutWindowOrMessage) {
  ProgramRun run;
  run.fake.locks.held.insert("ZorvexMFP");
  EXPECT_EQ(run.Start(), 0);
  EXPECT_EQ(run.fake.locks.created, Log{"ZorvexMFP"});
  EXPECT_FALSE(run.fake.windows.ran);
  EXPECT_TRUE(run.log.empty());
  EXPECT_TRUE(run.Messages().empty());
}

// Closing runs the opening steps backwards: disable, close the source, close and unload the
// manager, destroy the driver. The 500 ms pause is only recorded by the fake, so the test does not
// wait.
TEST(ScanProgramStart, OpensTheSourceAndClosesOnItsRequestHalfASecondLater) {
  ProgramRun run;  // no pages: the source asks to be closed at once
  EXPECT_EQ(run.Start(), 0);
  EXPECT_EQ(run.log, Concat(kStartUp, {"DisableDS 1", "CloseDS", "CloseSM", "UnloadSM", "~CTwainDriver"}));
  EXPECT_EQ(run.fake.threads.sleeps, std::vector<uint32_t>{500});
  EXPECT_EQ(run.fake.windows.events, (Log{"destroy", "quit 0"}));
  EXPECT_TRUE(run.Messages().empty());
}

TEST(ScanProgramStart, EveryFailingStepEndsSilentlyAfterReleasingWhatItOpened) {
  // The number says which call of that name fails: LoadSM and OpenSM come twice in a start, so 2
  // lets the first pass succeed. Steps called once use 0.
  struct Case {
    std::string failing;
    int which;
    Log expected;
  };
  const Log firstPass = {"LoadSM", "OpenSM", "CloseSM", "UnloadSM"};
  // The manager is closed and unloaded whichever step failed, even after a failed LoadSM. CloseDS
  // joins in from OpenDS on, also when OpenDS itself failed, and DisableDS does not appear because
  // enabling did not succeed.
  const std::vector<Case> cases = {
      {"LoadSM", 1, {"LoadSM", "CloseSM", "UnloadSM", "~CTwainDriver"}},
      {"OpenSM", 1, {"LoadSM", "OpenSM", "CloseSM", "UnloadSM", "~CTwainDriver"}},
      {"LoadSM", 2, Concat(firstPass, {"LoadSM", "CloseSM", "UnloadSM", "~CTwainDriver"})},
      {"OpenSM", 2, Concat(firstPass, {"LoadSM", "OpenSM", "CloseSM", "UnloadSM", "~CTwainDriver"})},
      {"GetAllDriverName", 0,
       Concat(firstPass, {"LoadSM", "OpenSM", "GetAllDriverName ZorvexScan-Q455MF", "CloseSM", "UnloadSM",
                          "~CTwainDriver"})},
      {"OpenDS", 0, Concat(Log(kStartUp.begin(), kStartUp.end() - 1), {"CloseDS", "CloseSM", "UnloadSM", "~CTwainDriver"})},
      {"EnableDS", 0, Concat(kStartUp, {"CloseDS", "CloseSM", "UnloadSM", "~CTwainDriver"})},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.failing + " #" + std::to_string(c.which));
    ProgramRun run;
    run.twain.failing[c.failing] = c.which;
    EXPECT_EQ(run.Start(), 0);
    EXPECT_EQ(run.log, c.expected);
    EXPECT_EQ(run.fake.windows.events, Log{"destroy"});
    EXPECT_TRUE(run.Messages().empty());
  }
}

// A missing default is no failure, unlike a missing list of names. Neither listed name is the one
// opened, so the list does not limit what OpenDS is given.
TEST(ScanProgramStart, WithoutADefaultSourceTheFirstListedIsKept) {
  ProgramRun run;
  run.twain.failing["GetDefaultDriverName"] = 0;
  run.twain.sources = {"ZorvexScan-Q455MF A", "ZorvexScan-Q455MF B"};
  run.Start();
  // The source opened is still the one "source.dat" chooses.
  EXPECT_EQ(run.Count("OpenDS " + kDefaultSource), 1u);
  EXPECT_EQ(run.Count("EnableDS 1"), 1u);
}

// One character is cut from the end of the name read: Abcd opens Abc, and A leaves nothing, which
// counts as no name and falls back to the default. The same happens when the file, the section or
// the value is absent.
TEST(ScanProgramStart, SourceDatChoosesTheSourceWithoutItsLastCharacter) {
  struct Case {
    std::optional<std::string> file;
    std::string opened;
  };
  const std::vector<Case> cases = {
      {std::nullopt, kDefaultSource},
      {"[Default]\r\nDS=Abcd\r\n", "Abc"},
      {"[Default]\nDS=A\n", kDefaultSource},
      {"[Default]\nDS=\n", kDefaultSource},
      {"[Other]\nDS=Abcd\n", kDefaultSource},
      // What the selection dialog writes: the name alone, no section.
      {"ZorvexScan-Q455MF Net", kDefaultSource},
      // Read into 33 characters, then the last one dropped.
      {"[Default]\nDS=" + std::string(40, 'x') + "\n", std::string(32, 'x')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file.value_or("(missing)"));
    ProgramRun run;
    if (c.file) run.fake.files.files["C:\\TEMP\\source.dat"] = *c.file;
    run.Start();
    EXPECT_EQ(run.Count("OpenDS " + c.opened), 1u);
  }
}

// Path replaces only the folder name. A value of 255 characters is still taken, while 256 is
// treated like no value and not cut short.
TEST(ScanProgramStart, MessageFileIsLookedForInTheSourceFolderNamedByPath) {
  struct Case {
    std::optional<std::string> path;
    std::string file;
  };
  const std::vector<Case> cases = {
      {std::nullopt, "C:\\WINDOWS\\TWain_32\\Zvx45_00\\message.msg"},
      {"Custom", "C:\\WINDOWS\\TWain_32\\Custom\\message.msg"},
      {std::string(255, 'p'), "C:\\WINDOWS\\TWain_32\\" + std::string(255, 'p') + "\\message.msg"},
      // Longer than its limit: missing.
      {std::string(256, 'p'), "C:\\WINDOWS\\TWain_32\\Zvx45_00\\message.msg"},
  };
  for (const Case& c : cases) {
    ProgramRun run;
    if (c.path) run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "Path", *c.path);
    run.Start();
    // The fake notes the paths tried, found or not, so no message file has to exist here.
    const auto& reads = run.fake.files.readAttempts;
    EXPECT_NE(std::find(reads.begin(), reads.end(), c.file), reads.end()) << c.file;
  }
}

TEST(ScanProgramStart, DefaultPrinterIsKept) {
  ProgramRun run;
  run.fake.printers.printer = DefaultPrinterInfo{"Q455", "devmode-bytes"};
  run.twain.pages = {MakeFakePage(4, 2, 24, 300, 1)};
  run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", "2");
  // Seen from the printer destination.
  struct PrinterSeen final : public Destinations {
    bool RunSaveDialog(CScanHostDialog&, bool) override { return false; }
    bool RunPrintSetup(CScanHostDialog& host) override {
      seen = host.defaultPrinterName + "|" + host.printerDevMode;
      return false;
    }
    bool RunOcrOutputDialog(CScanHostDialog&) override { return false; }
    bool DeliverToFile(CScanHostDialog&, const ScanImage&) override { return true; }
    bool Print(CScanHostDialog&, const ScanImage&) override { return true; }
    bool DeliverToProgram(CScanHostDialog&, const ScanImage&, bool) override { return true; }
    std::string seen;
  } destinations;
  RunZorvexMfp(run.fake.platform, run.strings, SystemCodePage(), run.Factory(), destinations, "ZorvexMFP");
  EXPECT_EQ(destinations.seen, "Q455|devmode-bytes");
}

// The program asks for a file before it knows whether another page is coming, so three pages give
// four dialogs. The fourth file is then removed and the transfer cancelled once. Each page is made
// differently, so a mixed-up or reused buffer would show in the comparison.
TEST(ScanTransferLoop, ThreePagesToFilesShowTheSaveDialogFourTimesAndKeepThreeFiles) {
  ProgramRun run;
  for (uint8_t i = 0; i < 3; ++i) run.twain.pages.push_back(MakeFakePage(13 + i, 5 + i, 24, 300, i));
  EXPECT_EQ(run.Start(), 0);
  EXPECT_EQ(run.destinations.calls,
            (Log{"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0", "file C:\\out\\Image2.bmp",
                 "save-dialog deep=0", "file C:\\out\\Image3.bmp", "save-dialog deep=0"}));
  ASSERT_EQ(run.destinations.delivered.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(run.destinations.delivered[i].info, run.twain.pages[i].info) << i;
    EXPECT_EQ(run.destinations.delivered[i].bits, run.twain.pages[i].bits) << i;
  }
  const auto& files = run.fake.files.files;
  EXPECT_EQ(files.count("C:\\out\\Image1.bmp") + files.count("C:\\out\\Image2.bmp") + files.count("C:\\out\\Image3.bmp"), 3u);
  EXPECT_EQ(files.count("C:\\out\\Image4.bmp"), 0u) << "the file of the last dialog is deleted";
  EXPECT_EQ(run.Count("CancelXfer"), 1u);
  EXPECT_EQ(run.fake.threads.started, 3);
  EXPECT_EQ(run.fake.windows.events, (Log{"destroy", "quit 0"}));
  EXPECT_EQ(run.fake.windows.waitCursors, 0);
  EXPECT_TRUE(run.Messages().empty());
}

TEST(ScanTransferLoop, SourceEventsArrivingDuringADialogWaitForTheLoop) {
  // The source asks to be closed as soon as its batch has run dry, which is
  // while the save dialog after the last page is open; the dialog's message
  // loop hands that request, and another transfer-ready event, to the window.
  for (const std::string dstId : {"1", "2"}) {
    SCOPED_TRACE(dstId);
    ProgramRun run;
    run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", dstId);
    run.twain.closeWhenEmpty = true;
    run.twain.closeOnCancel = false;
    run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1), MakeFakePage(4, 4, 24, 300, 2)};
    // Runs inside each dialog and pumps the queue there, so the window gets the events while its
    // transfer loop is still at work. Acting on them at once would start a second loop or close
    // the source under the first.
    run.destinations.duringDialog = [&] {
      run.fake.windows.Post(kFakeSourceMessage, 1);
      run.fake.windows.PumpQueued();
    };
    EXPECT_EQ(run.Start(), 0);
    EXPECT_EQ(run.destinations.delivered.size(), 2u);
    // CancelXfer standing before DisableDS shows that the close request was held until the loop
    // had finished.
    const Log tail = {"CancelXfer", "DisableDS 1", "CloseDS", "CloseSM", "UnloadSM", "~CTwainDriver"};
    ASSERT_GE(run.log.size(), tail.size());
    EXPECT_EQ(Log(run.log.end() - tail.size(), run.log.end()), tail);
    EXPECT_EQ(run.fake.windows.events, (Log{"destroy", "quit 0"}));
    EXPECT_EQ(run.fake.files.files.count("C:\\out\\Image3.bmp"), 0u);
  }
}

// Cancelling does not use up the page. The first dialog is refused, the posted event starts the
// loop again, the second is accepted and delivers the same page, and a third finds the batch
// empty; each of the two loops ends with one CancelXfer.
TEST(ScanTransferLoop, CancelledSaveDialogCancelsTheTransferAndLeavesTheSourceOpen) {
  ProgramRun run;
  run.twain.closeOnCancel = false;
  run.twain.pages = {MakeFakePage(8, 8, 8, 200, 4)};
  run.destinations.saveAnswers = {false, true};
  // The user presses Scan in the source's interface again.
  run.fake.windows.Post(kFakeSourceMessage, 1);
  run.Start();
  EXPECT_EQ(run.destinations.calls,
            (Log{"save-dialog deep=0", "save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}));
  EXPECT_EQ(run.Count("CancelXfer"), 2u);
  // Only the end of the test run closed it; the program never did.
  EXPECT_EQ(run.Count("DisableDS 1"), 0u);
  EXPECT_EQ(run.Count("CloseDS"), 0u);
  EXPECT_EQ(run.fake.windows.events, Log{"destroy"});
}

// The text decides about dialogs and the number about delivery, which is why 01 goes to a file
// without asking for one. Number 5 does not use its subkey. The larger numbers here need both
// NeedOCR and Path; FALSE in any mix of capitals turns OCR off, while yes counts as on. The OCR
// dialog shows for the Sprint path with OCR on, but not with it off or for the viewer.
TEST(ScanTransferLoop, DestinationFollowsDstIdAndItsSubkey) {
  struct Case {
    std::string dstId;
    std::map<std::string, std::string> subkey;  // values of the destination's subkey
    std::string subkeyName;
    Log expected;
  };
  const std::vector<Case> cases = {
      {"1", {}, "", {"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}},
      {"2", {}, "", {"print-setup", "print", "print-setup"}},
      // Numbers 1 and 2 written otherwise deliver there, without the dialogs.
      {"01", {}, "", {"file ", }},
      {"02", {}, "", {"print"}},
      {"5", {}, "", {"program ocr=0 app="}},
      {"5", {{"NeedOCR", "TRUE"}, {"Path", "C:\\p.exe"}}, "Dest5", {"program ocr=0 app="}},
      // A subkey that cannot be read falls back to the file destination.
      {"33", {}, "", {"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}},
      {"33", {{"Path", "C:\\p.exe"}}, "Dest33", {"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}},
      {"33", {{"NeedOCR", "FALSE"}, {"Path", std::string(260, 'q')}}, "Dest33",
       {"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}},
      {"33", {{"NeedOCR", "fAlSe"}, {"Path", "C:\\Viewer\\view.exe"}}, "Dest33", {"program ocr=0 app=C:\\Viewer\\view.exe"}},
      {"33", {{"NeedOCR", "TRUE"}, {"Path", "C:\\Viewer\\view.exe"}}, "Dest33", {"program ocr=1 app=C:\\Viewer\\view.exe"}},
      {"40", {{"NeedOCR", "yes"}, {"Path", "C:\\Ocr\\Sprint.exe"}}, "Dest40",
       {"ocr-dialog", "program ocr=1 app=C:\\Ocr\\Sprint.exe", "ocr-dialog"}},
      {"40", {{"NeedOCR", "false"}, {"Path", "C:\\Ocr\\Sprint.exe"}}, "Dest40", {"program ocr=0 app=C:\\Ocr\\Sprint.exe"}},
      // The number is 16-bit: 65568 is 32.
      {"65568", {{"NeedOCR", "FALSE"}, {"Path", "C:\\p.exe"}}, "Dest32", {"program ocr=0 app=C:\\p.exe"}},
      {"32abc", {{"NeedOCR", "FALSE"}, {"Path", "C:\\p.exe"}}, "Dest32", {"program ocr=0 app=C:\\p.exe"}},
      // Longer than its limit: "DstID" is missing, so "1".
      {std::string(260, '7'), {}, "", {"save-dialog deep=0", "file C:\\out\\Image1.bmp", "save-dialog deep=0"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("DstID " + c.dstId.substr(0, 12));
    ProgramRun run;
    run.twain.pages = {MakeFakePage(3, 3, 24, 300, 9)};
    run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", c.dstId);
    // With no values this loop writes nothing, so the subkey is missing altogether and not just
    // empty.
    for (const auto& [name, value] : c.subkey) {
      run.fake.registry.Set(RegistryHive::kCurrentUser, kKey + "\\" + c.subkeyName, name, value);
    }
    run.Start();
    EXPECT_EQ(run.destinations.calls, c.expected);
  }
}

// The depth is worked out anew before each dialog: 48 bits gives 1, the following 24-bit page 0,
// and the last dialog, with no page left, 0 as well.
TEST(ScanTransferLoop, DeepImagesAreAnnouncedToTheSaveDialog) {
  ProgramRun run;
  run.twain.pages = {MakeFakePage(5, 2, 48, 600, 2), MakeFakePage(5, 2, 24, 600, 3)};
  run.Start();
  EXPECT_EQ(run.destinations.calls,
            (Log{"save-dialog deep=1", "file C:\\out\\Image1.bmp", "save-dialog deep=0", "file C:\\out\\Image2.bmp",
                 "save-dialog deep=0"}));
}

// The depth shown to the save dialog already takes one information request, so the second comes
// after the file was chosen. From there on a failure has to remove that file again, and it does so
// without a message.
TEST(ScanTransferLoop, FailedTransfersDeleteTheChosenFileAndCancel) {
  struct Case {
    std::string failing;
    int which;
  };
  // The second information request of the first page, or its bits.
  for (const Case& c : std::vector<Case>{{"DoMemXfer.info", 2}, {"DoMemXfer.bits", 1}}) {
    SCOPED_TRACE(c.failing);
    ProgramRun run;
    run.twain.pages = {MakeFakePage(6, 6, 8, 300, 5)};
    run.twain.failing[c.failing] = c.which;
    run.Start();
    EXPECT_EQ(run.destinations.calls, Log{"save-dialog deep=0"});
    EXPECT_EQ(run.fake.files.files.count("C:\\out\\Image1.bmp"), 0u);
    EXPECT_EQ(run.Count("CancelXfer"), 1u);
    EXPECT_EQ(run.fake.windows.events, (Log{"destroy", "quit 0"}));  // the close request that follows
    EXPECT_TRUE(run.Messages().empty());
  }
}

// A 6 by 6 page of 24 bits has rows of 18 bytes padded to 20, 120 bytes in all, over the limit of
// 100. Unlike a failed transfer, this one shows a message.
TEST(ScanTransferLoop, ImageTooLargeForMemoryEndsTheProgramWithMessage8) {
  ProgramRun run;
  run.twain.pages = {MakeFakePage(6, 6, 24, 300, 5)};
  run.StartWindow(/*imageMemoryLimit=*/100);
  EXPECT_EQ(run.Messages(), Log{"Not enough memory"});
  EXPECT_EQ(run.fake.dialogs.messages()[0].caption, "ZorvexMFP.exe");
  EXPECT_EQ(run.fake.dialogs.messages()[0].type, kErrorBox);
  EXPECT_EQ(run.fake.files.files.count("C:\\out\\Image1.bmp"), 0u);
  EXPECT_EQ(run.destinations.delivered.size(), 0u);
  const Log tail = {"CancelXfer", "DisableDS 1", "CloseDS", "CloseSM", "UnloadSM", "~CTwainDriver"};
  ASSERT_GE(run.log.size(), tail.size());
  EXPECT_EQ(Log(run.log.end() - tail.size(), run.log.end()), tail);
  EXPECT_EQ(run.fake.windows.events, (Log{"front main", "destroy", "quit 0"}));
}

// The destination reports its own error and returns false; the loop then adds the general one. The
// second page repeats both, so one bad delivery does not end the batch.
TEST(ScanTransferLoop, FailedDeliveryShowsAcceptDataErrorAfterItsOwnAndGoesOn) {
  ProgramRun run;
  run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", "5");
  run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1), MakeFakePage(4, 4, 24, 300, 2)};
  run.destinations.deliveryResult = false;
  run.Start();
  EXPECT_EQ(run.Messages(), (Log{"Temp file error", "Accept Data Error", "Temp file error", "Accept Data Error"}));
  EXPECT_EQ(run.destinations.delivered.size(), 2u);
}

// Delivery depends on the worker thread. If it cannot start, the page is not delivered on the
// calling thread instead.
TEST(ScanTransferLoop, NoWorkerThreadMeansNoDeliveryAndAMessage) {
  ProgramRun run;
  run.fake.threads.failStart = true;
  run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1)};
  run.Start();
  EXPECT_EQ(run.Messages(), Log{"Accept Data Error"});
  EXPECT_EQ(run.destinations.delivered.size(), 0u);
}

// The file's key is in small letters and still matches Accept Data Error, so case does not count.
// The tab is written in the file as a backslash and a letter, and the reader turns it into a real
// one. Caption and box type stay as they are for untranslated text.
TEST(ScanTransferLoop, MessagesAreTranslatedThroughTheMessageFile) {
  ProgramRun run;
  run.fake.files.files["C:\\WINDOWS\\TWain_32\\Zvx45_00\\message.msg"] =
      "[German]\n\"accept data error\" \"Fehler beim\\tDatenempfang\"\n";
  run.fake.registry.Set(RegistryHive::kCurrentUser, kKey, "DstID", "5");
  run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1)};
  run.destinations.deliveryResult = false;
  run.Start();
  ASSERT_EQ(run.Messages().size(), 2u);
  EXPECT_EQ(run.Messages()[1], "Fehler beim\tDatenempfang");
  EXPECT_EQ(run.fake.dialogs.messages()[1].caption, "ZorvexMFP.exe");
  EXPECT_EQ(run.fake.dialogs.messages()[1].type, kErrorBox);
}

// A failed lookup is not remembered: the next one shows the message again, and the page is still
// handled.
TEST(ScanPanelWindow, MissingCaptionShowsMessage17AtEveryLookup) {
  ProgramRun run;
  run.fake.registry.Remove(RegistryHive::kCurrentUser, kKey, "UICaption");
  run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1)};
  run.Start();
  const Log messages = run.Messages();
  ASSERT_FALSE(messages.empty());
  for (const std::string& m : messages) EXPECT_EQ(m, "Error! Panelhost.dll is not found!");
  // Four lookups for the page (before the dialog, the transfer and the
  // delivery, and after it), one more before the batch is found ended.
  EXPECT_EQ(messages.size(), 5u);
}

TEST(ScanPanelWindow, ConfiguredCaptionFindsThePanelAndBringsItToTheFront) {
  ProgramRun run;
  run.fake.windows.topLevel["Scan Panel"] = 0x77;
  // A title that only begins with the caption must not match, so 0x78 may not come to the front.
  run.fake.windows.topLevel["Scan Panel 2"] = 0x78;
  run.twain.pages = {MakeFakePage(4, 4, 24, 300, 1)};
  run.Start();
  EXPECT_TRUE(run.Messages().empty());
  const auto& front = run.fake.windows.broughtToFront;
  // all_of is true for an empty list, so the list has to be checked first.
  ASSERT_FALSE(front.empty());
  EXPECT_TRUE(std::all_of(front.begin(), front.end(), [](WindowHandle w) { return w == 0x77; }));
}

// The command waits in the queue until start-up has opened the source, hence two of each call.
// With no pages the source would ask to be closed at once, so that is switched off to let the
// command through.
TEST(ScanWindowCommands, Command1000OpensAndEnablesTheSourceAgain) {
  ProgramRun run;
  run.twain.closeOnCancel = false;
  run.fake.windows.Post(window_message::kCommand, kCommandReopenSource);
  run.Start();
  EXPECT_EQ(run.Count("OpenDS " + kDefaultSource), 2u);
  EXPECT_EQ(run.Count("EnableDS 1"), 2u);
}

// Other scanner is left out of the list because its name does not match the configured one.
// Without a script the dialog is confirmed as it stands, which shows the preselection; OK writes
// the chosen name to source.dat, and escape leaves no file.
TEST(ScanWindowCommands, SelectionDialogListsSourcesPreselectsAndWritesSourceDat) {
  struct Case {
    std::string script;
    // The values are built with explicit lengths because of the zero byte inside. The name ends at
    // that byte: junk is ignored, and a leading zero byte means an empty name, so the default row
    // is kept.
    std::optional<std::string> fileDat;
    int preselected;
    std::optional<std::string> sourceDat;
  };
  const std::vector<Case> cases = {
      // No file.dat: the default name is preselected; OK keeps it.
      {"", std::nullopt, 0, kDefaultSource},
      {"", std::string("ZorvexScan-Q455MF Net\0junk", 26), 1, "ZorvexScan-Q455MF Net"},
      {"", std::string("\0ZorvexScan-Q455MF Net", 22), 0, kDefaultSource},
      {"pick 1000 \"ZorvexScan-Q455MF Net\"\nenter\n", std::nullopt, 0, "ZorvexScan-Q455MF Net"},
      {"pick 1000 1\nescape\n", std::nullopt, 0, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.script);
    ParsedDialogScript script = ParseDialogScript(c.script);
    ASSERT_FALSE(script.error);
    ProgramRun run(script.script);
    run.twain.sources = {kDefaultSource, "ZorvexScan-Q455MF Net", "Other scanner"};
    run.twain.defaultSource = "ZorvexScan-Q455MF";
    if (c.fileDat) run.fake.files.files["C:\\windows\\temp\\file.dat"] = *c.fileDat;
    run.twain.closeOnCancel = false;
    run.fake.windows.Post(window_message::kCommand, kCommandSelectSource);
    run.Start();
    ASSERT_EQ(run.fake.dialogs.runs().size(), 1u);
    const HeadlessDialogRun& dialog = run.fake.dialogs.runs()[0];
    EXPECT_EQ(dialog.resourceId, 130);
    EXPECT_EQ(dialog.caption, "Select DS");
    const HeadlessControl* list = dialog.Control(kSourceListId);
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->items, (Log{kDefaultSource, "ZorvexScan-Q455MF Net"}));
    // A script may move the selection itself, so the preselected row is checked only when there is
    // none.
    if (c.script.empty()) {
      EXPECT_EQ(list->selection, c.preselected);
    }
    auto it = run.fake.files.files.find("C:\\TEMP\\source.dat");
    if (c.sourceDat) {
      ASSERT_NE(it, run.fake.files.files.end());
      EXPECT_EQ(it->second, *c.sourceDat);
    } else {
      EXPECT_EQ(it, run.fake.files.files.end());
    }
    // The source names were refreshed with the chosen source as the match.
    EXPECT_EQ(run.Count("GetAllDriverName ZorvexScan-Q455MF"), 2u);
    // The source is not reopened by the dialog.
    EXPECT_EQ(run.Count("OpenDS " + kDefaultSource), 1u);
  }
}

}  // namespace
}  // namespace q455::scanner
