// One reader for every printer file: each of the simulator's profiles reads through it, and
// so does every file that the simulated printer and the companion tool used to read
// differently, once, with the one reading both now take (or the one place both refuse it
// at); what only apply needs of a file stays the tool's own rule.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/settings_file.h"
#include "config/utf.h"
#include "printerfile/printer.h"
#include "sim/profile.h"

using namespace velmo;

namespace {

struct Readings {
  bool document = false;
  std::string documentFault;  // the path the one reader names
  bool simulator = false;
  std::string simulatorError;
  std::string tool;  // "read", or the path the tool refuses the file at
};

Readings ReadThrice(const std::string& json) {
  Readings r;
  printerfile::Document doc;
  printerfile::DocumentFault fault;
  r.document = printerfile::ReadPrinterFile(json, doc, fault, &sim::DefaultProfileJson());
  r.documentFault = fault.path;
  sim::Profile profile;
  r.simulator = sim::ParseProfile(json, profile, r.simulatorError);
  config::SettingsFile file;
  std::u16string error;
  config::FilePlace where;
  r.tool = config::ReadSettingsFile(json, file, error, &where) ? "read" : where.path;
  return r;
}

std::string Whole(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream bytes;
  bytes << in.rdbuf();
  return bytes.str();
}

}  // namespace

TEST(PrinterFileOneReader, EverySimulatorProfile) {
  // What the tool says of each profile: a profile that starts from the built-in one, or says
  // how the simulated printer misbehaves, holds no settings; one without pages has none.
  const std::map<std::string, std::string> tool = {
      {"absent-printer", "extends"},   {"bad-eds-crc", "extends"},         {"broken", ""},
      {"damaged-wide-ranges", "read"}, {"default", "faults"},               {"empty-group", "read"},
      {"empty-replies", "extends"},   {"forty-params", "read"},           {"largest", "read"},
      {"limits-too-long", "extends"}, {"missing-limits", "read"},         {"negative-count", "read"},
      {"port-not-ready", "extends"},   {"ready-on-third-open", "extends"}, {"short-replies", "extends"},
      {"slow", "extends"},            {"unconvertible-text", "read"},     {"value-out-of-limits", "read"},
      {"wide-text-ranges", "read"},   {"worst-load", "read"},
  };
  std::size_t profiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(SIM_PROFILES_DIR)) {
    if (entry.path().extension() != ".json") continue;
    ++profiles;
    const std::string name = entry.path().stem().string();
    SCOPED_TRACE(name);
    const Readings r = ReadThrice(Whole(entry.path()));
    // The one profile that is no JSON is refused by all three, at its first line.
    const bool broken = name == "broken";
    EXPECT_EQ(r.document, !broken) << r.documentFault;
    EXPECT_EQ(r.simulator, !broken) << r.simulatorError;
    ASSERT_TRUE(tool.count(name)) << "a profile the table does not name";
    EXPECT_EQ(r.tool, tool.at(name));
  }
  EXPECT_EQ(profiles, tool.size());
}

TEST(PrinterFileOneReader, FilesTheTwoReadersReadDifferently) {
  // One parameter (limits 0..3, value 2) shown in one row; each case changes one thing.
  const auto file = [](const std::string& top, const std::string& group, const std::string& row) {
    return R"({"parameters": [{"min": 0, "max": 3, "value": 2}])" + top + R"(, "groups": [{)" + group +
           R"("rows": [{"param": 0, "label": "打印模式")" + row + "}]}]}";
  };
  std::string rows300;
  for (int r = 0; r < 300; ++r) rows300 += std::string(r ? ", " : "") + R"({"param": 0, "label": "x"})";
  struct Case {
    const char* before;    // how the two readers differed
    std::string json;
    const char* fault;     // where the one reader refuses it; empty: it reads
    const char* tool;      // what the tool says: "read", or where it refuses
  } cases[] = {
      // A list's entries: 0..255 as the wire allows; that a list holds no more entries than
      // the rows given matters only to apply, and stays the tool's rule.
      {"entries: 0..255 for the simulator, 0..rows for the tool", file("", R"("lists": [{"entries": 5}, {}], )", ""), "",
       "groups[0].lists[0].entries"},
      {"entries beyond a byte", file("", R"("lists": [{"entries": 256}, {}], )", ""), "groups[0].lists[0].entries",
       "groups[0].lists[0].entries"},
      // valuesCount counts values of the listed parameters: at most as many as there are.
      {"valuesCount: 0..parameters for the simulator, 0..2^20 for the tool", file(R"(, "valuesCount": 2)", "", ""),
       "valuesCount", "valuesCount"},
      {"limitsCount: never read by the tool", file(R"(, "limitsCount": "x")", "", ""), "limitsCount", "limitsCount"},
      // A value text that is no text: refused, never passed over.
      {"a bad value text: refused by the simulator, skipped by the tool", file(R"(, "valueTexts": {"11": 5})", "", ""),
       "valueTexts.11", "valueTexts.11"},
      {"a value text's number beyond a byte", file(R"(, "valueTexts": {"256": "x"})", "", ""), "valueTexts.256",
       "valueTexts.256"},
      // A row's limits and value repeat its parameter's: where both say one, they agree.
      {"a row's max that its parameter does not have: only the simulator checked", file("", "", R"(, "max": 4)"),
       "groups[0].rows[0].max", "groups[0].rows[0].max"},
      {"a row's value of a parameter beyond valuesCount: the tool took it",
       file(R"(, "valuesCount": 0)", "", R"(, "value": 2)"), "groups[0].rows[0].value", "groups[0].rows[0].value"},
      {"the same limits in both places", file("", "", R"(, "min": 0, "max": 3, "value": 2)"), "", "read"},
      // Keys of a simulated printer: the tool refuses them where they stand.
      {"extends: an unknown key to the tool", R"({"extends": "default", "groups": []})", "", "extends"},
      {"faults: passed over by the tool", file(R"(, "faults": {"latencyMs": 5})", "", ""), "", "faults"},
      // Stages: a whole document again each, the simulator's alone; the tool reads past them,
      // as it always has.
      {"stages: read past by the tool", file(R"(, "stages": [{"from": 5}])", "", ""), "stages[0].from", "read"},
      // Fields the tool never read are read as the wire and the simulator read them.
      {"shown: never read by the simulator", file("", R"("shown": 31, )", ""), "groups[0].shown", "groups[0].shown"},
      {"more rows than the count byte holds, without a count: the tool took them",
       R"({"groups": [{"rows": [)" + rows300 + "]}]}", "groups[0]", "groups[0]"},
      {"a name that is no text: the tool passed over it", file(R"(, "name": 5)", "", ""), "name", "name"},
      {"an EDS image of an odd digit: the tool passed over it", file(R"(, "eds": {"hex": "A"})", "", ""), "eds.hex",
       "eds.hex"},
      {"a status word beyond 32 bits: the tool passed over it", file(R"(, "statusWords": [4294967296])", "", ""),
       "statusWords[0]", "statusWords[0]"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.before) + "\n" + c.json);
    const Readings r = ReadThrice(c.json);
    const bool reads = *c.fault == '\0';
    EXPECT_EQ(r.document, reads) << r.documentFault;
    EXPECT_EQ(r.simulator, reads) << r.simulatorError;
    if (!reads) {
      EXPECT_EQ(r.documentFault, c.fault);
      // The simulator names the same place, with its line and column.
      EXPECT_EQ(r.simulatorError.rfind(std::string(c.fault) + ": ", 0), 0u) << r.simulatorError;
      EXPECT_NE(r.simulatorError.find("(line 1, column "), std::string::npos) << r.simulatorError;
    }
    EXPECT_EQ(r.tool, c.tool);
  }
}

TEST(PrinterFileOneReader, WrittenBackSaysWhatTheFileSaid) {
  // A row's min in a file of rows alone is the row's own word; written back with an empty
  // list of parameters, it would name a record the list does not hold and be refused.
  const struct {
    std::string json;
    bool parameters, groups;  // written back with the list
  } cases[] = {
      {R"({"groups": [{"rows": [{"param": 0, "label": "x", "min": 1, "max": 3, "value": 7}]}]})", false, true},
      {R"({"parameters": [], "groups": []})", true, true},
      {R"({"codePage": 936})", false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.json);
    printerfile::Document doc, back;
    printerfile::DocumentFault fault;
    ASSERT_TRUE(printerfile::ReadPrinterFile(c.json, doc, fault)) << fault.path;
    const printerfile::Value written = printerfile::ToValue(doc);
    EXPECT_EQ(written.Find("parameters") != nullptr, c.parameters);
    EXPECT_EQ(written.Find("groups") != nullptr, c.groups);
    const std::string bytes = printerfile::Write(written);
    ASSERT_TRUE(printerfile::ReadPrinterFile(bytes, back, fault)) << fault.path << "\n" << bytes;
    EXPECT_EQ(printerfile::Write(printerfile::ToValue(back)), bytes);
  }
}
