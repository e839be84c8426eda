// The load without windows against the simulated printer: the core's load order makes the
// very exchanges the program made under wine (as its golden dumps hold them), printer by
// printer, with the same messages at the same points, and keeps what the pages would show.
#include "core/link_session.h"

#include <gtest/gtest.h>

#include <dirent.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/platform.h"
#include "sim/sim_testing.h"
#include "tests/support/recording_sink.h"

using namespace velmo;

namespace {

// The section of a golden dump between its "== title" line and the next one.
std::string Section(const std::string& dump, const std::string& title) {
  const std::string start = "\n== " + title + "\n";
  const std::size_t at = dump.find(start);
  if (at == std::string::npos) return {};
  const std::size_t from = at + start.size();
  const std::size_t end = dump.find("\n== ", from);
  return dump.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// The messages of a load, each placed in the exchange log where it was shown, as the golden
// dumps place the program's message boxes (captioned with the program's name).
class PlacingSink : public MessageSink {
 public:
  explicit PlacingSink(const sim::SimFixture& sim) : sim_(sim) {}
  void ShowMessage(const Message& message) override {
    std::string line = "[message box \"VelmoPrinterStatusMonitor\" \"";
    for (char16_t c : MessageText(message)) {  // UTF-8, escaped as the dumps escape texts
      if (c == u'\r') line += "\\r";
      else if (c == u'\n') line += "\\n";
      else if (c == u'"' || c == u'\\') line += std::string("\\") + static_cast<char>(c);
      else if (c < 0x80) line += static_cast<char>(c);
      else if (c < 0x800) line += {static_cast<char>(0xC0 | (c >> 6)), static_cast<char>(0x80 | (c & 0x3F))};
      else line += {static_cast<char>(0xE0 | (c >> 12)), static_cast<char>(0x80 | ((c >> 6) & 0x3F)),
                    static_cast<char>(0x80 | (c & 0x3F))};
    }
    marks_.emplace_back(sim_.LogText().size(), line + "\"]\n");
  }
  // The log with the messages in their places.
  std::string Placed(std::string log) const {
    for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark) {
      log.insert(std::min(mark->first, log.size()), mark->second);
    }
    return log;
  }

 private:
  const sim::SimFixture& sim_;
  std::vector<std::pair<std::size_t, std::string>> marks_;
};

std::vector<std::string> GoldenDumps() {
  std::vector<std::string> names;
  if (DIR* dir = opendir(VELMO_GOLDEN_DIR)) {
    while (const dirent* entry = readdir(dir)) {
      const std::string name = entry->d_name;
      // The slow printer is the default one at 200 ms a transaction: its load would take
      // seconds here and check nothing more.
      if (name.size() > 4 && name.substr(name.size() - 4) == ".txt" && name != "slow.txt") names.push_back(name);
    }
    closedir(dir);
  }
  return names;
}

}  // namespace

TEST(WindowlessLoad, MakesTheProgramsExchangesForEveryPrinter) {
  const std::vector<std::string> dumps = GoldenDumps();
  ASSERT_FALSE(dumps.empty()) << VELMO_GOLDEN_DIR;
  int loaded = 0;
  for (const std::string& dump : dumps) {
    SCOPED_TRACE(dump);
    const std::string golden = sim::ReadWholeFile(std::string(VELMO_GOLDEN_DIR) + "/" + dump).value_or("");
    const std::string profile = dump.substr(0, dump.size() - 4) + ".json";
    auto sim = sim::SimFixture::FromProfileFile(sim::ProfilesDir() + "/" + profile);
    PlacingSink sink(sim);
    auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
    PrinterPort port(*loader);
    PrinterData tables;
    LinkSession session(port, tables, sink);
    const LoadedPrinter pages = StartUpAndLoad(session);

    std::string log = sink.Placed(sim.LogText());
    // The simulator names a profile it cannot read by its path.
    for (std::size_t at; (at = log.find(sim::ProfilesDir())) != std::string::npos;) {
      log.replace(at, sim::ProfilesDir().size(), "sim/profiles");
    }
    EXPECT_EQ(log, Section(golden, "load: exchanges"));
    // The program ended at once where the load found no printer.
    const bool programLoaded = golden.find("\n== windows after the load\n") != std::string::npos;
    EXPECT_EQ(pages.ended, !programLoaded);
    EXPECT_EQ(session.State(), programLoaded ? LINK_PRESENT | DATA_LOADED : 0u);
    loaded += programLoaded ? 1 : 0;
  }
  EXPECT_GT(loaded, 10);
}

TEST(WindowlessLoad, KeepsWhatThePagesWouldShow) {
  sim::SimFixture sim(R"({"extends": "default", "memory": {"0x20f": "0xff80"}})");
  RecordingSink sink;
  auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterPort port(*loader);
  PrinterData tables;
  LinkSession session(port, tables, sink);
  const LoadedPrinter pages = StartUpAndLoad(session, u"20F");

  ASSERT_TRUE(pages.firmware && pages.status);
  EXPECT_EQ(pages.firmware->code, 0);
  EXPECT_EQ(pages.firmware->caption, u"打印机固件版本:V1.02 2026-03-18");
  EXPECT_EQ(pages.printMode, u"高密度");
  EXPECT_EQ(pages.memoryWord, 0xff80u);
  EXPECT_EQ(pages.status->temperature, u"35℃");
  EXPECT_EQ(pages.status->online, u"联机");
  EXPECT_EQ(pages.rows[0].rows.size(), 12u);
  EXPECT_EQ(pages.rows[1].rows.size(), 9u);
  EXPECT_EQ(pages.rows[2].rows.size(), 8u);
  EXPECT_EQ(pages.rows[0].rows[0].label, u"打印模式:");
  EXPECT_FALSE(pages.ended);
  EXPECT_TRUE(pages.writeButtonsEnabled);
  EXPECT_TRUE(sink.messages.empty());

  EXPECT_EQ(session.OnRemoval().buttons, ButtonChange::kDisable);
  EXPECT_EQ(session.OnArrival().buttons, ButtonChange::kEnable);
}
