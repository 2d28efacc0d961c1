// Online help topics and the connection query.
#include "maintenance/help_and_connection.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/fakes/fake_maintenance_platform.h"

namespace zeb {
namespace {

// The fake loader's libraries are keyed by full path, so this must match the path the binding code
// asks for, character by character.
constexpr const char* kMonitorPath = "C:\\WINDOWS\\system32\\pelomon.dll";

TEST(OnLineHelp, SelectorsOneToThreeOpenTheirTopicsAndOthersNothing) {
  struct Case {
    uintptr_t selector;
    int context;  // 0: nothing opened
  };
  // The context is the selector plus 15. 0x10001 is there because its low 16 bits are 1: if the
  // selector were cut to a word, topic 16 would open. The return value is 1 even when nothing
  // opens.
  const Case cases[] = {{0, 0}, {1, 16}, {2, 17}, {3, 18}, {4, 0}, {0x10001, 0}, {UINTPTR_MAX, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    q455::fakes::FakeMaintenancePlatform fakes;
    TextTable texts;
    EXPECT_EQ(OnLineHelp({fakes.platform, texts}, "C:\\help\\q455.chm", c.selector), 1);
    if (c.context == 0) {
      EXPECT_TRUE(fakes.help.calls.empty());
    } else {
      EXPECT_EQ(fakes.help.calls,
                (std::vector<q455::fakes::HelpCall>{{"C:\\help\\q455.chm", 15, static_cast<uintptr_t>(c.context)}}));
    }
  }
}

TEST(OnLineHelp, ANullPathOpensNothing) {
  q455::fakes::FakeMaintenancePlatform fakes;
  TextTable texts;
  EXPECT_EQ(OnLineHelp({fakes.platform, texts}, nullptr, 1), 1);
  EXPECT_TRUE(fakes.help.calls.empty());
}

int32_t g_connected = 0;
std::vector<std::string> g_seen;
int32_t Q455_STDCALL CheckUsbConnect(uintptr_t a1, uintptr_t a2) {
  g_seen.push_back(std::to_string(a1) + "," + std::to_string(a2));
  return g_connected;
}

TEST(QureyConnect, AnyNonZeroAnswerIsConnected) {
  // The answer is reduced to 0 or 1, not copied: 5 and -1 both give 1.
  const std::array<std::pair<int32_t, uint16_t>, 4> cases = {{{0, 0}, {1, 1}, {5, 1}, {-1, 1}}};
  for (const auto& [answer, expected] : cases) {
    SCOPED_TRACE(answer);
    q455::fakes::FakeMaintenancePlatform fakes;
    fakes.loader.libraries[kMonitorPath] = {{"MonCheckUsbConnect", reinterpret_cast<void*>(&CheckUsbConnect)}};
    g_connected = answer;
    g_seen.clear();
    TextTable texts;
    // The 0xEE filling makes each write visible. The first two bytes take the word, low byte
    // first, and the third must keep its filling.
    uint8_t word[3] = {0xEE, 0xEE, 0xEE};
    EXPECT_EQ(QureyConnect({fakes.platform, texts}, {7, 8}, word), 1);
    EXPECT_EQ(word[0], expected);
    EXPECT_EQ(word[1], 0);
    EXPECT_EQ(word[2], 0xEE) << "only the 16-bit word is written";
    EXPECT_EQ(g_seen, std::vector<std::string>{"7,8"});
    EXPECT_EQ(fakes.loader.freed, 1);
    EXPECT_TRUE(fakes.dialogs.messages().empty());
  }
}

TEST(QureyConnect, AMonitorLibraryThatCannotBeUsedLeavesTheWordAlone) {
  for (bool libraryThere : {false, true}) {
    SCOPED_TRACE(libraryThere);
    q455::fakes::FakeMaintenancePlatform fakes;
    // An empty function list means that the library loads but the lookup of its function fails,
    // which gives the second message instead of the first.
    if (libraryThere) fakes.loader.libraries[kMonitorPath] = {};
    TextTable texts;
    uint8_t word[2] = {0xEE, 0xEE};
    EXPECT_EQ(QureyConnect({fakes.platform, texts}, {}, word), 0);
    EXPECT_EQ(word[0], 0xEE);
    ASSERT_EQ(fakes.dialogs.messages().size(), 1u);
    EXPECT_EQ(fakes.dialogs.messages()[0].text, libraryThere ? "get function failed" : "error to load pelomon.dll");
    EXPECT_EQ(fakes.dialogs.messages()[0].caption, "ZebAdv32");
  }
  // With no place for the answer the call returns 0 before the library is even requested.
  q455::fakes::FakeMaintenancePlatform fakes;
  TextTable texts;
  EXPECT_EQ(QureyConnect({fakes.platform, texts}, {}, nullptr), 0);
  EXPECT_TRUE(fakes.loader.requested.empty());
}

}  // namespace
}  // namespace zeb
