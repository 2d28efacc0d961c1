// Binding the printer monitor library: where it is loaded from, the two
// messages when it cannot be used, and calls that carry the export's two
// values through.
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "maintenance/monitor_binding.h"
#include "maintenance/text_table.h"
#include "platform/fakes/fake_message_boxes.h"
#include "platform/fakes/fake_recorder_platform.h"

namespace q455::fakes {
// Lives in the namespace of ShownMessage so that GoogleTest finds it by argument-dependent lookup;
// failed comparisons then print the texts instead of raw bytes.
inline std::ostream& operator<<(std::ostream& os, const ShownMessage& m) {
  return os << '"' << m.text << "\" / \"" << m.caption << "\" type " << m.type;
}
}  // namespace q455::fakes

namespace zeb {
namespace {

constexpr const char* kPath = "C:\\WINDOWS\\system32\\pelomon.dll";

// What the stand-in functions saw.
struct Seen {
  std::vector<std::string> calls;
} g_seen;

std::string Args(uintptr_t a1, uintptr_t a2) { return std::to_string(a1) + "," + std::to_string(a2); }

// Returns 7 rather than 1 to show that the library's answer is passed on as it is.
int32_t Q455_STDCALL DoAlignment(uintptr_t a1, uintptr_t a2) {
  g_seen.calls.push_back("DoAlignment " + Args(a1, a2));
  return 7;
}
// Fills exactly five bytes with 10 to 14, so checking the last one for 14 shows that the caller's
// own buffer was passed through.
int32_t Q455_STDCALL QueryAlignment(uintptr_t a1, uintptr_t a2, uint8_t* five) {
  g_seen.calls.push_back("QueryAlignment " + Args(a1, a2));
  for (uint8_t i = 0; i < 5; ++i) five[i] = static_cast<uint8_t>(10 + i);
  return 1;
}
// Writes two different numbers, so swapped pointers would be noticed.
int32_t Q455_STDCALL QueryCartridgeId(uintptr_t a1, uintptr_t a2, uint8_t* left, uint8_t* right) {
  g_seen.calls.push_back("QueryCartridgeId " + Args(a1, a2));
  *left = 3;
  *right = 4;
  return 1;
}

class MonitorBindingTest : public ::testing::Test {
 protected:
  // The record outlives each fixture, so it has to be emptied here or calls from one test would
  // appear in the next.
  void SetUp() override { g_seen = {}; }
  MonitorHost Host() { return {loader, folders, messages, texts}; }

  q455::fakes::FakeLibraryLoader loader;
  q455::fakes::FakeSystemFolders folders;
  q455::fakes::FakeMessageBoxes messages;
  TextTable texts;
};

TEST_F(MonitorBindingTest, CallsCarryTheExportsValuesAndTheLibraryIsFreedAfter) {
  loader.libraries[kPath] = {{"MonDoAlignment", reinterpret_cast<void*>(&DoAlignment)},
                             {"MonQueryAlignment", reinterpret_cast<void*>(&QueryAlignment)},
                             {"MonQueryCartridgeId", reinterpret_cast<void*>(&QueryCartridgeId)}};
  {
    // The list names the functions without which binding fails; it does not limit what can be
    // called. QueryCartridgeId is not listed and still works below, because the library has it.
    auto monitor = BindMonitor(Host(), {11, 22}, {MonitorFunction::kDoAlignment, MonitorFunction::kQueryAlignment});
    ASSERT_NE(monitor, nullptr);
    EXPECT_EQ(monitor->DoAlignment(), 7);
    uint8_t five[5] = {};
    EXPECT_EQ(monitor->QueryAlignment(five), 1);
    EXPECT_EQ(five[4], 14);
    uint8_t left = 0, right = 0;
    EXPECT_EQ(monitor->QueryCartridgeId(&left, &right), 1);
    EXPECT_EQ(left, 3);
    EXPECT_EQ(right, 4);
    EXPECT_EQ(monitor->CheckUsbConnect(), 0) << "a function the library lacks answers 0";
    // The library must stay loaded as long as the monitor object exists, since its function
    // pointers point into it. The closing brace destroys the object, and only then does the count
    // become 1.
    EXPECT_EQ(loader.freed, 0);
  }
  EXPECT_EQ(loader.requested, std::vector<std::string>{kPath});
  EXPECT_EQ(loader.freed, 1);
  EXPECT_EQ(g_seen.calls, (std::vector<std::string>{"DoAlignment 11,22", "QueryAlignment 11,22",
                                                    "QueryCartridgeId 11,22"}));
  EXPECT_TRUE(messages.shown.empty());
}

TEST_F(MonitorBindingTest, ALibraryThatCannotBeUsedGivesItsMessage) {
  struct Case {
    const char* what;
    bool present;
    bool systemFolder;
    const char* message;
  };
  // Without a system folder there is no path to load from, so the message is the same as for a
  // missing library even though the library is present. In the last case kSetAlignment is the
  // function that is lacking.
  const std::vector<Case> cases = {
      {"no library", false, true, "error to load pelomon.dll"},
      {"no system folder", true, false, "error to load pelomon.dll"},
      {"a needed function missing", true, true, "get function failed"},
  };
  for (const Case& c : cases) {
    // Fresh fakes for each case keep the messages and the load and free counts of the previous one
    // out of the comparison.
    loader = {};
    messages = {};
    if (c.present) loader.libraries[kPath] = {{"MonDoAlignment", reinterpret_cast<void*>(&DoAlignment)}};
    folders.systemDirectory = c.systemFolder ? std::optional<std::string>("C:\\WINDOWS\\system32") : std::nullopt;
    EXPECT_EQ(BindMonitor(Host(), {1, 2}, {MonitorFunction::kDoAlignment, MonitorFunction::kSetAlignment}), nullptr)
        << c.what;
    EXPECT_EQ(messages.shown, (std::vector<q455::fakes::ShownMessage>{{c.message, "ZebAdv32", 0}})) << c.what;
    // A library that loaded but lacks a function must be freed again before null is returned. When
    // nothing was loaded both counts are equal as well.
    EXPECT_EQ(loader.freed, loader.loaded) << c.what;
  }
  EXPECT_TRUE(g_seen.calls.empty());
}

TEST_F(MonitorBindingTest, MessagesAreTranslated) {
  // This text has no section line, and its entries are still found. The backslash n in the
  // translation becomes a line break in the message.
  texts = TextTable::FromFileText("\"error to load pelomon.dll\"=\"Fehler beim Laden\\nvon pelomon.dll\"\n"
                                  "\"ZebAdv32\"=\"Wartung\"\n");
  // No library was added to the loader, so this takes the load failure path. Both the text and the
  // caption are looked up in the table.
  EXPECT_EQ(BindMonitor(Host(), {}, {MonitorFunction::kCheckUsbConnect}), nullptr);
  EXPECT_EQ(messages.shown,
            (std::vector<q455::fakes::ShownMessage>{{"Fehler beim Laden\nvon pelomon.dll", "Wartung", 0}}));
}

}  // namespace
}  // namespace zeb
