// The tool's commands natively, against the simulated printer loaded by path as the tool
// loads the component: once per transaction. What it prints, what it writes, and what
// reached the printer. (Its Windows program runs whole under wine in config_wine_tests.)
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <string>

#include <stdlib.h>

#include "config/cli.h"
#include "config/tool.h"
#include "config/utf.h"
#include "link/bytes.h"
#include "printerfile/document.h"
#include "printerfile/printer.h"
#include "sim/profile.h"
#include "sim/sim_testing.h"
#include "tests/config/apply_baseline.h"
#include "tests/support/exchanges.h"

using namespace velmo;
using namespace velmo::config;
using velmo::sim::SimFixture;
using JsonValue = velmo::printerfile::Value;

namespace {

class Recorder : public Console {
 public:
  void Out(const std::u16string& text) override { out += ToUtf8(text); }
  void Err(const std::u16string& text) override { err += ToUtf8(text); }
  std::string out, err;
};

class MemoryFiles : public FileStore {
 public:
  bool Read(const std::u16string& path, std::string& bytes, std::u16string& why) override {
    const auto it = files.find(ToUtf8(path));
    if (it == files.end()) {
      why = u"文件不存在";
      return false;
    }
    bytes = it->second;
    return true;
  }
  bool Write(const std::u16string& path, const std::string& bytes, std::u16string&) override {
    files[ToUtf8(path)] = bytes;
    return true;
  }
  bool CanWrite(const std::u16string& path, std::u16string& why) override {
    if (!readOnly.count(ToUtf8(path))) return true;
    why = u"文件是只读的";
    return false;
  }
  // A folder is taken when no file is in it, as the Windows program takes it.
  bool TakeFolder(const std::u16string& path, std::u16string& why) override {
    const std::string inside = ToUtf8(path) + "\\";
    const auto first = files.lower_bound(inside);
    if (first == files.end() || first->first.compare(0, inside.size(), inside) != 0) return true;
    why = u"文件夹不是空的";
    return false;
  }
  std::map<std::string, std::string> files;
  std::set<std::string> readOnly;
};

// An apply runs first as `apply ... --json` against a copy of the simulated printer's folder
// (state, log, profile cache), whose output is checked against the recorded baseline
// (tests/config/apply_baseline.h); then as asked, against the printer itself, which the
// copy's run has not touched.
int RunChecked(const std::vector<std::u16string>& args, ToolSystem& system) {
  if (args.empty() || args[0] != u"apply") return RunTool(args, system);
  std::vector<std::u16string> asJson = args;
  if (std::find(args.begin(), args.end(), u"--json") == args.end()) asJson.push_back(u"--json");
  std::string what;
  for (const std::u16string& arg : asJson) what += (what.empty() ? "" : " ") + ToUtf8(arg);
  // The file's bytes and the printer's profile name the case too (one test runs the same
  // command on many files and printers).
  const auto file = std::find_if(args.begin() + 1, args.end(), [](const std::u16string& a) { return a.rfind(u"--", 0) != 0; });
  std::string bytes;
  std::u16string why;
  const bool readable = file != args.end() && system.files.Read(*file, bytes, why);
  what += readable ? " | file " + baseline::Fingerprint(bytes) : " | no file";
  const std::string profile = sim::GetEnvironment("VELMO_SIM_PROFILE");
  std::ifstream profileFile(profile, std::ios::binary);
  const std::string profileText((std::istreambuf_iterator<char>(profileFile)), std::istreambuf_iterator<char>());
  what += profile.empty() ? " | built-in printer" : " | printer " + baseline::Fingerprint(profileText);

  const std::string dir = sim::GetEnvironment("VELMO_SIM_DIR");
  std::string copy = (std::filesystem::temp_directory_path() / "velmo-apply-copy-XXXXXX").string();
  EXPECT_TRUE(mkdtemp(&copy[0]));
  std::error_code failed;
  if (!dir.empty()) std::filesystem::copy(dir, copy, std::filesystem::copy_options::recursive, failed);
  EXPECT_FALSE(failed) << failed.message();
  setenv("VELMO_SIM_DIR", copy.c_str(), 1);
  Recorder console;
  ToolSystem onCopy{system.loader, console, system.files, system.takePrinter, system.codePage, system.facts};
  const int exit = RunTool(asJson, onCopy);
  if (dir.empty()) {
    unsetenv("VELMO_SIM_DIR");
  } else {
    setenv("VELMO_SIM_DIR", dir.c_str(), 1);
  }
  std::filesystem::remove_all(copy, failed);
  baseline::CheckBaseline(what, "exit " + std::to_string(exit) + "\nout " + std::to_string(console.out.size()) + "\n" +
                                   console.out + "\nerr " + std::to_string(console.err.size()) + "\n" + console.err);
  return RunTool(args, system);
}

struct Tool {
  Recorder console;
  MemoryFiles files;
  std::unique_ptr<PortLoader> loader = MakeSystemPortLoader(SIM_PORT_PATH);
  PrinterHolder holder = PrinterHolder::kNobody;
  SystemFacts facts;

  int Run(std::initializer_list<const char*> args) {
    std::vector<std::u16string> wide;
    for (const char* arg : args) wide.push_back(FromUtf8(arg));
    console.out.clear();
    console.err.clear();
    ToolSystem system{*loader, console, files, [this] { return holder; }, 936, [this] { return facts; }};
    return RunChecked(wide, system);
  }
};

int Writes(const SimFixture& sim) {
  int writes = 0;
  // The value block of a write, or the restore command: what changes the printer's values.
  for (const auto& e : sim.Exchanges()) {
    writes += e.call == "PrinterWriteUsb" || (e.call == "UsbPrinterSetCmd" && e.bytes[1] == 1 && e.bytes[2] == 1);
  }
  return writes;
}

// A dump with parameter `param`'s value changed, in its row and in its parameters alike.
std::string WithValue(const std::string& dump, int param, int value) {
  printerfile::Fault error;
  std::optional<JsonValue> doc = printerfile::Read(dump, error);
  EXPECT_TRUE(doc) << error.line << ":" << error.column;
  for (auto& member : doc->members) {
    if (member.first == "parameters") member.second.items[param].members.back().second = JsonValue::Int(value);
    if (member.first != "groups") continue;
    for (JsonValue& group : member.second.items) {
      for (JsonValue& row : group.members.back().second.items) {  // "rows", the last member
        if (row.Find("param")->AsInt() != param) continue;
        for (auto& field : row.members) {
          if (field.first == "value") field.second = JsonValue::Int(value);
        }
      }
    }
  }
  return printerfile::Write(*doc);
}

// The built-in printer's dump, made once for the tests that need a settings file.
const std::string& DefaultDump() {
  static const std::string dump = [] {
    SimFixture source;
    Tool tool;
    EXPECT_EQ(tool.Run({"dump", "source.json"}), kExitDone) << tool.console.err;
    return tool.files.files["source.json"];
  }();
  return dump;
}

}  // namespace

TEST(ConfigCommandLine, CommandsOptionsAndMistakes) {
  struct Case {
    std::vector<std::u16string> args;
    bool ok;
    Verb verb;
    const char* error;
  } cases[] = {
      {{u"status"}, true, Verb::kStatus, ""},
      {{u"status", u"--json"}, true, Verb::kStatus, ""},
      {{u"dump", u"打印机.json"}, true, Verb::kDump, ""},
      {{u"apply", u"--include-calibration", u"a.json", u"--dry-run"}, true, Verb::kApply, ""},
      {{u"restore-defaults", u"--yes"}, true, Verb::kRestoreDefaults, ""},
      {{u"--help"}, true, Verb::kHelp, ""},
      {{}, false, Verb::kHelp, ""},
      {{u"stat"}, false, Verb::kHelp, "未知的命令：stat"},
      {{u"status", u"--json", u"--json"}, false, Verb::kHelp, "重复的选项：--json"},
      {{u"apply", u"a.json", u"--dry-run", u"--dry-run"}, false, Verb::kHelp, "重复的选项：--dry-run"},
      {{u"restore-defaults", u"--yes", u"--yes"}, false, Verb::kHelp, "重复的选项：--yes"},
      {{u"status", u"--yes"}, false, Verb::kHelp, "未知的选项：--yes"},
      {{u"apply", u"a.json", u"--json"}, true, Verb::kApply, ""},
      {{u"diff", u"a.json", u"b.json"}, true, Verb::kDiff, ""},
      {{u"diff", u"a.json"}, false, Verb::kHelp, "缺少文件名"},
      {{u"diff", u"a.json", u"b.json", u"c.json"}, false, Verb::kHelp, "多余的参数：c.json"},
      {{u"diff", u"a.json", u"b.json", u"--json"}, false, Verb::kHelp, "未知的选项：--json"},
      {{u"--version"}, true, Verb::kVersion, ""},
      {{u"--version", u"x"}, false, Verb::kHelp, "多余的参数：x"},
      {{u"status", u"x"}, false, Verb::kHelp, "多余的参数：x"},
      {{u"dump"}, false, Verb::kHelp, "缺少文件名"},
      {{u"dump", u"a", u"b"}, false, Verb::kHelp, "多余的参数：b"},
      {{u"dump", u"a", u"--dry-run"}, false, Verb::kHelp, "未知的选项：--dry-run"},
      {{u"restore-defaults"}, false, Verb::kHelp, "--yes"},
      {{u"check", u"--json", u"a.json", u"--include-calibration"}, true, Verb::kCheck, ""},
      {{u"check"}, false, Verb::kHelp, "缺少文件名"},
      {{u"check", u"a.json", u"--dry-run"}, false, Verb::kHelp, "未知的选项：--dry-run"},
      {{u"report", u"folder"}, true, Verb::kReport, ""},
      {{u"report"}, false, Verb::kHelp, "缺少文件名"},
      {{u"report", u"folder", u"--json"}, false, Verb::kHelp, "未知的选项：--json"},
  };
  for (const Case& c : cases) {
    const ParsedCommand parsed = ParseCommandLine(c.args);
    EXPECT_EQ(parsed.ok, c.ok) << ToUtf8(c.args.empty() ? u"" : c.args[0]);
    if (c.ok) {
      EXPECT_EQ(parsed.command.verb, c.verb);
    }
    EXPECT_NE(ToUtf8(parsed.error).find(c.error), std::string::npos) << ToUtf8(parsed.error);
  }
  const ParsedCommand apply = ParseCommandLine({u"apply", u"--include-calibration", u"a.json", u"--dry-run"});
  EXPECT_EQ(apply.command.file, u"a.json");
  EXPECT_TRUE(apply.command.dryRun && apply.command.includeCalibration);

  Tool tool;
  EXPECT_EQ(tool.Run({}), kExitUsage);
  EXPECT_NE(tool.console.err.find("用法"), std::string::npos);
  EXPECT_EQ(tool.Run({"help"}), kExitDone);
  EXPECT_NE(tool.console.out.find("restore-defaults --yes"), std::string::npos);
  EXPECT_EQ(tool.Run({"--version"}), kExitDone);
  EXPECT_EQ(tool.console.out, "VelmoPrinterConfig 1.1.0\r\n");
  EXPECT_EQ(tool.console.err, "");
}

TEST(ConfigTool, StatusShowsThePagesTexts) {
  SimFixture sim(R"({"extends": "default", "statusWords": [904, 0, 0, 23, -5]})");
  Tool tool;
  ASSERT_EQ(tool.Run({"status"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.console.out,
            "打印机固件版本:V1.02 2026-03-18\r\n打印模式：高密度\r\n进纸方式：链式进纸\r\n联机状态：脱机\r\n"
            "缺纸状态：缺纸\r\n多层纸打印：多层\r\n打印头温度：-5℃\r\n打印头电压：23V\r\n");
  EXPECT_EQ(tool.console.err, "");
  ASSERT_EQ(tool.Run({"status", "--json"}), kExitDone);
  EXPECT_EQ(tool.console.out,
            "{\r\n  \"exitCode\": 0,\r\n  \"message\": null,\r\n  \"firmware\": \"V1.02 2026-03-18\",\r\n  \"printMode\": \"高密度\",\r\n  \"paperPath\": \"链式进纸\",\r\n"
            "  \"online\": \"脱机\",\r\n  \"paperOut\": \"缺纸\",\r\n  \"multiPart\": \"多层\",\r\n"
            "  \"temperature\": \"-5℃\",\r\n  \"voltage\": \"23V\",\r\n  \"statusWords\": [904, 0, 0, 23, -5],\r\n"
            "  \"temperatureC\": -5,\r\n  \"voltageV\": 23,\r\n  \"isOnline\": false,\r\n  \"hasPaper\": false,\r\n"
            "  \"isMultiPart\": true\r\n}\r\n");
  // What the page reads, in the monitor's order, and nothing more.
  const expect::Exchanges once = {expect::Query({0x17, 0x00, 0x02}), expect::Query({0x17, 0x00, 0x00}),
                                  expect::Query({0x17, 0x00, 0x04})};
  EXPECT_TRUE(expect::SameExchanges(sim.Exchanges(), once + once));
}

TEST(ConfigTool, ADumpIsAProfileThatGivesTheSameDump) {
  Tool tool;
  const std::string& first = DefaultDump();
  // The readable rows: label, parameter, limits, value and the name of the value.
  EXPECT_NE(first.find(R"({"param": 5, "label": {"text": "打印浓度", "hex": "B4 F2 D3 A1 C5 A8 B6 C8"}, "base": 60, )"
                       R"("min": 0, "max": 2, "default": 1, "value": 2, "valueName": "浓"})"),
            std::string::npos)
      << first;
  sim::Profile profile;
  std::string error;
  ASSERT_TRUE(sim::ParseProfile(first, profile, error)) << error;

  SimFixture fromDump(first);
  ASSERT_EQ(tool.Run({"dump", "again.json"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.files.files.at("again.json"), first);
}

TEST(ConfigTool, WarningsOfTheLoadGoToTheErrorOutputAndIntoTheDump) {
  SimFixture sim(R"({"extends": "default", "faults": {"badEdsCrc": true,
                     "replies": {"CMD_GET_PARAM_LIMITS": {"reportedLength": 1537}}}})");
  Tool tool;
  ASSERT_EQ(tool.Run({"dump", "bad.json"}), kExitDone);
  EXPECT_NE(tool.console.err.find("eds data bad!\r\ncr:0x"), std::string::npos) << tool.console.err;
  // Each of the monitor's texts is followed by a line that explains it.
  EXPECT_NE(tool.console.err.find("\r\n（打印机的 EDS 数据没有通过校验"), std::string::npos) << tool.console.err;
  EXPECT_NE(tool.console.err.find("EDS_LMT_SIZE:1537\r\n（打印机给出的参数范围表比允许的长"), std::string::npos);
  EXPECT_NE(tool.console.err.find("Error too big! EDS_LMT_SIZE:1537\r\n"), std::string::npos);
  const std::string& dump = tool.files.files.at("bad.json");
  EXPECT_NE(dump.find("\"warnings\": [\"eds data bad!\", \"cr:0x"), std::string::npos) << dump;
  // What was read: no limits (the monitor keeps none), the image with its wrong word.
  EXPECT_NE(dump.find("\"limitsCount\": 0"), std::string::npos);
  sim::Profile profile;
  std::string error;
  ASSERT_TRUE(sim::ParseProfile(dump, profile, error)) << error;
  EXPECT_TRUE(profile.edsCrcWord);
}

TEST(ConfigTool, ADumpNeedsEveryTransaction) {
  // Ready for the probe and the first three reads, then not: no file.
  SimFixture sim(R"({"extends": "default", "faults": {"openResults": [1, 1, 1, 1, 2]}})");
  Tool tool;
  EXPECT_EQ(tool.Run({"dump", "half.json"}), kExitNoPrinter);
  EXPECT_TRUE(tool.files.files.empty());
  EXPECT_NE(tool.console.err.find("与打印机的通信未完成。没有写入文件。"), std::string::npos) << tool.console.err;
}

TEST(ConfigTool, ApplyTakesTheFileWritesOnceAndReadsBack) {
  Tool tool;
  tool.files.files["changed.json"] = WithValue(WithValue(DefaultDump(), 5, 0), 21, 3);  // 打印浓度, a calibration

  SimFixture target;
  const std::vector<int32_t> before = target.ReadState().values;
  ASSERT_EQ(tool.Run({"apply", "changed.json", "--dry-run"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.console.out, "打印浓度: 浓 (2) → 淡 (0)\r\n");
  EXPECT_NE(tool.console.err.find("--include-calibration"), std::string::npos);
  EXPECT_EQ(Writes(target), 0);

  ASSERT_EQ(tool.Run({"apply", "changed.json"}), kExitDone) << tool.console.err;
  EXPECT_NE(tool.console.err.find("已写入，读回核对无误。"), std::string::npos);
  std::vector<int32_t> expected = before;
  expected[5] = 0;
  EXPECT_EQ(target.ReadState().values, expected);
  EXPECT_EQ(Writes(target), 1);

  ASSERT_EQ(tool.Run({"apply", "changed.json", "--include-calibration"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.console.out, "纵向校正(高密度): 1 → 3\r\n");
  expected[21] = 3;
  EXPECT_EQ(target.ReadState().values, expected);

  ASSERT_EQ(tool.Run({"apply", "changed.json"}), kExitDone);
  EXPECT_NE(tool.console.err.find("没有写入"), std::string::npos);
  EXPECT_EQ(Writes(target), 2);
}

TEST(ConfigTool, ExitCodesOfThePrinterAndTheMonitor) {
  Tool tool;
  tool.files.files["changed.json"] = WithValue(DefaultDump(), 6, 9);
  struct Case {
    const char* profile;
    std::vector<const char*> args;
    int exit;
    const char* said;
  } cases[] = {
      {R"({"extends": "default", "faults": {"openResult": 0}})", {"status"}, kExitNoPrinter, "没有找到打印机"},
      {R"({"extends": "default", "faults": {"openResult": 2}})", {"dump", "x.json"}, kExitNoPrinter, "端口未就绪"},
      {R"({"extends": "default", "faults": {"dropWrites": true}})", {"apply", "changed.json"}, kExitReadBackDiffers,
       "左边距(列)：写入 9，读回 3"},
      {R"({"extends": "default", "faults": {"openResultAfterWrite": 2}})", {"apply", "changed.json"}, kExitNotVerified,
       "已写入，未能核对"},
      {R"({"extends": "default", "valuesCount": 0})", {"restore-defaults", "--yes"}, kExitNoPrinter,
       "打印机没有给出参数值（应答为空或不完整），没有发送恢复出厂默认值的命令。\r\n请检查打印机的电缆和电源"},
      {R"({"extends": "default"})", {"restore-defaults", "--yes"}, kExitDone, "已恢复出厂默认值，读回核对无误。"},
      {R"({"extends": "default", "faults": {"dropWrites": true}})", {"restore-defaults", "--yes"}, kExitReadBackDiffers,
       "但读回的值不是出厂默认值：\r\n参数 "},
      {R"({"extends": "default", "faults": {"openResultAfterWrite": 2}})", {"restore-defaults", "--yes"},
       kExitNotVerified, "未能核对"},
  };
  for (const Case& c : cases) {
    SimFixture sim(c.profile);
    std::vector<std::u16string> args;
    for (const char* a : c.args) args.push_back(FromUtf8(a));
    tool.console.out.clear();
    tool.console.err.clear();
    ToolSystem system{*tool.loader, tool.console, tool.files, [] { return PrinterHolder::kNobody; }, 936, {}};
    EXPECT_EQ(RunChecked(args, system), c.exit) << c.profile;
    EXPECT_NE(tool.console.err.find(c.said), std::string::npos) << c.profile << " said: " << tool.console.err;
  }

  // Beside a running monitor or another copy of the tool: the holder named, and nothing at
  // all reaches the printer.
  SimFixture sim;
  const std::pair<PrinterHolder, const char*> holders[] = {
      {PrinterHolder::kMonitor, "请先关闭VelmoPrinterStatusMonitor\r\n"},
      {PrinterHolder::kAnotherTool, "另一个VelmoPrinterConfig正在使用打印机，请等它结束后再运行。\r\n"}};
  for (const auto& holder : holders) {
    tool.holder = holder.first;
    for (std::initializer_list<const char*> args : {std::initializer_list<const char*>{"status"},
                                                    {"dump", "held.json"},
                                                    {"apply", "changed.json"},
                                                    {"restore-defaults", "--yes"}}) {
      EXPECT_EQ(tool.Run(args), kExitPrinterHeld) << *args.begin();
      EXPECT_EQ(tool.console.err, holder.second);
    }
    EXPECT_EQ(sim.LogText(), "");
    EXPECT_FALSE(tool.files.files.count("held.json"));
  }
  tool.holder = PrinterHolder::kNobody;
  // A component without PrinterWriteUsb: the write does not go out, and nothing is sent.
  tool.loader = MakeSystemPortLoader(SIM_PORT_NO_WRITE_PATH);
  EXPECT_EQ(tool.Run({"apply", "changed.json"}), kExitNoPrinter);
  EXPECT_NE(tool.console.err.find("与打印机的通信未完成。没有写入。"), std::string::npos) << tool.console.err;
  EXPECT_EQ(Writes(sim), 0);
  for (const auto& e : sim.Exchanges()) EXPECT_FALSE(e.bytes[0] == 0x18 && e.bytes[1] == 0x01) << e.line;
  // No component: the port's own message, once, on the error output.
  tool.loader = MakeSystemPortLoader("/nonexistent/libVelmoDotPrinterUSBPort.so");
  EXPECT_EQ(tool.Run({"status"}), kExitNoPrinter);
  EXPECT_EQ(tool.console.err, "找不到VelmoDotPrinterUSBPort.dll文件!\r\n"
                              "（没有找到端口组件：VelmoDotPrinterUSBPort.dll 应与本程序放在同一个文件夹中，且位数相同。）\r\n");
}

TEST(ConfigTool, ARefusedFileSendsNothingAtAll) {
  Tool tool;
  tool.files.files["broken.json"] = "{\"groups\": [\n  {\"rows\": [}]}";
  SimFixture sim;
  EXPECT_EQ(tool.Run({"apply", "broken.json"}), kExitFileRefused);
  EXPECT_EQ(tool.console.err, "broken.json：第 2 行第 13 列：不是正确的 JSON（这里应为一个 JSON 值）\r\n"
                              "文件被拒绝，打印机没有被写入。\r\n");
  EXPECT_EQ(sim.LogText(), "");  // parsed before the printer is touched
  EXPECT_EQ(tool.Run({"apply", "missing.json"}), kExitFileRefused);
  EXPECT_EQ(tool.console.err, "无法读取文件 missing.json：文件不存在\r\n");
  // Well-formed JSON of far more values than a settings file holds: refused for its size,
  // not called malformed.
  std::string many = "[0";
  for (int i = 1; i < 200000; ++i) many += ",0";  // 200,000 numbers in one array
  tool.files.files["many.json"] = many + "]";
  EXPECT_EQ(tool.Run({"apply", "many.json"}), kExitFileRefused);
  EXPECT_EQ(tool.console.err, "many.json：文件中的值太多（200001 个），设置文件不会有这么多：请检查是否选错了文件。\r\n"
                              "文件被拒绝，打印机没有被写入。\r\n");
  EXPECT_EQ(sim.LogText(), "");
}

TEST(ConfigTool, ApplyAsJson) {
  Tool tool;
  // 打印浓度 2 → -1, a calibration left out, and a file that is refused.
  tool.files.files["changed.json"] = WithValue(WithValue(DefaultDump(), 5, -1), 21, 3);
  tool.files.files["wide.json"] = WithValue(DefaultDump(), 6, 99);
  SimFixture target;
  ASSERT_EQ(tool.Run({"apply", "changed.json", "--dry-run", "--json"}), kExitDone) << tool.console.err;
  printerfile::Fault error;
  std::optional<JsonValue> report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  std::vector<std::string> keys;
  for (const auto& member : report->members) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"exitCode", "changes", "ignored", "refusals"}));
  EXPECT_EQ(report->Find("exitCode")->AsInt(), 0);
  ASSERT_EQ(report->Find("changes")->items.size(), 1u);
  const JsonValue& change = report->Find("changes")->items[0];
  std::string fields;
  for (const auto& field : change.members) fields += field.first + "=" + (field.second.text) + " ";
  EXPECT_EQ(fields, "group=0 row=5 param=5 label=打印浓度 old=2 new=-1 oldName=浓 newName=默认值 ");
  ASSERT_EQ(report->Find("ignored")->items.size(), 1u);
  EXPECT_EQ(report->Find("ignored")->items[0].Find("path")->text, "groups[2].rows[0].value");
  EXPECT_TRUE(report->Find("refusals")->items.empty());
  EXPECT_NE(tool.console.err.find("忽略 groups[2].rows[0].value："), std::string::npos) << tool.console.err;
  EXPECT_EQ(Writes(target), 0);

  // A refusal: its place, with the message; messages still on the error output.
  ASSERT_EQ(tool.Run({"apply", "wide.json", "--json"}), kExitFileRefused);
  report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  EXPECT_EQ(report->Find("exitCode")->AsInt(), 3);
  ASSERT_EQ(report->Find("refusals")->items.size(), 1u);
  const JsonValue& refusal = report->Find("refusals")->items[0];
  EXPECT_EQ(refusal.Find("path")->text, "groups[0].rows[6].value");
  EXPECT_GT(refusal.Find("line")->AsInt().value_or(0), 1);
  EXPECT_GT(refusal.Find("column")->AsInt().value_or(0), 1);
  EXPECT_NE(refusal.Find("message")->text.find("值 99 超出打印机的范围 0..20"), std::string::npos);
  EXPECT_NE(tool.console.err.find("文件被拒绝"), std::string::npos);
  EXPECT_EQ(Writes(target), 0);

  // A file that is not JSON: the place of the fault, no path.
  tool.files.files["broken.json"] = "{\n  \"groups\": [}";
  ASSERT_EQ(tool.Run({"apply", "broken.json", "--json"}), kExitFileRefused);
  report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  const JsonValue& syntax = report->Find("refusals")->items.at(0);
  EXPECT_EQ(syntax.Find("line")->AsInt(), 2);
  EXPECT_EQ(syntax.Find("column")->AsInt(), 14);
}

TEST(ConfigTool, DiffComparesTwoDumpsWithNoPrinter) {
  Tool tool;
  tool.files.files["a.json"] = DefaultDump();
  tool.files.files["b.json"] = WithValue(WithValue(DefaultDump(), 5, 0), 6, 7);
  tool.files.files["bad.json"] = "{";
  struct Case {
    std::vector<const char*> args;
    int exit;
    const char* out;
  } cases[] = {
      {{"diff", "a.json", "a.json"}, kExitDone, ""},
      {{"diff", "a.json", "b.json"}, kExitSettingsDiffer,
       "系统参数“打印浓度”（参数 5）：浓 (2) → 淡 (0)\r\n系统参数“左边距(列)”（参数 6）：3 → 7\r\n"},
      {{"diff", "a.json", "bad.json"}, kExitFileRefused, ""},
      {{"diff", "a.json", "missing.json"}, kExitFileRefused, ""},
  };
  for (const Case& c : cases) {
    SimFixture sim;
    std::vector<std::u16string> args;
    for (const char* a : c.args) args.push_back(FromUtf8(a));
    tool.console.out.clear();
    tool.console.err.clear();
    // No marker is taken: diff runs beside anything.
    ToolSystem system{*tool.loader, tool.console, tool.files, [] { return PrinterHolder::kMonitor; }, 936, {}};
    EXPECT_EQ(RunChecked(args, system), c.exit) << c.args[2] << ": " << tool.console.err;
    EXPECT_EQ(tool.console.out, c.out);
    EXPECT_EQ(sim.LogText(), "");
  }
  // A row present in one file only.
  std::string fewer = DefaultDump();
  const std::size_t row = fewer.find("{\"param\": 6, ");
  fewer.erase(row, fewer.find('\n', row) + 1 - row);
  tool.files.files["fewer.json"] = fewer;
  EXPECT_EQ(tool.Run({"diff", "a.json", "fewer.json"}), kExitSettingsDiffer) << tool.console.err;
  EXPECT_EQ(tool.console.out, "系统参数“左边距(列)”（参数 6）：只在 a.json 中\r\n");
}

TEST(ConfigTool, DumpChecksItsTargetBeforeThePrinter) {
  Tool tool;
  tool.files.readOnly.insert("locked.json");
  SimFixture sim;
  EXPECT_EQ(tool.Run({"dump", "locked.json"}), kExitFileRefused);
  EXPECT_EQ(tool.console.err, "无法写入文件 locked.json：文件是只读的\r\n");
  EXPECT_EQ(sim.LogText(), "");
  EXPECT_FALSE(tool.files.files.count("locked.json"));
}

TEST(ConfigTool, FilesInOtherEncodings) {
  Tool tool;
  const std::string dump = WithValue(DefaultDump(), 6, 7);
  // Notepad's "Unicode": UTF-16 little-endian with its mark. Taken as the UTF-8 file is.
  std::string wide = "\xFF\xFE";
  for (const char16_t c : FromUtf8(dump)) wide += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  tool.files.files["wide.json"] = wide;
  SimFixture sim;
  ASSERT_EQ(tool.Run({"apply", "wide.json", "--dry-run"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.console.out, "左边距(列): 3 → 7\r\n");
  // GBK: refused before the printer is touched, saying how to save it.
  tool.files.files["gbk.json"] = "{\"groups\": [{\"rows\": [{\"param\": 5, \"label\": \"\xB4\xF2\xD3\xA1\"}]}]}";
  const std::size_t before = sim.Log().size();
  EXPECT_EQ(tool.Run({"apply", "gbk.json"}), kExitFileRefused);
  EXPECT_NE(tool.console.err.find("gbk.json：文件不是 UTF-8 编码"), std::string::npos) << tool.console.err;
  EXPECT_EQ(sim.Log().size(), before);
}

TEST(ConfigTool, EveryPrintersDumpAppliesBackToIt) {
  // Every printer of the simulator (but the benchmark's worst load, whose value boxes of some
  // 390,000 items the largest printer's 23,000 transactions already stand for here): what
  // dump says (no printer, or replies that fell short: no file), and for each it writes, the
  // dump applied back (all three pages) changes nothing and writes nothing. Each dump reads
  // through the printer file's one reader, and its writer gives the very same bytes again.
  struct Case {
    const char* profile;
    int dump;
  } cases[] = {
      {"absent-printer", kExitNoPrinter},  {"bad-eds-crc", kExitDone},         {"broken", kExitNoPrinter},
      {"damaged-wide-ranges", kExitDone},  {"default", kExitDone},             {"empty-group", kExitDone},
      {"empty-replies", kExitNoPrinter},        {"forty-params", kExitDone},        {"largest", kExitDone},
      {"limits-too-long", kExitDone},      {"missing-limits", kExitDone},      {"negative-count", kExitDone},
      {"port-not-ready", kExitNoPrinter},  {"ready-on-third-open", kExitNoPrinter}, {"short-replies", kExitNoPrinter},
      {"slow", kExitDone},                 {"unconvertible-text", kExitDone},  {"value-out-of-limits", kExitDone},
      {"wide-text-ranges", kExitDone},
  };
  std::size_t profiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(sim::ProfilesDir())) {
    profiles += entry.path().extension() == ".json" && entry.path().stem() != "worst-load";
  }
  EXPECT_EQ(profiles, std::size(cases)) << "a profile the table does not name";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
#ifdef VELMO_SANITIZED
    // Under the sanitizers the largest printer's 23,000 transactions, read twice, take well
    // over a minute; the plain native run takes it, and every other printer runs here too.
    if (std::string(c.profile) == "largest") continue;
#endif
    auto sim = SimFixture::FromProfileFile(sim::ProfilesDir() + "/" + c.profile + ".json");
    Tool tool;
    ASSERT_EQ(tool.Run({"dump", "back.json"}), c.dump) << tool.console.err;
    if (c.dump != kExitDone) {
      EXPECT_FALSE(tool.files.files.count("back.json"));
      continue;
    }
    const std::string& dump = tool.files.files.at("back.json");
    printerfile::Document doc;
    printerfile::DocumentFault fault;
    ASSERT_TRUE(printerfile::ReadPrinterFile(dump, doc, fault)) << fault.path << " " << fault.line << ":" << fault.column;
    EXPECT_EQ(printerfile::Write(printerfile::ToValue(doc)), dump);
    const std::vector<int32_t> before = sim.ReadState().values;
    EXPECT_EQ(tool.Run({"apply", "back.json", "--include-calibration"}), kExitDone) << tool.console.err;
    EXPECT_EQ(tool.console.out, "");
    EXPECT_NE(tool.console.err.find("打印机的设置与文件相同，没有写入。"), std::string::npos) << tool.console.err;
    EXPECT_EQ(Writes(sim), 0);
    EXPECT_EQ(sim.ReadState().values, before);
  }
}

TEST(ConfigTool, ListsThatDisagreeAreKeptAsThePrinterSentThem) {
  // A printer whose two lists of the system page disagree. The monitor shows the rows both
  // lists hold, as far as the later count allows; the dump keeps every entry and each list's
  // count byte, so that the simulator built from it sends the very same lists, and the dump
  // applies back to its printer with nothing to change.
  const std::string rows = R"js("rows": [{"param": 0, "label": "打印模式", "base": 10}, {"param": 1, "label": "进纸方式", "base": 20},
      {"param": 2, "label": "字符集", "base": 30}, {"param": 5, "label": "打印浓度", "base": 60}, {"param": 6, "label": "左边距(列)"}])js";
  struct Case {
    const char* lists;
    std::vector<const char*> dumped;  // what the dump says of the group
  } cases[] = {
      // More parameters than bases, one count byte: the three rows both lists hold.
      {R"("count": 3, "lists": [{"entries": 5}, {"entries": 3}])", {R"("shown": 3,)", R"({"count": 3, "entries": 5},)", R"({"count": 3, "entries": 3})"}},
      // More bases than parameters, each list with its own count byte (the later one, 4, is
      // the group's): the two rows of the parameter list.
      {R"("lists": [{"count": 2, "entries": 2}, {"count": 4, "entries": 4}])", {R"("count": 4,)", R"("shown": 2,)", R"({"count": 2, "entries": 2},)", R"({"count": 4, "entries": 4})", R"({"base": 60})"}},
  };
  const auto lists = [](const SimFixture& sim) {
    std::vector<std::vector<uint8_t>> replies;
    for (const auto& e : sim.Exchanges()) {
      if (e.call == "UsbPrinterGetCmd" && e.bytes.size() == 3 && e.bytes[0] == 0x17 && e.bytes[1] == 0x02) replies.push_back(e.reply);
    }
    return replies;
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lists);
    Tool tool;
    std::vector<std::vector<uint8_t>> sent;
    {
      SimFixture printer(std::string(R"({"extends": "default", "groups": [{)") + c.lists + ", " + rows +
                         R"(}, {"rows": [{"param": 10, "label": "仿真", "base": 255}]}, {"rows": []}]})");
      ASSERT_EQ(tool.Run({"dump", "uneven.json"}), kExitDone) << tool.console.err;
      sent = lists(printer);
    }
    const std::string dump = tool.files.files.at("uneven.json");
    for (const char* said : c.dumped) EXPECT_NE(dump.find(said), std::string::npos) << said << "\n" << dump;
    SimFixture fromDump(dump);
    ASSERT_EQ(tool.Run({"dump", "again.json"}), kExitDone) << tool.console.err;
    EXPECT_EQ(tool.files.files.at("again.json"), dump);
    EXPECT_EQ(lists(fromDump), sent);
    EXPECT_EQ(tool.Run({"apply", "uneven.json", "--include-calibration"}), kExitDone) << tool.console.err;
    EXPECT_NE(tool.console.err.find("打印机的设置与文件相同，没有写入。"), std::string::npos) << tool.console.err;
    EXPECT_EQ(Writes(fromDump), 0);
  }
}

TEST(ConfigTool, RepliesThatFallShortAreFaultsOfThePrinter) {
  Tool tool;
  tool.files.files["shop.json"] = WithValue(DefaultDump(), 6, 7);
  struct Case {
    const char* faults;
    std::vector<const char*> args;
    int exit;
    const char* said;
  } cases[] = {
      // A values reply shorter than the limits, and an empty one: for apply and restore.
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 8}})", {"apply", "shop.json"}, kExitNoPrinter,
       "打印机的参数值应答不完整：只有 2 个值，范围表有 "},
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 0}})", {"apply", "shop.json"}, kExitNoPrinter,
       "打印机的参数值应答是空的。\r\n没有写入。"},
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 0}})", {"restore-defaults", "--yes"}, kExitNoPrinter,
       "没有发送恢复出厂默认值的命令"},
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 0}})", {"dump", "short.json"}, kExitNoPrinter,
       "打印机的参数值应答是空的。\r\n没有写入文件。"},
      // A list with fewer entries than its count announces.
      {R"("replies": {"CMD_GET_GROUP_LIST": {"length": 3}})", {"apply", "shop.json"}, kExitNoPrinter,
       "系统参数的列表应答不完整：计数为 "},
      // A list without its count byte.
      {R"("replies": {"CMD_GET_GROUP_LIST": {"length": 0}})", {"apply", "shop.json"}, kExitNoPrinter,
       "系统参数的列表应答是空的（没有计数字节）。\r\n仿真参数的列表应答是空的（没有计数字节）。\r\n没有写入。"},
      // Values enough for the limits (5 records), but the last one cut off: judged from the
      // bytes, not from the values decoded.
      {R"("replies": {"CMD_GET_PARAM_LIMITS": {"length": 60}, "CMD_GET_PARAM_VALUES": {"length": 21}})",
       {"apply", "shop.json"}, kExitNoPrinter, "打印机的参数值应答不完整：收到 21 个字节，最后一个值被截断。\r\n没有写入。"},
      {R"("replies": {"CMD_GET_PARAM_LIMITS": {"length": 60}, "CMD_GET_PARAM_VALUES": {"length": 21}})",
       {"dump", "short.json"}, kExitNoPrinter, "打印机的参数值应答不完整：收到 21 个字节，最后一个值被截断。\r\n没有写入文件。"},
      // A label transaction that does not run: the probe, the limits, the values, the
      // group, its two lists, then not ready.
      {R"("openResults": [1, 1, 1, 1, 1, 1, 2])", {"apply", "shop.json"}, kExitNoPrinter, "与打印机的通信未完成。"},
      // Empty labels where the file has labels: a fault of the printer's answer, not of the
      // file (exit 2 and the printer's advice).
      {R"("replies": {"CMD_GET_PARAM_LABEL": {"length": 0}})", {"apply", "shop.json"}, kExitNoPrinter,
       "打印机的应答有误：系统参数第 1 行（参数 0）的标签是空的，无法与文件中的“打印模式”比较\r\n"
       "打印机的应答有误：仿真参数第 1 行（参数 12）的标签是空的，无法与文件中的“仿真”比较\r\n没有写入。\r\n"
       "请检查打印机的电缆和电源"},
  };
  for (const Case& c : cases) {
    SimFixture sim(std::string(R"({"extends": "default", "faults": {)") + c.faults + "}}");
    std::vector<std::u16string> args;
    for (const char* a : c.args) args.push_back(FromUtf8(a));
    tool.console.out.clear();
    tool.console.err.clear();
    ToolSystem system{*tool.loader, tool.console, tool.files, [] { return PrinterHolder::kNobody; }, 936, {}};
    EXPECT_EQ(RunChecked(args, system), c.exit) << c.faults << " " << c.args[0];
    EXPECT_NE(tool.console.err.find(c.said), std::string::npos) << c.faults << " said: " << tool.console.err;
    EXPECT_EQ(Writes(sim), 0) << c.faults;
    EXPECT_FALSE(tool.files.files.count("short.json"));
  }
}

namespace {

// One case of the printer against the tool: the printer (a profile of the default's, its
// stages changing it at chosen transactions), the command, and what must come of it.
struct PrinterCase {
  const char* name;
  std::string profile;
  std::vector<const char*> args;
  int exit;
  std::vector<std::string> said;     // each on the error output
  std::vector<std::string> notSaid;  // none of these
  int writes;                        // value blocks and restores that reached the printer
};

void RunCases(Tool& tool, const std::vector<PrinterCase>& cases) {
  for (const PrinterCase& c : cases) {
    SCOPED_TRACE(c.name);
    SimFixture sim(c.profile);
    const std::vector<int32_t> before = sim.ReadState().values;
    std::vector<std::u16string> args;
    for (const char* a : c.args) args.push_back(FromUtf8(a));
    tool.console.out.clear();
    tool.console.err.clear();
    ToolSystem system{*tool.loader, tool.console, tool.files, [] { return PrinterHolder::kNobody; }, 936, {}};
    EXPECT_EQ(RunChecked(args, system), c.exit) << tool.console.err;
    for (const std::string& said : c.said) EXPECT_NE(tool.console.err.find(said), std::string::npos) << said << "\nsaid:\n" << tool.console.err;
    for (const std::string& notSaid : c.notSaid) EXPECT_EQ(tool.console.err.find(notSaid), std::string::npos) << notSaid;
    EXPECT_EQ(Writes(sim), c.writes) << sim.LogText();
    // Nothing on the terminal that could drive it.
    EXPECT_EQ(tool.console.err.find('\x1b'), std::string::npos);
    EXPECT_EQ(tool.console.out.find('\x1b'), std::string::npos);
  }
}

std::string Default(const std::string& more) { return R"({"extends": "default", )" + more + "}"; }

}  // namespace

// The read-back after a write is judged as the read before it: a reply that is not whole is
// "written, not verified" (exit 5), never a verified success.
TEST(ConfigPrinterChanges, AReadBackIsJudgedAsStrictlyAsARead) {
  Tool tool;
  tool.files.files["shop.json"] = WithValue(DefaultDump(), 6, 7);
  // apply reads the values three times: for the plan, right before the write, and back. A
  // reply cut off after its last whole value: the printer's 32 values and a 33rd cut to 2 of
  // its 4 bytes.
  const auto valuesFrom = [](int n, int length, bool oneMore) {
    return Default(R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": )" + std::to_string(n) + "}, " +
                   (oneMore ? R"("values": {"32": -1}, )" : "") + R"("faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": )" +
                   std::to_string(length) + "}}}}]");
  };
  RunCases(tool, {
      {"apply: the read-back's last value cut off", valuesFrom(3, 130, true), {"apply", "shop.json"}, kExitNotVerified,
       {"打印机的参数值应答不完整：收到 130 个字节，最后一个值被截断。\r\n已写入，未能核对：读回的应答不完整。\r\n"
        "请检查打印机的电缆和电源，然后用 apply --dry-run 查看"},
       {"读回核对无误"}, 1},
      {"apply: a read-back of 31 values and 2 bytes", valuesFrom(3, 126, false), {"apply", "shop.json"}, kExitNotVerified,
       {"打印机的参数值应答不完整：只有 31 个值，范围表有 32 项。\r\n已写入，未能核对：读回的应答不完整。"}, {"读回核对无误"}, 1},
      {"apply: a read-back of 2 values", valuesFrom(3, 8, false), {"apply", "shop.json"}, kExitNotVerified,
       {"打印机的参数值应答不完整：只有 2 个值，范围表有 32 项。\r\n已写入，未能核对：读回的应答不完整。"}, {"读回核对无误"}, 1},
      {"apply: the same cut reply before the write", valuesFrom(1, 130, true), {"apply", "shop.json"}, kExitNoPrinter,
       {"收到 130 个字节，最后一个值被截断。\r\n没有写入。"}, {}, 0},
      // restore-defaults reads them twice: before the restore and back.
      {"restore: a read-back of one value, ff ff ff ff", valuesFrom(2, 4, false), {"restore-defaults", "--yes"},
       kExitNotVerified,
       {"打印机的参数值应答不完整：只有 1 个值，之前读到 32 个。\r\n已发送恢复出厂默认值的命令，未能核对：读回的应答不完整。\r\n"
        "请检查打印机的电缆和电源，然后用 status 或 dump 查看"},
       {"读回核对无误"}, 1},
      {"restore: the read-back's last value cut off", valuesFrom(2, 130, true), {"restore-defaults", "--yes"},
       kExitNotVerified, {"收到 130 个字节，最后一个值被截断。\r\n已发送恢复出厂默认值的命令，未能核对：读回的应答不完整。"}, {}, 1},
      {"restore: the values before it cut off", valuesFrom(1, 130, true), {"restore-defaults", "--yes"}, kExitNoPrinter,
       {"收到 130 个字节，最后一个值被截断。\r\n没有发送恢复出厂默认值的命令。\r\n请检查打印机的电缆和电源"}, {}, 0},
      {"restore: a whole read-back", Default(R"("faults": {})"), {"restore-defaults", "--yes"}, kExitDone,
       {"已恢复出厂默认值，读回核对无误。"}, {}, 1},
  });
}

// Right before the write the printer is read again: a change made on it since the tool's read
// (values or limits) stops the write, and nothing of the printer's is reverted.
TEST(ConfigPrinterChanges, APrinterChangedSinceTheReadIsNotWritten) {
  Tool tool;
  tool.files.files["shop.json"] = WithValue(DefaultDump(), 6, 7);
  const std::string changed = "打印机的设置在读取后发生了变化，没有写入：请再运行一次。\r\n";
  RunCases(tool, {
      // Two values changed at the printer's panel while the tool read its pages.
      {"two values, after the read", Default(R"("stages": [{"from": {"CMD_SELECT_GROUP": 1}, "values": {"7": 0, "9": 5}}])"),
       {"apply", "shop.json"}, kExitNoPrinter, {changed}, {"请检查打印机的电缆"}, 0},
      {"a value, at the read right before the write",
       Default(R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": 2}, "values": {"30": 0}}])"), {"apply", "shop.json"},
       kExitNoPrinter, {changed}, {"请检查打印机的电缆"}, 0},
      // Parameter 6's maximum falls to 6 after the read: 7 would be out of range.
      {"the limits", Default(R"("stages": [{"from": {"CMD_GET_PARAM_LIMITS": 2}, "parameters": {"6": {"max": 6}}}])"),
       {"apply", "shop.json"}, kExitNoPrinter, {changed}, {"请检查打印机的电缆"}, 0},
      // Fewer values right before the write than the limits: a reply not whole, not a change.
      {"values fallen short before the write",
       Default(R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": 2}, "faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": 40}}}}])"),
       {"apply", "shop.json"}, kExitNoPrinter, {"只有 10 个值，范围表有 32 项。\r\n没有写入。\r\n请检查打印机的电缆"}, {changed}, 0},
      // The dry run reads nothing again.
      {"a dry run", Default(R"("stages": [{"from": {"CMD_SELECT_GROUP": 1}, "values": {"7": 0}}])"),
       {"apply", "shop.json", "--dry-run"}, kExitDone, {"试运行"}, {changed}, 0},
  });
  // The printer keeps what was changed on it.
  SimFixture sim(Default(R"("stages": [{"from": {"CMD_SELECT_GROUP": 1}, "values": {"7": 0, "9": 5}}])"));
  EXPECT_EQ(tool.Run({"apply", "shop.json"}), kExitNoPrinter);
  const std::vector<int32_t> values = sim.ReadState().values;
  EXPECT_EQ(values[6], 3);
  EXPECT_EQ(values[7], 0);
  EXPECT_EQ(values[9], 5);
  // apply's exchanges: the limits, the values, the pages' rows and labels, the changed rows'
  // value texts, then the limits and the values again, the write, the values back.
  SimFixture plain;
  tool.files.files["density.json"] = WithValue(DefaultDump(), 5, 0);
  ASSERT_EQ(tool.Run({"apply", "density.json"}), kExitDone) << tool.console.err;
  const std::vector<uint8_t> block(plain.ReadState().values.size() * 4, 0);
  std::vector<std::string> calls;
  for (const auto& e : plain.Exchanges()) calls.push_back(e.call + " " + HexBytes(e.bytes.data(), std::min<std::size_t>(e.bytes.size(), 3)));
  ASSERT_GE(calls.size(), 7u);
  EXPECT_EQ(std::vector<std::string>(calls.end() - 7, calls.end()),
            (std::vector<std::string>{"UsbPrinterGetCmd 17 01 3E", "UsbPrinterGetCmd 17 01 3C",  // 浓, 淡
                                      "UsbPrinterGetCmd 17 00 01", "UsbPrinterGetCmd 17 00 02",  // limits, values
                                      "UsbPrinterSetCmd 18 01 00", "PrinterWriteUsb 01 00 00", "UsbPrinterGetCmd 17 00 02"}));
}

// A fault of the printer's own description is the printer's: exit 2 and its advice, never
// exit 3 pointing into the user's file; where both are at fault, the printer's comes first.
TEST(ConfigPrinterChanges, APrintersFaultIsNeverTheFiles) {
  Tool tool;
  tool.files.files["shop.json"] = WithValue(DefaultDump(), 6, 7);
  tool.files.files["density.json"] = WithValue(DefaultDump(), 5, 0);
  // Another model in the system page (a label's text changed, its bytes removed).
  std::string other = DefaultDump();
  const std::string label = R"({"text": "打印模式", "hex": "B4 F2 D3 A1 C4 A3 CA BD"})";
  ASSERT_NE(other.find(label), std::string::npos);
  other.replace(other.find(label), label.size(), R"("打印速度")");
  tool.files.files["other.json"] = other;
  const std::string advice = "没有写入。\r\n请检查打印机的电缆和电源，然后再运行一次。\r\n";
  RunCases(tool, {
      {"a limits reply longer than its buffer", Default(R"("faults": {"replies": {"CMD_GET_PARAM_LIMITS": {"reportedLength": 1537}}})"),
       {"apply", "shop.json"}, kExitNoPrinter,
       {"Error too big! EDS_LMT_SIZE:1537\r\n",
        "打印机的应答有误：系统参数第 7 行“左边距(列)”（参数 6）：打印机没有给出这个参数的范围，无法检查值 7\r\n" + advice},
       {"文件被拒绝", "见第"}, 0},
      {"fewer limits records than the printer's parameters", Default(R"("limitsCount": 5)"), {"apply", "shop.json"},
       kExitNoPrinter, {"（参数 6）：打印机没有给出这个参数的范围，无法检查值 7\r\n" + advice}, {"文件被拒绝"}, 0},
      {"an empty value text", Default(R"("faults": {"replies": {"CMD_GET_VALUE_TEXT": {"length": 0}}})"),
       {"apply", "density.json"}, kExitNoPrinter,
       {"打印机的应答有误：系统参数第 6 行“打印浓度”（参数 5）的值 2 的名称（文字 62）是空的\r\n"
        "打印机的应答有误：系统参数第 6 行“打印浓度”（参数 5）的值 0 的名称（文字 60）是空的\r\n" + advice},
       {"文件被拒绝"}, 0},
      {"a value text that cannot be converted", Default(R"("valueTexts": {"60": {"hex": "B5 AD FF"}})"),
       {"apply", "density.json", "--dry-run"}, kExitNoPrinter,
       {"（参数 5）的值 0 的名称（文字 60）无法按本机的代码页转换（字节 B5 AD FF）\r\n" + advice}, {}, 0},
      // Labels empty from the emulation page on (the system page has 12 rows), and a file of
      // another model in the system page: both named, the printer's first.
      {"both at fault", Default(R"("stages": [{"from": {"CMD_GET_PARAM_LABEL": 13}, "faults": {"replies": {"CMD_GET_PARAM_LABEL": {"length": 0}}}}])"),
       {"apply", "other.json"}, kExitNoPrinter,
       {"打印机的应答有误：仿真参数第 1 行（参数 12）的标签是空的，无法与文件中的“仿真”比较\r\n"
        "文件属于另一型号的打印机：系统参数第 1 行“打印模式”（参数 0），文件中为“打印速度”"},
       {"文件被拒绝"}, 0},
      // The file alone at fault: exit 3 as before.
      {"the file alone", Default(R"("faults": {})"), {"apply", "other.json"}, kExitFileRefused,
       {"文件属于另一型号的打印机", "文件被拒绝，打印机没有被写入。"}, {"请检查打印机的电缆"}, 0},
  });
  // A label the printer sends in bytes this code page cannot read, where the file gives only
  // the text: the printer's fault too.
  const std::string rows = R"("groups": [{"rows": [{"param": 0, "label": %s, "base": 10}, {"param": 5, "label": "打印浓度", "base": 60}]},
      {"rows": [{"param": 12, "label": "仿真", "base": 70}]}, {"rows": []}])";
  const auto printer = [&rows](const char* label) {
    std::string groups = rows;
    groups.replace(groups.find("%s"), 2, label);
    return Default(groups);
  };
  {
    SimFixture readable(printer(R"("打印模式")"));
    ASSERT_EQ(tool.Run({"dump", "small.json"}), kExitDone) << tool.console.err;
  }
  std::string textOnly = WithValue(tool.files.files.at("small.json"), 5, 0);
  textOnly.replace(textOnly.find(label), label.size(), R"("打印模式")");
  tool.files.files["text-only.json"] = textOnly;
  RunCases(tool, {
      {"a label not convertible, the file's a text", printer(R"({"hex": "B4 F2 FF D3 A1"})"), {"apply", "text-only.json"},
       kExitNoPrinter,
       {"打印机的应答有误：系统参数第 1 行（参数 0）的标签无法按本机的代码页转换（字节 B4 F2 FF D3 A1），无法与文件中的“打印模式”比较\r\n" + advice},
       {}, 0},
  });
  // For scripts: the printer's refusals say so.
  SimFixture sim(Default(R"("limitsCount": 5)"));
  ASSERT_EQ(tool.Run({"apply", "shop.json", "--json"}), kExitNoPrinter);
  printerfile::Fault error;
  const std::optional<JsonValue> report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  EXPECT_EQ(report->Find("exitCode")->AsInt(), kExitNoPrinter);
  ASSERT_EQ(report->Find("refusals")->items.size(), 1u);
  EXPECT_EQ(report->Find("refusals")->items[0].Find("fault")->text, "printer");
}

// Refusals show what differs; edits not taken are listed.
TEST(ConfigPrinterChanges, RefusalsShowWhatDiffers) {
  Tool tool;
  const std::string label = R"({"text": "打印浓度", "hex": "B4 F2 D3 A1 C5 A8 B6 C8"})";
  std::string sameShown = DefaultDump();
  sameShown.replace(sameShown.find(label), label.size(), R"({"text": "打印浓度", "hex": "B4 F2 D3 A1 C5 A8 B6 C9"})");
  tool.files.files["same-shown.json"] = sameShown;
  std::string edited = WithValue(DefaultDump(), 6, 7);
  edited.replace(edited.find(label), label.size(), R"({"text": "打印浓度（新）", "hex": "B4 F2 D3 A1 C5 A8 B6 C8"})");
  tool.files.files["edited.json"] = edited;
  SimFixture sim;
  EXPECT_EQ(tool.Run({"apply", "same-shown.json", "--json"}), kExitFileRefused);
  EXPECT_NE(tool.console.err.find("文件属于另一型号的打印机：系统参数第 6 行“打印浓度”（参数 5），文件中为“打印浓度”（参数 5），见第 "),
            std::string::npos) << tool.console.err;
  EXPECT_NE(tool.console.err.find("（两者显示相同，字节不同：打印机 B4 F2 D3 A1 C5 A8 B6 C8，文件 B4 F2 D3 A1 C5 A8 B6 C9）"),
            std::string::npos) << tool.console.err;
  printerfile::Fault error;
  std::optional<JsonValue> report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  const JsonValue& refusal = report->Find("refusals")->items.at(0);
  EXPECT_EQ(refusal.Find("path")->text, "groups[0].rows[5]");
  EXPECT_GT(refusal.Find("line")->AsInt().value_or(0), 1);  // the place the message names
  EXPECT_GT(refusal.Find("column")->AsInt().value_or(0), 1);
  EXPECT_EQ(refusal.Find("fault")->text, "file");
  // A label's text edited beside its bytes: applied, and the text listed as not taken.
  EXPECT_EQ(tool.Run({"apply", "edited.json", "--json"}), kExitDone) << tool.console.err;
  EXPECT_NE(tool.console.err.find("忽略 groups[0].rows[5].label.text：标签的文字描述的是打印机本身"), std::string::npos)
      << tool.console.err;
  report = printerfile::Read(tool.console.out, error);
  ASSERT_TRUE(report) << tool.console.out;
  ASSERT_EQ(report->Find("ignored")->items.size(), 1u);
  EXPECT_EQ(report->Find("ignored")->items[0].Find("path")->text, "groups[0].rows[5].label.text");
  EXPECT_EQ(sim.ReadState().values[6], 7);
}

// A dump into a device of Windows is refused before the printer is touched; so is reading one.
TEST(ConfigPrinterChanges, DeviceNamesAreNoFiles) {
  Tool tool;
  SimFixture sim;
  for (const char* device : {"NUL", "con", "PRN.json", "aux.txt", "COM1", "com9.json", "LPT1", "lpt9.x.json",
                             "C:\\Velmo\\nul.json", "out/CON", "CONOUT$"}) {
    SCOPED_TRACE(device);
    EXPECT_EQ(tool.Run({"dump", device}), kExitFileRefused);
    std::string name = device;
    name = name.substr(name.find_last_of("\\/") == std::string::npos ? 0 : name.find_last_of("\\/") + 1);
    EXPECT_EQ(tool.console.err, std::string("无法写入文件 ") + device + "：" + name + " 是 Windows 的设备名，不是文件\r\n");
    EXPECT_EQ(tool.Run({"apply", device}), kExitFileRefused);
    EXPECT_NE(tool.console.err.find(" 是 Windows 的设备名，不是文件"), std::string::npos);
  }
  EXPECT_EQ(sim.LogText(), "");
  for (const char* file : {"COM10.json", "NULL.json", "console.json", "LPT0", "nul-printer.json"}) {
    SCOPED_TRACE(file);
    EXPECT_EQ(tool.Run({"dump", file}), kExitDone) << tool.console.err;
  }
}

// No text of the printer's drives the terminal: control characters are shown escaped, on the
// output and the error output; the JSON keeps them as JSON escapes.
TEST(ConfigPrinterChanges, ThePrintersTextsCannotDriveTheTerminal) {
  Tool tool;
  const std::string esc = Default(R"("firmware": "V1\u001b[2J\u001b[31mRED\u0007",
      "valueTexts": {"60": "淡\u001b]0;title\u0007", "61": "标准", "62": "浓"},
      "groups": [{"rows": [{"param": 0, "label": "打印模式", "base": 10}, {"param": 5, "label": "打印浓度\u001b[2J", "base": 60}]},
                 {"rows": [{"param": 12, "label": "仿真", "base": 70}]}, {"rows": []}])");
  {
    SimFixture sim(esc);
    ASSERT_EQ(tool.Run({"status"}), kExitDone) << tool.console.err;
    EXPECT_NE(tool.console.out.find("打印机固件版本:V1\\x1b[2J\\x1b[31mRED\\x07\r\n"), std::string::npos) << tool.console.out;
    ASSERT_EQ(tool.Run({"status", "--json"}), kExitDone) << tool.console.err;
    EXPECT_NE(tool.console.out.find(R"("firmware": "V1\u001b[2J\u001b[31mRED\u0007")"), std::string::npos) << tool.console.out;
    printerfile::Fault error;
    const std::optional<JsonValue> status = printerfile::Read(tool.console.out, error);
    ASSERT_TRUE(status) << tool.console.out;
    EXPECT_EQ(status->Find("firmware")->text, "V1\x1b[2J\x1b[31mRED\x07");
    ASSERT_EQ(tool.Run({"dump", "esc.json"}), kExitDone) << tool.console.err;
  }
  SimFixture sim(esc);
  tool.files.files["lighter.json"] = WithValue(tool.files.files.at("esc.json"), 5, 0);
  ASSERT_EQ(tool.Run({"apply", "lighter.json", "--dry-run"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.console.out, "打印浓度\\x1b[2J: 浓 (2) → 淡\\x1b]0;title\\x07 (0)\r\n");
  ASSERT_EQ(tool.Run({"apply", "lighter.json", "--dry-run", "--json"}), kExitDone) << tool.console.err;
  EXPECT_NE(tool.console.out.find(R"("label": "打印浓度\u001b[2J")"), std::string::npos) << tool.console.out;
  EXPECT_NE(tool.console.out.find(R"("newName": "淡\u001b]0;title\u0007")"), std::string::npos) << tool.console.out;
  // A refusal names the printer's label escaped.
  tool.files.files["too-dense.json"] = WithValue(tool.files.files.at("esc.json"), 5, 3);
  ASSERT_EQ(tool.Run({"apply", "too-dense.json"}), kExitFileRefused);
  EXPECT_NE(tool.console.err.find("系统参数第 2 行“打印浓度\\x1b[2J”（参数 5）：值 3 超出打印机的范围 0..2"), std::string::npos)
      << tool.console.err;
  for (const std::string* text : {&tool.console.out, &tool.console.err}) {
    EXPECT_EQ(text->find('\x1b'), std::string::npos);
    EXPECT_EQ(text->find('\x07'), std::string::npos);
    EXPECT_EQ(text->find("\xc2\x9b"), std::string::npos);
  }
}

// status: a reply too short for what the page shows is not understood; and status --json,
// like apply --json, prints one JSON object on every exit, with its exit code and message.
TEST(ConfigPrinterChanges, StatusRepliesAndJsonOnEveryExit) {
  Tool tool;
  struct Case {
    std::string profile;
    PrinterHolder holder;
    int exit;
    const char* said;
  } cases[] = {
      {Default(R"("faults": {})"), PrinterHolder::kNobody, kExitDone, nullptr},
      {Default(R"("faults": {"replies": {"CMD_GET_STATUS_WORDS": {"length": 22}}})"), PrinterHolder::kNobody, kExitDone, nullptr},
      {Default(R"("faults": {"replies": {"CMD_GET_STATUS_WORDS": {"length": 3}}})"), PrinterHolder::kNobody, kExitNoPrinter,
       "打印机的状态应答不完整：收到 3 个字节，状态页显示的状态字需要 20 个字节。\n打印机的应答无法理解，没有显示状态。\n请检查打印机的电缆和电源"},
      {Default(R"("faults": {"replies": {"CMD_GET_STATUS_WORDS": {"length": 16}}})"), PrinterHolder::kNobody, kExitNoPrinter,
       "收到 16 个字节，状态页显示的状态字需要 20 个字节。"},
      {Default(R"("faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": 0}}})"), PrinterHolder::kNobody, kExitNoPrinter,
       "打印机的参数值应答不完整：收到 0 个字节，打印模式（第一个值）需要 4 个字节。"},
      {Default(R"("faults": {"openResult": 0})"), PrinterHolder::kNobody, kExitNoPrinter, "没有找到打印机。请连接打印机并开机。"},
      {Default(R"("faults": {"openResults": [1, 1, 2]})"), PrinterHolder::kNobody, kExitNoPrinter, "与打印机的通信未完成。"},
      {Default(R"("faults": {})"), PrinterHolder::kMonitor, kExitPrinterHeld, "请先关闭VelmoPrinterStatusMonitor"},
  };
  const std::vector<std::string> keys = {"exitCode", "message", "firmware", "printMode", "paperPath", "online", "paperOut",
                                         "multiPart", "temperature", "voltage", "statusWords", "temperatureC", "voltageV",
                                         "isOnline", "hasPaper", "isMultiPart"};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    SimFixture sim(c.profile);
    tool.holder = c.holder;
    ASSERT_EQ(tool.Run({"status"}), c.exit) << tool.console.err;
    if (c.exit != kExitDone) {
      EXPECT_EQ(tool.console.out, "");  // no blank fields
    }
    SimFixture again(c.profile);
    ASSERT_EQ(tool.Run({"status", "--json"}), c.exit) << tool.console.err;
    printerfile::Fault error;
    const std::optional<JsonValue> status = printerfile::Read(tool.console.out, error);
    ASSERT_TRUE(status && status->IsObject()) << tool.console.out;
    std::vector<std::string> got;
    for (const auto& member : status->members) got.push_back(member.first);
    EXPECT_EQ(got, keys);
    EXPECT_EQ(status->Find("exitCode")->AsInt(), c.exit);
    if (c.said) {
      EXPECT_NE(status->Find("message")->text.find(c.said), std::string::npos) << status->Find("message")->text;
      EXPECT_EQ(status->Find("firmware")->kind, JsonValue::Kind::kNull);
      EXPECT_EQ(status->Find("statusWords")->kind, JsonValue::Kind::kNull);
    } else {
      EXPECT_EQ(status->Find("message")->kind, JsonValue::Kind::kNull);
      EXPECT_EQ(status->Find("firmware")->text, "V1.02 2026-03-18");
    }
  }
  tool.holder = PrinterHolder::kNobody;
}

// apply --json: one object whose exitCode is the process's, on every exit.
TEST(ConfigPrinterChanges, ApplyJsonOnEveryExit) {
  Tool tool;
  tool.files.files["shop.json"] = WithValue(DefaultDump(), 6, 7);
  tool.files.files["wide.json"] = WithValue(DefaultDump(), 6, 99);
  struct Case {
    std::string profile;
    const char* file;
    PrinterHolder holder;
    int exit;
  } cases[] = {
      {Default(R"("faults": {})"), "shop.json", PrinterHolder::kNobody, kExitDone},
      {Default(R"("faults": {"openResult": 0})"), "shop.json", PrinterHolder::kNobody, kExitNoPrinter},
      {Default(R"("limitsCount": 5)"), "shop.json", PrinterHolder::kNobody, kExitNoPrinter},
      {Default(R"("stages": [{"from": {"CMD_SELECT_GROUP": 1}, "values": {"7": 0}}])"), "shop.json", PrinterHolder::kNobody, kExitNoPrinter},
      {Default(R"("faults": {})"), "wide.json", PrinterHolder::kNobody, kExitFileRefused},
      {Default(R"("faults": {})"), "missing.json", PrinterHolder::kNobody, kExitFileRefused},
      {Default(R"("faults": {"dropWrites": true})"), "shop.json", PrinterHolder::kNobody, kExitReadBackDiffers},
      {Default(R"("faults": {"openResultAfterWrite": 2})"), "shop.json", PrinterHolder::kNobody, kExitNotVerified},
      {Default(R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": 3}, "faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": 126}}}}])"),
       "shop.json", PrinterHolder::kNobody, kExitNotVerified},
      {Default(R"("faults": {})"), "shop.json", PrinterHolder::kAnotherTool, kExitPrinterHeld},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile + " " + c.file);
    SimFixture sim(c.profile);
    tool.holder = c.holder;
    ASSERT_EQ(tool.Run({"apply", c.file, "--json"}), c.exit) << tool.console.err;
    printerfile::Fault error;
    const std::optional<JsonValue> report = printerfile::Read(tool.console.out, error);
    ASSERT_TRUE(report && report->IsObject()) << tool.console.out;
    EXPECT_EQ(report->Find("exitCode")->AsInt(), c.exit);
  }
  tool.holder = PrinterHolder::kNobody;
}

namespace {

// A member of a JSON object the tool wrote, by its path of names.
const JsonValue* Member(const JsonValue& doc, std::initializer_list<const char*> path) {
  const JsonValue* at = &doc;
  for (const char* name : path) at = at ? at->Find(name) : nullptr;
  return at;
}

std::optional<JsonValue> Parsed(const std::string& text) {
  printerfile::Fault fault;
  std::optional<JsonValue> doc = printerfile::Read(text, fault);
  EXPECT_TRUE(doc) << fault.line << ":" << fault.column << "\n" << text;
  return doc;
}

}  // namespace

// check is apply --dry-run with a verdict: the same reads and refusals, exit 7 for a change,
// each listed as diff lists a row, and never a write. Apply's own dry run, on the same
// printer, gives the same code but where check finds a difference.
TEST(ConfigCheck, ComparesAsApplyPlansAndWritesNothing) {
  Tool tool;
  tool.files.files["same.json"] = DefaultDump();
  tool.files.files["changed.json"] = WithValue(WithValue(DefaultDump(), 5, 0), 6, 7);
  tool.files.files["calibration.json"] = WithValue(DefaultDump(), 21, 3);
  tool.files.files["broken.json"] = "{\"groups\": [";
  const char* const kDefault = R"({"extends": "default"})";
  struct Case {
    const char* profile;
    PrinterHolder holder;
    std::vector<const char*> args;
    int exit;
    const char* out;
    const char* said;
  } cases[] = {
      {kDefault, PrinterHolder::kNobody, {"check", "same.json"}, kExitDone, "", "打印机的设置与文件相同。\r\n"},
      {kDefault, PrinterHolder::kNobody, {"check", "changed.json"}, kExitSettingsDiffer,
       "系统参数“打印浓度”（参数 5）：浓 (2) → 淡 (0)\r\n系统参数“左边距(列)”（参数 6）：3 → 7\r\n",
       "打印机的设置与文件不同。\r\n"},
      // Calibration that apply would not take is no difference; with the option it is.
      {kDefault, PrinterHolder::kNobody, {"check", "calibration.json"}, kExitDone, "", "--include-calibration"},
      {kDefault, PrinterHolder::kNobody, {"check", "calibration.json", "--include-calibration"}, kExitSettingsDiffer,
       "纵向校正参数“纵向校正(高密度)”（参数 21）：1 → 3\r\n", "打印机的设置与文件不同。"},
      {kDefault, PrinterHolder::kNobody, {"check", "broken.json"}, kExitFileRefused, "", "文件被拒绝，打印机没有被写入。"},
      {kDefault, PrinterHolder::kNobody, {"check", "missing.json"}, kExitFileRefused, "", "无法读取文件 missing.json"},
      {R"({"extends": "default", "faults": {"openResult": 0}})", PrinterHolder::kNobody, {"check", "same.json"},
       kExitNoPrinter, "", "没有找到打印机"},
      {R"({"extends": "default", "faults": {"openResult": 2}})", PrinterHolder::kNobody, {"check", "changed.json"},
       kExitNoPrinter, "", "端口未就绪"},
      // The probe and the limits answer, then the port is not ready: no verdict from half a read.
      {R"({"extends": "default", "faults": {"openResults": [1, 1, 2]}})", PrinterHolder::kNobody,
       {"check", "changed.json"}, kExitNoPrinter, "", "与打印机的通信未完成。"},
      {R"({"extends": "default", "valuesCount": 3})", PrinterHolder::kNobody, {"check", "same.json"}, kExitNoPrinter,
       "", "没有写入。"},
      {kDefault, PrinterHolder::kMonitor, {"check", "changed.json"}, kExitPrinterHeld, "",
       "请先关闭VelmoPrinterStatusMonitor"},
      {kDefault, PrinterHolder::kAnotherTool, {"check", "same.json"}, kExitPrinterHeld, "", "另一个VelmoPrinterConfig"},
  };
  for (const Case& c : cases) {
    std::string what = c.profile;
    for (const char* arg : c.args) what += std::string(" ") + arg;
    SCOPED_TRACE(what);
    SimFixture sim(c.profile);
    tool.holder = c.holder;
    std::vector<std::u16string> args;
    for (const char* a : c.args) args.push_back(FromUtf8(a));
    ToolSystem system{*tool.loader, tool.console, tool.files, [&c] { return c.holder; }, 936, {}};
    tool.console.out.clear();
    tool.console.err.clear();
    EXPECT_EQ(RunTool(args, system), c.exit) << tool.console.err;
    EXPECT_EQ(tool.console.out, c.out);
    EXPECT_NE(tool.console.err.find(c.said), std::string::npos) << tool.console.err;
    EXPECT_EQ(Writes(sim), 0);
    for (const auto& e : sim.Exchanges()) EXPECT_FALSE(e.bytes[0] == 0x18 && e.bytes[1] == 0x01) << e.line;
    if (c.holder != PrinterHolder::kNobody) EXPECT_EQ(sim.LogText(), "");

    // apply --dry-run, on a printer in the same state, ends the same but for 7.
    args[0] = u"apply";
    args.push_back(u"--dry-run");
    SimFixture again(c.profile);
    Recorder quiet;
    ToolSystem dry{*tool.loader, quiet, tool.files, [&c] { return c.holder; }, 936, {}};
    EXPECT_EQ(RunTool(args, dry), c.exit == kExitSettingsDiffer ? kExitDone : c.exit) << quiet.err;
  }
  tool.holder = PrinterHolder::kNobody;
}

TEST(ConfigCheck, AsJsonEachDifferenceByItsPageAndName) {
  Tool tool;
  tool.files.files["changed.json"] = WithValue(DefaultDump(), 5, 0);
  tool.files.files["same.json"] = DefaultDump();
  SimFixture sim;
  ASSERT_EQ(tool.Run({"check", "changed.json", "--json"}), kExitSettingsDiffer) << tool.console.err;
  std::optional<JsonValue> doc = Parsed(tool.console.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Member(*doc, {"exitCode"})->AsInt(), kExitSettingsDiffer);
  EXPECT_EQ(Member(*doc, {"changes"}), nullptr);
  const JsonValue* differences = Member(*doc, {"differences"});
  ASSERT_TRUE(differences);
  ASSERT_EQ(differences->items.size(), 1u);
  const JsonValue& row = differences->items[0];
  for (const auto& [key, value] : std::vector<std::pair<const char*, int64_t>>{{"group", 0}, {"param", 5}, {"old", 2}, {"new", 0}}) {
    EXPECT_EQ(Member(row, {key})->AsInt(), value) << key;
  }
  for (const auto& [key, value] : std::vector<std::pair<const char*, std::string>>{
           {"page", "系统参数"}, {"label", "打印浓度"}, {"oldName", "浓"}, {"newName", "淡"}}) {
    EXPECT_EQ(Member(row, {key})->text, value) << key;
  }
  ASSERT_EQ(tool.Run({"check", "same.json", "--json"}), kExitDone);
  doc = Parsed(tool.console.out);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Member(*doc, {"differences"})->items.size(), 0u);
  EXPECT_EQ(Writes(sim), 0);
}

// report: the three files as the commands they come from write them, each whole or not at
// all, and its exit code by what the printer answered.
TEST(ConfigReport, WritesWhatThePrinterAnsweredIntoANewFolder) {
  const char* const kDefault = R"({"extends": "default"})";
  struct Case {
    const char* what;
    const char* profile;
    PrinterHolder holder;
    const char* folder;
    int exit;
    std::vector<const char*> written;
  } cases[] = {
      {"whole", kDefault, PrinterHolder::kNobody, "rep", kExitDone, {"environment", "status", "dump"}},
      // The status's four transactions and two of the dump's, then the port is not ready.
      {"stops answering during the dump", R"({"extends": "default", "faults": {"openResults": [1, 1, 1, 1, 1, 1, 2]}})",
       PrinterHolder::kNobody, "rep", kExitNoPrinter, {"environment", "status"}},
      // The status cut short (its object says so), the dump whole again.
      {"stops answering during the status", R"({"extends": "default", "faults": {"openResults": [1, 1, 2]}})",
       PrinterHolder::kNobody, "rep", kExitNoPrinter, {"environment", "status", "dump"}},
      {"no printer", R"({"extends": "default", "faults": {"openResult": 0}})", PrinterHolder::kNobody, "rep",
       kExitNoPrinter, {"environment", "status"}},
      {"a monitor", kDefault, PrinterHolder::kMonitor, "rep", kExitPrinterHeld, {"environment"}},
      {"another tool", kDefault, PrinterHolder::kAnotherTool, "rep", kExitPrinterHeld, {"environment"}},
      {"a folder with a file", kDefault, PrinterHolder::kNobody, "full", kExitFileRefused, {}},
      {"a device", kDefault, PrinterHolder::kNobody, "NUL", kExitFileRefused, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimFixture sim(c.profile);
    Tool tool;
    tool.holder = c.holder;
    tool.files.files["full\\notes.txt"] = "mine";
    tool.facts.windowsVersion = u"10.0.19045";
    tool.facts.windowsBits = 64;
    tool.facts.component.path = u"C:\\Velmo\\x64\\VelmoDotPrinterUSBPort.dll";
    tool.facts.component.machine = 0x8664;
    tool.facts.component.size = 53248;
    tool.facts.component.sha256 = std::string(64, 'a');
    EXPECT_EQ(tool.Run({"report", c.folder}), c.exit) << tool.console.err;
    std::set<std::string> expected{"full\\notes.txt"}, found;
    for (const char* name : c.written) expected.insert(std::string(c.folder) + "\\" + name + ".json");
    for (const auto& [name, bytes] : tool.files.files) {
      found.insert(name);
      if (name.size() > 5 && name.compare(name.size() - 5, 5, ".json") == 0) EXPECT_TRUE(Parsed(bytes)) << name;
    }
    EXPECT_EQ(found, expected);
    EXPECT_EQ(Writes(sim), 0);
    if (c.exit == kExitFileRefused || c.exit == kExitPrinterHeld) EXPECT_EQ(sim.LogText(), "");
    const auto environment = tool.files.files.find(std::string(c.folder) + "\\environment.json");
    if (environment == tool.files.files.end()) continue;
    const std::optional<JsonValue> doc = Parsed(environment->second);
    ASSERT_TRUE(doc);
    const char* held = c.holder == PrinterHolder::kMonitor ? "monitor" : c.holder == PrinterHolder::kAnotherTool ? "anotherTool" : "nobody";
    EXPECT_EQ(Member(*doc, {"printerHeldBy"})->text, held);
  }
}

// Each of the printer's files is what its own command gives on the same printer; the
// environment, what the system told.
TEST(ConfigReport, ItsFilesAreTheCommandsOwn) {
  SimFixture sim;
  Tool tool;
  ASSERT_EQ(tool.Run({"status", "--json"}), kExitDone);
  const std::string status = tool.console.out;
  tool.facts.windowsVersion = u"6.1.7601";
  tool.facts.windowsBits = 64;
  tool.facts.wow64 = true;
  tool.facts.component.path = u"C:\\Windows\\SysWOW64\\VelmoDotPrinterUSBPort.dll";
  tool.facts.component.fileVersion = u"2.0.1.7";
  tool.facts.component.machine = 0x14C;
  tool.facts.component.size = 4096;
  tool.facts.component.sha256 = std::string(64, 'b');
  tool.facts.component.recorder = true;
  ASSERT_EQ(tool.Run({"report", "out\\"}), kExitDone) << tool.console.err;
  EXPECT_EQ(tool.files.files["out\\status.json"], status);
  EXPECT_EQ(tool.files.files["out\\dump.json"], DefaultDump());
  EXPECT_NE(tool.console.err.find("已写入 out\\：environment.json、status.json、dump.json"), std::string::npos)
      << tool.console.err;
  std::optional<JsonValue> doc = Parsed(tool.files.files["out\\environment.json"]);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Member(*doc, {"tool", "version"})->text, "1.1.0");
  EXPECT_EQ(Member(*doc, {"windows", "version"})->text, "6.1.7601");
  EXPECT_TRUE(Member(*doc, {"windows", "wow64"})->boolean);
  EXPECT_EQ(Member(*doc, {"component", "path"})->text, "C:\\Windows\\SysWOW64\\VelmoDotPrinterUSBPort.dll");
  EXPECT_EQ(Member(*doc, {"component", "fileVersion"})->text, "2.0.1.7");
  EXPECT_EQ(Member(*doc, {"component", "bits"})->AsInt(), 32);
  EXPECT_EQ(Member(*doc, {"component", "size"})->AsInt(), 4096);
  EXPECT_EQ(Member(*doc, {"component", "sha256"})->text, std::string(64, 'b'));
  EXPECT_TRUE(Member(*doc, {"component", "isRecorder"})->boolean);
  EXPECT_TRUE(Member(*doc, {"component", "why"})->IsNull());

  // No component: why, and nothing said of a file that is not there.
  tool.facts.component = ComponentFile();
  tool.facts.component.why = u"没有";
  ASSERT_EQ(tool.Run({"report", "none"}), kExitDone);
  doc = Parsed(tool.files.files["none\\environment.json"]);
  ASSERT_TRUE(doc);
  EXPECT_EQ(Member(*doc, {"component", "why"})->text, "没有");
  for (const char* key : {"path", "fileVersion", "bits", "size", "sha256", "isRecorder"}) {
    EXPECT_TRUE(Member(*doc, {"component", key})->IsNull()) << key;
  }
}
