// VelmoPrinterConfig trace: a port trace as a person reads it (a golden text), and its first
// whole load as a profile that the simulated printer takes and answers the same load from.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <string>

#include "config/tool.h"
#include "config/utf.h"
#include "core/link_session.h"
#include "sim/platform.h"
#include "sim/sim_testing.h"
#include "tests/support/recording_sink.h"

using namespace velmo;
using namespace velmo::config;
using velmo::sim::SimFixture;

namespace {

// Captures what the tool writes to its output and error streams as UTF-8, so tests can search the
// text; both strings keep growing until Tool::Run replaces the whole object.
class Texts : public Console {
 public:
  void Out(const std::u16string& text) override { out += ToUtf8(text); }
  void Err(const std::u16string& text) override { err += ToUtf8(text); }
  std::string out, err;
};

// Keeps files in a map keyed by the UTF-8 form of each path; writes always succeed and overwrite,
// so a profile the tool writes can be read straight back from the map.
class Files : public FileStore {
 public:
  // When the path is absent, this fills in a reason, leaves bytes untouched and returns false; the
  // "no file" case relies on this path.
  bool Read(const std::u16string& path, std::string& bytes, std::u16string& why) override {
    const auto it = files.find(ToUtf8(path));
    if (it == files.end()) why = u"文件不存在";
    if (it != files.end()) bytes = it->second;
    return it != files.end();
  }
  bool Write(const std::u16string& path, const std::string& bytes, std::u16string&) override {
    files[ToUtf8(path)] = bytes;
    return true;
  }
  // The writability and folder checks always pass, so only Read can make the tool fail on a file.
  bool CanWrite(const std::u16string&, std::u16string&) override { return true; }
  bool TakeFolder(const std::u16string&, std::u16string&) override { return true; }
  std::map<std::string, std::string> files;
};

// The tool run on files in memory; no printer is ever loaded.
struct Tool {
  Texts console;
  Files files;
  // Returns RunTool's exit code; these tests expect 0 for success, 1 for bad arguments and 3 for
  // refused input.
  int Run(std::initializer_list<const char*> args) {
    std::vector<std::u16string> wide;
    for (const char* arg : args) wide.push_back(FromUtf8(arg));
    // Clears the text of any earlier Run on the same Tool, so each call's output is checked on its
    // own; the files map is kept across runs.
    console = Texts();
    auto loader = MakeSystemPortLoader("no-such-component.so");
    ToolSystem system{*loader, console, files, [] { return PrinterHolder::kMonitor; }, 936};
    return RunTool(wide, system);
  }
};

// The program's load without windows against the printer the fixture points at: its
// exchange log.
std::string LoadLog(const SimFixture& sim) {
  // The sink takes the messages the session would show, but only the simulator's log is returned,
  // so those messages never enter the comparison.
  RecordingSink sink;
  auto loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterPort port(*loader);
  PrinterData tables;
  LinkSession session(port, tables, sink);
  // Probes and, when the printer answers, runs the whole load; the fixture logs each exchange it
  // answers.
  StartUpAndLoad(session);
  // The profile round-trip test compares two of these logs byte for byte, and that comparison is
  // how it shows the same load.
  return sim.LogText();
}

// Takes a profile file name in the simulator's profile folder and converts the load's log into the
// trace format the trace command reads.
std::string LoadTrace(const std::string& profile) {
  auto sim = SimFixture::FromProfileFile(sim::ProfilesDir() + "/" + profile);
  return sim::TraceOfLog(LoadLog(sim));
}

// A trace of the faults a customer's trace brings: a port not ready, a short values reply,
// a cut group list, a reply of another length than reported, a call the recorder answered
// itself, a slow call, a write, a call without its reply, the trace folder's cap and a cut
// last record.
const char kFaults[] =
    R"({"record":"header","format":"velmo-port-trace","version":1,"pid":4242,"program":"C:\\Velmo\\VelmoPrinterStatusMonitor.exe","recorder":"x86","component":"C:\\Windows\\SysWOW64\\VelmoDotPrinterUSBPort.dll"})" "\n"
    R"({"record":"request","call":0,"time":1,"pid":4242,"export":"OpenUSBPort"})" "\n"
    R"({"record":"reply","call":0,"result":2,"micros":2000000})" "\n"
    R"({"record":"request","call":1,"time":2,"pid":4242,"export":"OpenUSBPort"})" "\n"
    R"({"record":"reply","call":1,"result":1,"micros":40})" "\n"
    R"({"record":"request","call":2,"time":3,"pid":4242,"export":"UsbPrinterGetCmd","sent":"17 00 02","length":3,"capacity":960})" "\n"
    R"({"record":"reply","call":2,"result":1,"micros":80,"replyLength":6,"received":"01 00 00 00 FF FF"})" "\n"
    R"({"record":"request","call":3,"time":4,"pid":4242,"export":"UsbPrinterSetCmd","sent":"18 00 01 03 04 05 06 07","length":8})" "\n"
    R"({"record":"reply","call":3,"result":1,"micros":20})" "\n"
    R"({"record":"request","call":4,"time":5,"pid":4242,"export":"UsbPrinterGetCmd","sent":"17 02 00","length":3,"capacity":1960})" "\n"
    R"({"record":"reply","call":4,"result":1,"micros":90,"replyLength":4,"received":"05 00 01 02"})" "\n"
    R"({"record":"request","call":5,"time":6,"pid":4242,"export":"UsbPrinterGetCmd","sent":"17 03 01","length":3,"capacity":1960})" "\n"
    R"({"record":"reply","call":5,"result":1,"micros":90,"replyLength":1537,"received":"B4 F2 D3 A1"})" "\n"
    R"({"record":"request","call":6,"time":7,"pid":4242,"export":"UsbPrinterGetCmd","sent":"17 00 04","length":3,"capacity":64})" "\n"
    R"({"record":"reply","call":6,"result":0,"micros":3,"replyLength":0,"received":"","notForwarded":"is-recorder"})" "\n"
    R"({"record":"request","call":7,"time":8,"pid":4242,"export":"UsbPrinterSetCmd","sent":"18 01 00 08 09 0A 0B 0C","length":8})" "\n"
    R"({"record":"reply","call":7,"result":1,"micros":20})" "\n"
    R"({"record":"request","call":8,"time":9,"pid":4242,"export":"PrinterWriteUsb","sent":"02 00 00 00 FF FF FF FF","length":8})" "\n"
    R"({"record":"reply","call":8,"result":1,"micros":20})" "\n"
    R"({"record":"request","call":9,"time":10,"pid":4242,"export":"UsbPrinterSetCmd","sent":"18 09 00 08 09 0A 0B 0C","length":8})" "\n"
    R"({"record":"request","call":10,"time":11,"pid":4242,"export":"UsbPrinterGetCmd","sent":"17 00 00","length":3,"capacity":512})" "\n"
    R"({"record":"reply","call":10,"result":1,"micros":20,"replyLength":4,"received":"56 31 2E 30"})" "\n"
    R"({"record":"stop","call":11,"folderBytes":67108700,"capBytes":67108864})" "\n";

// The build sets VELMO_TRACE_GOLDEN to the path of the expected printed text.
std::string GoldenPath() { return std::string(VELMO_TRACE_GOLDEN); }

}  // namespace

TEST(TraceCommand, PrintsATraceAsAPersonReadsIt) {
  Tool tool;
  // The trace with a last record cut where its writer stopped.
  tool.files.files["faults.jsonl"] = std::string(kFaults) + R"({"record":"request","call":11,"ti)";
  // The cut last record still gives exit 0; a damaged record earlier in the file is refused
  // instead, as RefusesWhatIsNoTraceOrDamaged shows.
  EXPECT_EQ(tool.Run({"trace", "faults.jsonl"}), 0) << tool.console.err;
  const std::string shown = tool.console.out;
  // Any non-empty VELMO_GOLDEN_UPDATE rewrites the golden file from this run, after which the
  // comparison below matches itself; binary mode keeps the CRLF line ends as printed.
  if (!sim::GetEnvironment("VELMO_GOLDEN_UPDATE").empty()) {
    std::ofstream(GoldenPath(), std::ios::binary) << shown;
  }
  // When no golden file exists, the placeholder text never matches, so the test fails rather than
  // passes.
  EXPECT_EQ(shown, sim::ReadWholeFile(GoldenPath()).value_or("(no golden text)"));
  EXPECT_EQ(tool.console.err, "");
}

// Each fragment only has to appear somewhere in the output, not in this order; together they cover
// the port result, a checked EDS size, group selection, a list count, a label, a value text and
// the firmware version.
TEST(TraceCommand, NamesEachCommandGroupAndParameterOfAWholeLoad) {
  Tool tool;
  tool.files.files["load.jsonl"] = LoadTrace("default.json");
  EXPECT_EQ(tool.Run({"trace", "load.jsonl"}), 0) << tool.console.err;
  const std::string& shown = tool.console.out;
  for (const char* line : {
           "#1 OpenUSBPort → 1（就绪）\r\n",
           "UsbPrinterGetCmd CMD_GET_EDS_IMAGE EDS 数据\r\n    388 字节，校验正确\r\n",
           "UsbPrinterSetCmd CMD_SELECT_GROUP 选择仿真参数\r\n",
           "UsbPrinterGetCmd CMD_GET_GROUP_LIST 系统参数的列表 0（参数）\r\n    计数 12，12 项：",
           "UsbPrinterGetCmd CMD_GET_PARAM_LABEL 系统参数第 1 行的标签（参数 0）\r\n    “打印模式”\r\n",
           "UsbPrinterGetCmd CMD_GET_VALUE_TEXT 值文字 11\r\n    “高密度”\r\n",
           "UsbPrinterGetCmd CMD_GET_FIRMWARE_VERSION 固件版本\r\n    “V1.02 2026-03-18”\r\n",
       }) {
    // On failure this prints the missing fragment and the first 3000 characters of the output,
    // which keeps the message readable.
    EXPECT_NE(shown.find(line), std::string::npos) << line << "\n" << shown.substr(0, 3000);
  }
}

TEST(TraceCommand, RefusesWhatIsNoTraceOrDamaged) {
  const struct {
    const char* what;
    std::string file;
    const char* said;
  } kCases[] = {
      {"a profile", R"({"extends": "default"})", "不是端口记录文件"},
      {"a damaged line", std::string(kFaults).substr(0, std::string(kFaults).find("{\"record\":\"request\",\"call\":2")) +
                             "{\"record\":\"reply\",\"call\":9}\n",
       "第 6 行不是正确的记录（result）"},
      {"no file", "", "无法读取文件"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    // An empty file string adds no entry at all, so the tool's read itself fails.
    if (!c.file.empty()) tool.files.files["t.jsonl"] = c.file;
    EXPECT_EQ(tool.Run({"trace", "t.jsonl"}), 3);
    EXPECT_NE(tool.console.err.find(c.said), std::string::npos) << tool.console.err;
  }
  Tool tool;
  // A missing path, --profile without a name, and --profile given twice each exit with 1, before
  // any file is read.
  EXPECT_EQ(tool.Run({"trace"}), 1);
  EXPECT_EQ(tool.Run({"trace", "t.jsonl", "--profile"}), 1);
  EXPECT_EQ(tool.Run({"trace", "t.jsonl", "--profile", "a.json", "--profile", "b.json"}), 1);
}

// For each profile, this records a load, turns it into a trace, builds a profile from that trace,
// loads again from the new profile and requires the identical log.
TEST(TraceCommand, TheFirstWholeLoadBecomesAProfileThatGivesTheSameLoad) {
  for (const char* profile : {"default.json", "forty-params.json", "negative-count.json", "empty-group.json",
                              "wide-text-ranges.json", "missing-limits.json", "bad-eds-crc.json"}) {
    SCOPED_TRACE(profile);
    auto original = SimFixture::FromProfileFile(sim::ProfilesDir() + "/" + profile);
    const std::string log = LoadLog(original);
    Tool tool;
    tool.files.files["load.jsonl"] = sim::TraceOfLog(log);
    // Uses ASSERT because the at() below would throw if no file had been written; a failure ends
    // the whole test, not just this profile.
    ASSERT_EQ(tool.Run({"trace", "load.jsonl", "--profile", "printer.json"}), 0) << tool.console.err;
    EXPECT_NE(tool.console.err.find("已写入 printer.json"), std::string::npos);
    // Hands the written profile's text to the fixture directly rather than through a file.
    SimFixture made(tool.files.files.at("printer.json"));
    EXPECT_EQ(LoadLog(made), log);
  }
}

TEST(TraceCommand, RefusesATraceWithoutAWholeLoadNamingWhatIsMissing) {
  // If the search text were absent, find would return npos and substr would keep the whole trace,
  // so this cut depends on the default load sending that values query.
  const std::string whole = LoadTrace("default.json");
  // Cut after the limits: everything from the values on is missing.
  const std::string cut = whole.substr(0, whole.find("\"sent\":\"17 00 02\""));
  // Each case lists fragments that must all appear in the error; the error may name more missing
  // items than are listed.
  const struct {
    const char* what;
    std::string trace;
    std::vector<const char*> missing;
  } kCases[] = {
      {"a port not ready", LoadTrace("port-not-ready.json"),
       {"EDS 数据", "参数范围", "参数值", "固件版本", "状态字", "系统参数的列表 0", "纵向校正参数的列表 1"}},
      {"a load cut short", cut, {"参数值", "固件版本", "状态字", "系统参数的列表 0"}},
      {"an empty reply", LoadTrace("empty-replies.json"), {"完整的 EDS 数据（至少 4 字节）", "系统参数的列表 0"}},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    Tool tool;
    tool.files.files["t.jsonl"] = c.trace;
    // Exit 3 with no printer.json in the map: a trace without a whole load writes nothing, not
    // even a partial profile.
    EXPECT_EQ(tool.Run({"trace", "t.jsonl", "--profile", "printer.json"}), 3);
    EXPECT_EQ(tool.files.files.count("printer.json"), 0u);
    // Checks the shared heading once, then each missing item by its name.
    EXPECT_NE(tool.console.err.find("记录中没有完整的加载，没有写入配置文件。缺少："), std::string::npos) << tool.console.err;
    for (const char* missing : c.missing) EXPECT_NE(tool.console.err.find(missing), std::string::npos) << missing;
  }
}
