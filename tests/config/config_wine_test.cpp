// VelmoPrinterConfig.exe run whole under wine against the simulated printer, as a support
// engineer or a shop runs it: every command and every exit code, its output as UTF-8 on
// redirected handles, and what reached the printer according to the simulator's log.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "config/utf.h"
#include "printerfile/document.h"
#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
namespace expect = velmo::expect;
using velmo::printerfile::Fault;
using JsonValue = velmo::printerfile::Value;
using velmo::sim::LogEntry;
using velmo::sim::SimFixture;

namespace {

const wchar_t kTool[] = L"VelmoPrinterConfig.exe";
using velmo::monitor::kMainCaption;
using velmo::monitor::kPortDll;
const wchar_t* const kMonitor = velmo::monitor::kProgramFile;

std::string Narrow(const std::wstring& text) {
  std::string out(text.size() * 3, '\0');
  out.resize(::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), &out[0],
                                   static_cast<int>(out.size()), nullptr, nullptr));
  return out;
}

std::string Slurp(const std::wstring& path) {
  std::string bytes;
  if (FILE* f = _wfopen(path.c_str(), L"rb")) {
    char buffer[65536];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
    std::fclose(f);
  }
  return bytes;
}

void Store(const std::wstring& path, const std::string& bytes) {
  if (FILE* f = _wfopen(path.c_str(), L"wb")) {
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }
}

struct Result {
  DWORD exit = 0xFFFF;
  std::string out, err;  // the bytes the tool wrote to its redirected output and error output
};

// A scratch folder for the files of one test; removed with it.
class Scratch {
 public:
  Scratch() : folder_(drv::MakeTempFolder(L"velmo_cfg_")) {}
  ~Scratch() { drv::RemoveTree(folder_); }
  std::wstring operator/(const std::wstring& name) const { return folder_ + L"\\" + name; }
  const std::wstring& folder() const { return folder_; }

 private:
  std::wstring folder_;
};

// A run of the tool with its output and error output redirected into files, in the test's
// environment (the simulator's folder and profile).
class ToolRun {
 public:
  explicit ToolRun(const std::vector<std::wstring>& args, const std::wstring& exe = drv::ExeFolder() + L"\\" + kTool) {
    SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
    out_ = ::CreateFileW((io_ / L"out").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    err_ = ::CreateFileW((io_ / L"err").c_str(), GENERIC_WRITE, FILE_SHARE_READ, &inherit, CREATE_ALWAYS, 0, nullptr);
    std::wstring commandLine = L"\"" + exe + L"\"";
    for (const std::wstring& arg : args) commandLine += L" \"" + arg + L"\"";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdOutput = out_;
    startup.hStdError = err_;
    PROCESS_INFORMATION info{};
    if (::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr, nullptr,
                         &startup, &info)) {
      ::CloseHandle(info.hThread);
      process_ = info.hProcess;
    }
  }
  ~ToolRun() { Wait(); }
  ToolRun(const ToolRun&) = delete;
  ToolRun& operator=(const ToolRun&) = delete;

  // Waits for the end; what it wrote and its exit code.
  Result Wait() {
    if (process_) {
      if (::WaitForSingleObject(process_, 60000) == WAIT_OBJECT_0) {
        ::GetExitCodeProcess(process_, &result_.exit);
      } else {
        // Hung: ended, so that its marker does not outlive the test.
        ::TerminateProcess(process_, 0xFFFF);
        ::WaitForSingleObject(process_, 10000);
      }
      ::CloseHandle(process_);
      process_ = nullptr;
      ::CloseHandle(out_);
      ::CloseHandle(err_);
      result_.out = Slurp(io_ / L"out");
      result_.err = Slurp(io_ / L"err");
    }
    return result_;
  }

 private:
  Scratch io_;
  HANDLE process_ = nullptr;
  HANDLE out_ = nullptr;
  HANDLE err_ = nullptr;
  Result result_;
};

// Runs the tool and waits for it.
Result RunTool(const std::vector<std::wstring>& args, const std::wstring& exe = drv::ExeFolder() + L"\\" + kTool) {
  return ToolRun(args, exe).Wait();
}

// Called back by the system (its calling convention on x86) for each child of a box: keeps
// the first shown icon control.
BOOL CALLBACK TakeShownIcon(HWND child, LPARAM param) {
  const LONG_PTR style = ::GetWindowLongPtrW(child, GWL_STYLE);
  if (drv::ClassName(child) != L"Static" || (style & SS_TYPEMASK) != SS_ICON || !::IsWindowVisible(child)) {
    return TRUE;
  }
  *reinterpret_cast<HWND*>(param) = child;
  return FALSE;
}

// The shown icon control of a message box, or null (a box without an icon has none).
HWND BoxIcon(HWND box) {
  HWND found = nullptr;
  ::EnumChildWindows(box, TakeShownIcon, reinterpret_cast<LPARAM>(&found));
  return found;
}

bool MarkerHeld(const wchar_t* name) {
  HANDLE marker = ::OpenMutexW(SYNCHRONIZE, FALSE, name);
  if (marker) ::CloseHandle(marker);
  return marker != nullptr;
}

std::string Describe(const Result& r) { return "exit " + std::to_string(r.exit) + "\nout:\n" + r.out + "\nerr:\n" + r.err; }

// The monitor's start-up against the simulator of the test: its window shown (the load has
// run), then closed.
::testing::AssertionResult RunMonitor() {
  drv::Program monitor;
  if (!monitor.Start(drv::ExeFolder() + L"\\" + kMonitor)) return ::testing::AssertionFailure() << "no start";
  HWND main = drv::WaitTopWindow(monitor.pid(), kMainCaption);
  if (!main) return ::testing::AssertionFailure() << "the main window did not appear";
  drv::PostClose(main);
  DWORD code = 1;
  if (!monitor.WaitExit(drv::kWaitMs, &code) || code != 0) return ::testing::AssertionFailure() << "it did not end";
  return ::testing::AssertionSuccess();
}

bool Wrote(const SimFixture& sim) {
  for (const LogEntry& e : sim.Exchanges()) {
    if (e.call == "PrinterWriteUsb" || (e.call == "UsbPrinterSetCmd" && e.bytes[1] == 0x01)) return true;
  }
  return false;
}

// A dump with the values of some parameters changed, in their rows and their parameters alike.
std::string WithValues(const std::string& dump, const std::vector<std::pair<int, int>>& values) {
  Fault error;
  std::optional<JsonValue> doc = velmo::printerfile::Read(dump, error);
  EXPECT_TRUE(doc) << error.line << ":" << error.column;
  if (!doc) return dump;
  for (auto& member : doc->members) {
    for (const auto& change : values) {
      if (member.first == "parameters") member.second.items[change.first].members.back().second = JsonValue::Int(change.second);
      if (member.first != "groups") continue;
      for (JsonValue& group : member.second.items) {
        for (JsonValue& row : group.members.back().second.items) {  // "rows", the last member
          if (row.Find("param")->AsInt() != change.first) continue;
          for (auto& field : row.members) {
            if (field.first == "value") field.second = JsonValue::Int(change.second);
          }
        }
      }
    }
  }
  return velmo::printerfile::Write(*doc);
}

}  // namespace

TEST(ConfigUnderWine, DumpReadsAsTheMonitorLoadsAndBecomesThePrinter) {
  Scratch files;
  std::vector<LogEntry> monitor;
  {
    SimFixture sim;
    ASSERT_TRUE(RunMonitor());
    monitor = sim.Log();
  }
  std::vector<LogEntry> dumped;
  {
    SimFixture sim;
    const Result r = RunTool({L"dump", files / L"printer.json"});
    ASSERT_EQ(r.exit, 0u) << Describe(r);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "已写入 " + Narrow(files / L"printer.json") + "\r\n");
    dumped = sim.Log();
  }
  // The same transactions as the monitor's start-up, probe included, with the same bytes
  // and replies, in the same order.
  ASSERT_GT(monitor.size(), 100u);
  EXPECT_TRUE(expect::SameExchanges(dumped, expect::Exactly(monitor)));

  // The dump as the simulator's profile: the monitor sees the very same printer, and a
  // second dump is the first, byte for byte.
  const std::string first = Slurp(files / L"printer.json");
  auto fromDump = SimFixture::FromProfileFile(Narrow(files / L"printer.json"));
  ASSERT_TRUE(RunMonitor());
  EXPECT_TRUE(expect::SameExchanges(fromDump.Log(), expect::Exactly(monitor)));
  EXPECT_TRUE(fromDump.Errors().empty()) << fromDump.LogText();
  const Result again = RunTool({L"dump", files / L"again.json"});
  ASSERT_EQ(again.exit, 0u) << Describe(again);
  EXPECT_EQ(Slurp(files / L"again.json"), first);
}

TEST(ConfigUnderWine, StatusPlainAndAsJson) {
  SimFixture sim;
  const Result plain = RunTool({L"status"});
  ASSERT_EQ(plain.exit, 0u) << Describe(plain);
  EXPECT_EQ(plain.out,
            "打印机固件版本:V1.02 2026-03-18\r\n打印模式：高密度\r\n进纸方式：前侧平推进纸\r\n联机状态：联机\r\n"
            "缺纸状态：有纸\r\n多层纸打印：单层\r\n打印头温度：35℃\r\n打印头电压：24V\r\n");
  EXPECT_EQ(plain.err, "");
  const Result json = RunTool({L"status", L"--json"});
  ASSERT_EQ(json.exit, 0u) << Describe(json);
  Fault error;
  const std::optional<JsonValue> status = velmo::printerfile::Read(json.out, error);
  ASSERT_TRUE(status && status->IsObject()) << json.out;
  std::vector<std::string> keys;
  for (const auto& member : status->members) keys.push_back(member.first);
  EXPECT_EQ(keys, (std::vector<std::string>{"exitCode", "message", "firmware", "printMode", "paperPath", "online", "paperOut", "multiPart",
                                             "temperature", "voltage", "statusWords", "temperatureC", "voltageV",
                                             "isOnline", "hasPaper", "isMultiPart"}));
  EXPECT_EQ(status->Find("temperatureC")->AsInt(), 35);
  EXPECT_EQ(status->Find("voltageV")->AsInt(), 24);
  EXPECT_TRUE(status->Find("isOnline")->boolean);
  EXPECT_TRUE(status->Find("hasPaper")->boolean);
  EXPECT_FALSE(status->Find("isMultiPart")->boolean);
  EXPECT_EQ(status->Find("temperature")->text, "35℃");
  EXPECT_EQ(status->Find("paperOut")->text, "有纸");
  EXPECT_EQ(status->Find("statusWords")->items.size(), 8u);
  EXPECT_FALSE(Wrote(sim));
}

TEST(ConfigUnderWine, ApplyChangesExactlyWhatTheFileChanges) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"source.json"}).exit, 0u);
  }
  // Another printer's settings: 左边距(列) (parameter 6, system page) 3 → 5, and a
  // calibration, 纵向校正(链式进纸) (parameter 24) -2 → 4.
  Store(files / L"shop.json", WithValues(Slurp(files / L"source.json"), {{6, 5}, {24, 4}}));

  SimFixture target;
  const std::vector<int32_t> before = target.ReadState().values;
  const Result dry = RunTool({L"apply", files / L"shop.json", L"--dry-run"});
  ASSERT_EQ(dry.exit, 0u) << Describe(dry);
  EXPECT_EQ(dry.out, "左边距(列): 3 → 5\r\n");
  EXPECT_FALSE(Wrote(target));

  const Result applied = RunTool({L"apply", files / L"shop.json"});
  ASSERT_EQ(applied.exit, 0u) << Describe(applied);
  EXPECT_EQ(applied.out, "左边距(列): 3 → 5\r\n");
  EXPECT_NE(applied.err.find("--include-calibration"), std::string::npos) << applied.err;
  std::vector<int32_t> expected = before;
  expected[6] = 5;
  EXPECT_EQ(target.ReadState().values, expected);  // exactly that entry

  const Result calibrated = RunTool({L"apply", L"--include-calibration", files / L"shop.json"});
  ASSERT_EQ(calibrated.exit, 0u) << Describe(calibrated);
  EXPECT_EQ(calibrated.out, "纵向校正(链式进纸): -2 → 4\r\n");
  expected[24] = 4;
  EXPECT_EQ(target.ReadState().values, expected);

  // The write is Save's: the command and the whole value block in one transaction.
  const std::vector<LogEntry> log = target.Log();
  std::size_t writes = 0;
  for (std::size_t i = 0; i < log.size(); ++i) {
    if (log[i].call != "PrinterWriteUsb") continue;
    ++writes;
    ASSERT_GE(i, 3u);
    EXPECT_EQ(log[i - 1].line, "UsbPrinterSetCmd bytes=18 01 00 08 09 0A 0B 0C len=8");
    EXPECT_EQ(log[i - 2].call, "OpenUSBPort");
    EXPECT_EQ(log[i + 1].call, "Unload");
    EXPECT_EQ(log[i].len, static_cast<int>(4 * before.size()));
  }
  EXPECT_EQ(writes, 2u);
}

TEST(ConfigUnderWine, RefusedFilesWriteNothing) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"source.json"}).exit, 0u);
  }
  const std::string dump = Slurp(files / L"source.json");
  Store(files / L"too-wide.json", WithValues(dump, {{6, 21}}));
  std::string otherModel = dump;
  const std::string label = R"({"text": "打印浓度", "hex": "B4 F2 D3 A1 C5 A8 B6 C8"})";
  otherModel.replace(otherModel.find(label), label.size(), R"("打印速度")");
  Store(files / L"other-model.json", otherModel);
  Store(files / L"broken.json", dump.substr(0, dump.find("\"parameters\"") + 20));

  struct Case {
    const wchar_t* file;
    std::vector<std::string> said;
  } cases[] = {
      {L"too-wide.json", {"系统参数第 7 行“左边距(列)”（参数 6）：值 21 超出打印机的范围 0..20", "groups[0].rows[6].value"}},
      {L"other-model.json", {"文件属于另一型号的打印机：系统参数第 6 行“打印浓度”（参数 5），文件中为“打印速度”"}},
      {L"broken.json", {"broken.json：第 ", " 列：不是正确的 JSON"}},
  };
  for (const Case& c : cases) {
    SimFixture target;
    const Result r = RunTool({L"apply", files / c.file});
    EXPECT_EQ(r.exit, 3u) << Describe(r);
    for (const std::string& said : c.said) EXPECT_NE(r.err.find(said), std::string::npos) << Describe(r);
    EXPECT_NE(r.err.find("文件被拒绝，打印机没有被写入。"), std::string::npos);
    EXPECT_EQ(r.out, "");
    EXPECT_FALSE(Wrote(target)) << target.LogText();
  }
}

TEST(ConfigUnderWine, ThePrinterFailsBeforeDuringOrAfterTheWrite) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"source.json"}).exit, 0u);
  }
  Store(files / L"shop.json", WithValues(Slurp(files / L"source.json"), {{6, 5}}));
  struct Case {
    const char* profile;
    DWORD exit;
    const char* said;
    bool wrote;
  } cases[] = {
      {R"({"extends": "default", "faults": {"openResult": 2}})", 2, "打印机的端口未就绪。\r\n", false},
      {R"({"extends": "default", "faults": {"dropWrites": true}})", 4, "左边距(列)：写入 5，读回 3\r\n", true},
      {R"({"extends": "default", "faults": {"openResultAfterWrite": 2}})", 5, "已写入，未能核对", true},
  };
  for (const Case& c : cases) {
    SimFixture target(c.profile);
    const Result r = RunTool({L"apply", files / L"shop.json"});
    EXPECT_EQ(r.exit, c.exit) << c.profile << "\n" << Describe(r);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.profile << "\n" << Describe(r);
    EXPECT_EQ(Wrote(target), c.wrote) << c.profile;
  }

  // No component beside the tool: the port's message on the error output, no box, exit 2.
  // The test's own folder, which holds the simulator, is the tool's current folder: the
  // component is not looked for there.
  SimFixture sim;
  Scratch alone;
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kTool, alone.folder()));
  const Result missing = RunTool({L"status"}, alone / kTool);
  EXPECT_EQ(missing.exit, 2u) << Describe(missing);
  EXPECT_EQ(missing.err, "找不到VelmoDotPrinterUSBPort.dll文件!\r\n"
                         "（没有找到端口组件：VelmoDotPrinterUSBPort.dll 应与本程序放在同一个文件夹中，且位数相同。）\r\n");
  EXPECT_EQ(sim.LogText(), "");
}

TEST(ConfigUnderWine, RestoreDefaultsAsTheMonitorSendsIt) {
  {
    SimFixture sim;
    const Result r = RunTool({L"restore-defaults", L"--yes"});
    ASSERT_EQ(r.exit, 0u) << Describe(r);
    EXPECT_EQ(r.err, "已恢复出厂默认值，读回核对无误。\r\n");
    // The values, the command alone, and the values read back (all -1: no limits asked).
    EXPECT_TRUE(expect::SameExchanges(sim.Exchanges(), {expect::Query({0x17, 0x00, 0x02}),
                                                        expect::Control({0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C}),
                                                        expect::Query({0x17, 0x00, 0x02})}));
    for (int32_t v : sim.ReadState().values) EXPECT_EQ(v, -1);
  }
  {
    // A printer that does not take it: the values read back are not the defaults.
    SimFixture dropping(R"({"extends": "default", "faults": {"dropWrites": true}})");
    const Result r = RunTool({L"restore-defaults", L"--yes"});
    EXPECT_EQ(r.exit, 4u) << Describe(r);
    EXPECT_NE(r.err.find("已发送恢复出厂默认值的命令，但读回的值不是出厂默认值：\r\n参数 "), std::string::npos) << r.err;
  }
  // No values to read (an empty reply): nothing restored, nothing sent.
  SimFixture empty(R"({"extends": "default", "valuesCount": 0})");
  const Result r = RunTool({L"restore-defaults", L"--yes"});
  ASSERT_EQ(r.exit, 2u) << Describe(r);
  EXPECT_EQ(r.err.rfind("打印机没有给出参数值（应答为空或不完整），没有发送恢复出厂默认值的命令。\r\n", 0), 0u) << r.err;
  EXPECT_TRUE(expect::SameExchanges(empty.Exchanges(), {expect::Query({0x17, 0x00, 0x02})}));  // the values, and nothing sent
  const Result usage = RunTool({L"restore-defaults"});
  EXPECT_EQ(usage.exit, 1u);
  EXPECT_NE(usage.err.find("--yes"), std::string::npos);
  EXPECT_TRUE(expect::SameExchanges(empty.Exchanges(), {expect::Query({0x17, 0x00, 0x02})}));
}

TEST(ConfigUnderWine, RefusesWhileTheMonitorsMarkerExists) {
  // What every running monitor holds, from whatever folder or session: the machine-wide
  // marker; an older monitor holds the session's; a monitor of another user may hold one
  // that this user may not open (which wine opens all the same; Windows refuses the open).
  const struct {
    const char* what;
    const wchar_t* name;
    const wchar_t* security;
  } monitors[] = {
      {"a monitor", velmo::monitor::kMarker, nullptr},
      {"an older monitor", velmo::monitor::kOldMarker, nullptr},
      {"another user's monitor", velmo::monitor::kMarker, L"D:"},
  };
  for (const auto& monitor : monitors) {
    SCOPED_TRACE(monitor.what);
    SimFixture sim;
    HANDLE marker = velmo::probe::MakeMutex(monitor.name, monitor.security);
    ASSERT_NE(marker, nullptr);
    const Result r = RunTool({L"status"});
    EXPECT_EQ(r.exit, 6u) << Describe(r);
    EXPECT_EQ(r.err, "请先关闭VelmoPrinterStatusMonitor\r\n");
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(sim.LogText(), "");  // nothing reached the printer
    ::CloseHandle(marker);
    const Result after = RunTool({L"status"});
    EXPECT_EQ(after.exit, 0u) << Describe(after);
  }
}

TEST(ConfigUnderWine, TheMonitorStaysAwayFromAnOlderToolsMarker) {
  // An older tool holds the session's marker only, during a rollout.
  SimFixture sim;
  HANDLE marker = velmo::probe::MakeMutex(velmo::monitor::kOldToolMarker, nullptr);
  ASSERT_NE(marker, nullptr);
  drv::Program monitor;
  ASSERT_TRUE(monitor.Start(drv::ExeFolder() + L"\\" + kMonitor));
  const auto box = drv::WaitMessageBox(monitor.pid(), {});
  ASSERT_TRUE(box.has_value());
  EXPECT_EQ(box->text, velmo::monitor::kToolHoldsPrinterText);
  drv::AnswerMessageBox(box->hwnd, IDOK);
  EXPECT_TRUE(monitor.WaitExit());
  EXPECT_EQ(sim.LogText(), "");
  ::CloseHandle(marker);
}

// `status` run with a console of the test's own, which the tool inherits as its output and
// error output, against the printer of `profile` (the default printer when empty): what the
// console shows, a line each, and the exit code in `code`.
std::wstring StatusOnAConsole(const char* profile, DWORD& code) {
  code = 1;
  ::FreeConsole();
  if (!::AllocConsole()) return L"(no console)";
  HANDLE screen = ::CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
  if (screen == INVALID_HANDLE_VALUE) return L"(no screen buffer)";
  std::optional<SimFixture> sim;
  if (*profile) {
    sim.emplace(profile);
  } else {
    sim.emplace();
  }
  const std::wstring exe = drv::ExeFolder() + L"\\" + kTool;
  std::wstring commandLine = L"\"" + exe + L"\" status";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info{};
  std::wstring shown;
  if (::CreateProcessW(exe.c_str(), &commandLine[0], nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &info)) {
    if (::WaitForSingleObject(info.hProcess, 60000) != WAIT_OBJECT_0) ::TerminateProcess(info.hProcess, 1);
    ::GetExitCodeProcess(info.hProcess, &code);
    ::CloseHandle(info.hThread);
    ::CloseHandle(info.hProcess);
    CONSOLE_SCREEN_BUFFER_INFO buffer{};
    if (::GetConsoleScreenBufferInfo(screen, &buffer)) {
      for (SHORT y = 0; y <= buffer.dwCursorPosition.Y; ++y) {
        std::wstring line(static_cast<std::size_t>(buffer.dwSize.X), L' ');
        DWORD read = 0;
        ::ReadConsoleOutputCharacterW(screen, &line[0], static_cast<DWORD>(line.size()), COORD{0, y}, &read);
        line.resize(read);
        shown += line.substr(0, line.find_last_not_of(L' ') + 1) + L"\n";
      }
    }
  } else {
    shown = L"(not started)";
  }
  ::CloseHandle(screen);
  ::FreeConsole();
  return shown;
}

TEST(ConfigUnderWine, OnAConsoleTheTextIsWrittenAsUtf16) {
  DWORD code = 1;
  const std::wstring shown = StatusOnAConsole("", code);
  EXPECT_EQ(code, 0u);
  EXPECT_NE(shown.find(L"打印机固件版本:V1.02 2026-03-18\n打印模式：高密度\n"), std::wstring::npos) << Narrow(shown);
  EXPECT_NE(shown.find(L"打印头温度：35℃\n"), std::wstring::npos) << Narrow(shown);
}

// Two programs on one printer, with a printer slow enough that the first still works when
// the second starts: the second stays away, makes no transaction, and the first's dump is
// whole (the very dump it makes alone).
TEST(ConfigUnderWine, OneProgramOnThePrinterAtATime) {
  const char* const kSlow = R"({"extends": "default", "faults": {"latencyMs": 15}})";
  Scratch files;
  std::string alone;
  std::vector<LogEntry> aloneLog;
  {
    SimFixture sim(kSlow);
    const Result r = RunTool({L"dump", files / L"alone.json"});
    ASSERT_EQ(r.exit, 0u) << Describe(r);
    alone = Slurp(files / L"alone.json");
    aloneLog = sim.Log();
  }
  enum class Second { kTool, kMonitor };
  const Second seconds[] = {Second::kTool, Second::kMonitor};
  for (const Second second : seconds) {
    SCOPED_TRACE(second == Second::kTool ? "a second tool" : "a monitor after the tool");
    SimFixture sim(kSlow);
    ToolRun first({L"dump", files / L"first.json"});
    ASSERT_TRUE(drv::WaitUntil([] { return MarkerHeld(velmo::monitor::kToolMarker); })) << "the tool took no marker";
    EXPECT_EQ(velmo::probe::MutexSecurity(velmo::monitor::kToolMarker), velmo::monitor::kMarkerSecurity);
    if (second == Second::kTool) {
      const Result r = RunTool({L"status"});
      EXPECT_EQ(r.exit, 6u) << Describe(r);
      EXPECT_EQ(r.err, "另一个VelmoPrinterConfig正在使用打印机，请等它结束后再运行。\r\n");
    } else {
      drv::Program monitor;
      ASSERT_TRUE(monitor.Start(drv::ExeFolder() + L"\\" + kMonitor));
      const auto box = drv::WaitMessageBox(monitor.pid(), {});
      ASSERT_TRUE(box.has_value());
      EXPECT_EQ(box->text, velmo::monitor::kToolHoldsPrinterText);
      EXPECT_EQ(box->caption, velmo::monitor::kToolHoldsPrinterCaption);
      // OK alone, and the warning icon.
      EXPECT_TRUE(drv::IsShown(drv::FindControl(box->hwnd, IDOK)));
      for (const int other : {IDCANCEL, IDYES, IDNO}) {
        const HWND button = drv::FindControl(box->hwnd, other);
        EXPECT_TRUE(!button || !drv::IsShown(button)) << other;
      }
      // (Which system icon it is cannot be read from another process: its handle is the
      // monitor's own, and its picture is not read back from the display here.)
      EXPECT_NE(BoxIcon(box->hwnd), nullptr) << "no icon";
      EXPECT_EQ(drv::FindTopWindow(monitor.pid(), kMainCaption), nullptr);
      drv::AnswerMessageBox(box->hwnd, IDOK);
      DWORD code = 1;
      EXPECT_TRUE(monitor.WaitExit(drv::kWaitMs, &code));
      EXPECT_EQ(code, 0u);
    }
    const Result r = first.Wait();
    ASSERT_EQ(r.exit, 0u) << Describe(r);
    EXPECT_EQ(Slurp(files / L"first.json"), alone);
    EXPECT_TRUE(expect::SameExchanges(sim.Log(), expect::Exactly(aloneLog))) << "a transaction of the second program";
  }

  // The monitor first: the tool refuses, naming it, and the monitor's load stays its own.
  SimFixture sim;
  drv::Program monitor;
  ASSERT_TRUE(monitor.Start(drv::ExeFolder() + L"\\" + kMonitor));
  const HWND main = drv::WaitTopWindow(monitor.pid(), kMainCaption);
  ASSERT_NE(main, nullptr);
  const std::size_t loaded = sim.Log().size();
  for (const std::vector<std::wstring>& args : {std::vector<std::wstring>{L"dump", files / L"beside.json"},
                                                {L"restore-defaults", L"--yes"}}) {
    const Result r = RunTool(args);
    EXPECT_EQ(r.exit, 6u) << Describe(r);
    EXPECT_EQ(r.err, "请先关闭VelmoPrinterStatusMonitor\r\n");
  }
  EXPECT_EQ(sim.Log().size(), loaded);
  EXPECT_EQ(Slurp(files / L"beside.json"), "");
  drv::PostClose(main);
  EXPECT_TRUE(monitor.WaitExit());
  // No marker is left behind: the next command runs.
  EXPECT_FALSE(MarkerHeld(velmo::monitor::kToolMarker));
  EXPECT_EQ(RunTool({L"status"}).exit, 0u);
}

TEST(ConfigUnderWine, ADumpsTargetIsCheckedBeforeThePrinter) {
  Scratch files;
  Store(files / L"locked.json", "kept");
  ASSERT_TRUE(::SetFileAttributesW((files / L"locked.json").c_str(), FILE_ATTRIBUTE_READONLY));
  struct Case {
    std::wstring target;
    const char* why;
  } cases[] = {
      {files / L"no-such-folder\\printer.json", "：文件夹不存在\r\n"},
      {files / L"locked.json", "：文件是只读的\r\n"},
      {files.folder(), "：这是一个文件夹\r\n"},
  };
  for (const Case& c : cases) {
    SimFixture sim;
    const Result r = RunTool({L"dump", c.target});
    EXPECT_EQ(r.exit, 3u) << Describe(r);
    EXPECT_EQ(r.err, "无法写入文件 " + Narrow(c.target) + c.why);
    EXPECT_EQ(sim.LogText(), "");  // before any transaction
  }
  EXPECT_EQ(Slurp(files / L"locked.json"), "kept");
  ::SetFileAttributesW((files / L"locked.json").c_str(), FILE_ATTRIBUTE_NORMAL);
}

// Targets that a check of the name alone would let through: devices of Windows, and what
// the temporary file beside the target might meet. Each refused before the printer is
// touched, or written without touching any file of the user's but the target.
TEST(ConfigUnderWine, ADumpsTargetIsCheckedInFull) {
  Scratch files;
  struct Case {
    std::wstring target;
    std::string err;
  } cases[] = {
      {L"NUL", "无法写入文件 NUL：NUL 是 Windows 的设备名，不是文件\r\n"},
      {L"CON", "无法写入文件 CON：CON 是 Windows 的设备名，不是文件\r\n"},
      {files / L"nul.json", "无法写入文件 " + Narrow(files / L"nul.json") + "：nul.json 是 Windows 的设备名，不是文件\r\n"},
      {L"com1", "无法写入文件 com1：com1 是 Windows 的设备名，不是文件\r\n"},
  };
  for (const Case& c : cases) {
    SimFixture sim;
    const Result r = RunTool({L"dump", c.target});
    EXPECT_EQ(r.exit, 3u) << Describe(r);
    EXPECT_EQ(r.err, c.err);
    EXPECT_EQ(sim.LogText(), "");
  }
  // A file of the user's named as the old temporary file, and a folder of that name beside
  // another target: both stay as they are, and the dumps are written.
  Store(files / L"printer.json.part", "mine");
  ASSERT_TRUE(::CreateDirectoryW((files / L"other.json.part").c_str(), nullptr));
  {
    SimFixture sim;
    const Result printer = RunTool({L"dump", files / L"printer.json"});
    ASSERT_EQ(printer.exit, 0u) << Describe(printer);
    const Result other = RunTool({L"dump", files / L"other.json"});
    ASSERT_EQ(other.exit, 0u) << Describe(other);
  }
  EXPECT_EQ(Slurp(files / L"printer.json.part"), "mine");
  EXPECT_TRUE(::GetFileAttributesW((files / L"other.json.part").c_str()) & FILE_ATTRIBUTE_DIRECTORY);
  EXPECT_NE(Slurp(files / L"printer.json").find("\"groups\""), std::string::npos);
  EXPECT_NE(Slurp(files / L"other.json").find("\"groups\""), std::string::npos);
  // Nothing else is left in the folder: the temporary files went into the targets.
  std::vector<std::wstring> names;
  WIN32_FIND_DATAW found{};
  HANDLE search = ::FindFirstFileW((files / L"*").c_str(), &found);
  ASSERT_NE(search, INVALID_HANDLE_VALUE);
  do {
    if (std::wstring(found.cFileName) != L"." && std::wstring(found.cFileName) != L"..") names.push_back(found.cFileName);
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::wstring>{L"other.json", L"other.json.part", L"printer.json", L"printer.json.part"}));
}

// What the system says of a file, in the user's words: a folder given as the file, a file
// too large (with the limit), a name that is no file's.
TEST(ConfigUnderWine, FilesThatCannotBeReadSayWhy) {
  Scratch files;
  std::string large(16 * 1024 * 1024 + 1, ' ');
  Store(files / L"large.json", large);
  large.clear();
  struct Case {
    std::wstring file;
    std::string why;
  } cases[] = {
      {files.folder(), "这是一个文件夹"},
      {files / L"large.json", "文件太大：设置文件最大为 16 MiB"},
      {files / L"missing.json", "文件不存在"},
      {files / L"no-such-folder\\a.json", "路径中的文件夹不存在"},
      {L"CON", "CON 是 Windows 的设备名，不是文件"},
  };
  SimFixture sim;
  for (const Case& c : cases) {
    const Result r = RunTool({L"apply", c.file});
    EXPECT_EQ(r.exit, 3u) << Describe(r);
    EXPECT_EQ(r.err, "无法读取文件 " + Narrow(c.file) + "：" + c.why + "\r\n") << Describe(r);
    EXPECT_EQ(r.err.find("系统错误"), std::string::npos);
  }
  EXPECT_EQ(sim.LogText(), "");
}

// The issue's printer, changing while the tool works, under wine: each exit code and its
// message, what was written, and the JSON of apply and status on every exit.
TEST(ConfigUnderWine, APrinterThatChangesWhileTheToolWorks) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"source.json"}).exit, 0u);
  }
  Store(files / L"shop.json", WithValues(Slurp(files / L"source.json"), {{6, 7}}));
  const std::string def = R"({"extends": "default", )";
  struct Case {
    std::string profile;
    std::vector<std::wstring> args;
    DWORD exit;
    const char* said;
    bool wrote;
  } cases[] = {
      {def + R"("stages": [{"from": {"CMD_SELECT_GROUP": 1}, "values": {"7": 0, "9": 5}}]})", {L"apply", files / L"shop.json", L"--json"}, 2,
       "打印机的设置在读取后发生了变化，没有写入：请再运行一次。\r\n", false},
      {def + R"("stages": [{"from": {"CMD_GET_PARAM_LIMITS": 2}, "parameters": {"6": {"max": 6}}}]})", {L"apply", files / L"shop.json", L"--json"},
       2, "打印机的设置在读取后发生了变化", false},
      {def + R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": 3}, "values": {"32": -1}, "faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": 130}}}}]})",
       {L"apply", files / L"shop.json", L"--json"}, 5, "收到 130 个字节，最后一个值被截断。\r\n已写入，未能核对：读回的应答不完整。", true},
      {def + R"("faults": {"replies": {"CMD_GET_PARAM_LIMITS": {"reportedLength": 1537}}}})", {L"apply", files / L"shop.json", L"--json"}, 2,
       "打印机的应答有误：系统参数第 7 行“左边距(列)”（参数 6）：打印机没有给出这个参数的范围，无法检查值 7", false},
      {def + R"("faults": {"dropWrites": true}})", {L"apply", files / L"shop.json", L"--json"}, 4, "左边距(列)：写入 7，读回 3", true},
      {def + R"("faults": {}})", {L"apply", files / L"shop.json", L"--json"}, 0, "已写入，读回核对无误。", true},
      {def + R"("stages": [{"from": {"CMD_GET_PARAM_VALUES": 2}, "faults": {"replies": {"CMD_GET_PARAM_VALUES": {"length": 4}}}}]})",
       {L"restore-defaults", L"--yes"}, 5, "只有 1 个值，之前读到 32 个。\r\n已发送恢复出厂默认值的命令，未能核对：读回的应答不完整。", true},
      {def + R"("faults": {"replies": {"CMD_GET_STATUS_WORDS": {"length": 3}}}})", {L"status", L"--json"}, 2,
       "打印机的状态应答不完整：收到 3 个字节，状态页显示的状态字需要 20 个字节。", false},
      {def + R"("faults": {"openResult": 0}})", {L"status", L"--json"}, 2, "没有找到打印机。", false},
      {def + R"("faults": {}})", {L"status", L"--json"}, 0, "", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    SimFixture sim(c.profile);
    const Result r = RunTool(c.args);
    EXPECT_EQ(r.exit, c.exit) << Describe(r);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << Describe(r);
    EXPECT_EQ(Wrote(sim), c.wrote) << sim.LogText();
    if (c.args.back() != L"--json") continue;
    Fault error;
    const std::optional<JsonValue> report = velmo::printerfile::Read(r.out, error);
    ASSERT_TRUE(report && report->IsObject()) << Describe(r);
    EXPECT_EQ(report->Find("exitCode")->AsInt(), static_cast<int64_t>(c.exit));
  }
  // Beside a running monitor: status --json still says so in JSON.
  SimFixture sim;
  HANDLE marker = ::CreateMutexW(nullptr, FALSE, velmo::monitor::kMarker);
  ASSERT_NE(marker, nullptr);
  const Result held = RunTool({L"status", L"--json"});
  ::CloseHandle(marker);
  EXPECT_EQ(held.exit, 6u);
  Fault error;
  const std::optional<JsonValue> report = velmo::printerfile::Read(held.out, error);
  ASSERT_TRUE(report) << Describe(held);
  EXPECT_EQ(report->Find("exitCode")->AsInt(), 6);
  EXPECT_EQ(report->Find("message")->text, "请先关闭VelmoPrinterStatusMonitor");
}

// A printer's texts on a console and redirected: escaped, never obeyed.
TEST(ConfigUnderWine, ThePrintersControlCharactersAreShownEscaped) {
  const char* const kProfile = R"({"extends": "default", "firmware": "V1\u001b[2J\u001b[31mRED\u0007"})";
  {
    SimFixture sim(kProfile);
    const Result r = RunTool({L"status"});
    ASSERT_EQ(r.exit, 0u) << Describe(r);
    EXPECT_EQ(r.out.rfind("打印机固件版本:V1\\x1b[2J\\x1b[31mRED\\x07\r\n", 0), 0u) << r.out;
    EXPECT_EQ(r.out.find('\x1b'), std::string::npos);
  }
  DWORD code = 1;
  const std::wstring shown = StatusOnAConsole(kProfile, code);
  EXPECT_EQ(code, 0u);
  EXPECT_NE(shown.find(L"打印机固件版本:V1\\x1b[2J\\x1b[31mRED\\x07\n打印模式：高密度\n"), std::wstring::npos)
      << Narrow(shown);
}

TEST(ConfigUnderWine, VersionDiffAndApplyAsJson) {
  const Result version = RunTool({L"--version"});
  EXPECT_EQ(version.exit, 0u);
  EXPECT_EQ(version.out, "VelmoPrinterConfig 1.1.0\r\n");
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"a.json"}).exit, 0u);
  }
  Store(files / L"b.json", WithValues(Slurp(files / L"a.json"), {{6, 5}}));
  SimFixture sim;
  const Result same = RunTool({L"diff", files / L"a.json", files / L"a.json"});
  EXPECT_EQ(same.exit, 0u) << Describe(same);
  const Result differ = RunTool({L"diff", files / L"a.json", files / L"b.json"});
  EXPECT_EQ(differ.exit, 7u) << Describe(differ);
  EXPECT_EQ(differ.out, "系统参数“左边距(列)”（参数 6）：3 → 5\r\n");
  // A row in one file only.
  std::string fewer = Slurp(files / L"a.json");
  const std::size_t row = fewer.find("{\"param\": 6, ");
  ASSERT_NE(row, std::string::npos);
  fewer.erase(row, fewer.find('\n', row) + 1 - row);
  Store(files / L"fewer.json", fewer);
  const Result onlyOne = RunTool({L"diff", files / L"a.json", files / L"fewer.json"});
  EXPECT_EQ(onlyOne.exit, 7u) << Describe(onlyOne);
  EXPECT_EQ(onlyOne.out, "系统参数“左边距(列)”（参数 6）：只在 " + Narrow(files / L"a.json") + " 中\r\n");
  EXPECT_EQ(sim.LogText(), "");  // no printer
  const Result json = RunTool({L"apply", files / L"b.json", L"--json"});
  ASSERT_EQ(json.exit, 0u) << Describe(json);
  Fault error;
  const std::optional<JsonValue> report = velmo::printerfile::Read(json.out, error);
  ASSERT_TRUE(report) << json.out;
  EXPECT_EQ(report->Find("exitCode")->AsInt(), 0);
  ASSERT_EQ(report->Find("changes")->items.size(), 1u);
  EXPECT_EQ(report->Find("changes")->items[0].Find("new")->AsInt(), 5);
  EXPECT_NE(json.err.find("已写入，读回核对无误。"), std::string::npos) << json.err;
  // A refusal: its path, line, column and message, and nothing written.
  sim.ClearLog();
  Store(files / L"wide.json", WithValues(Slurp(files / L"a.json"), {{6, 99}}));
  const Result refused = RunTool({L"apply", files / L"wide.json", L"--json"});
  ASSERT_EQ(refused.exit, 3u) << Describe(refused);
  const std::optional<JsonValue> refusals = velmo::printerfile::Read(refused.out, error);
  ASSERT_TRUE(refusals) << refused.out;
  EXPECT_EQ(refusals->Find("exitCode")->AsInt(), 3);
  ASSERT_EQ(refusals->Find("refusals")->items.size(), 1u);
  const JsonValue& refusal = refusals->Find("refusals")->items[0];
  EXPECT_EQ(refusal.Find("path")->text, "groups[0].rows[6].value");
  EXPECT_GT(refusal.Find("line")->AsInt().value_or(0), 1);
  EXPECT_GT(refusal.Find("column")->AsInt().value_or(0), 1);
  EXPECT_NE(refusal.Find("message")->text.find("值 99 超出打印机的范围 0..20"), std::string::npos) << refused.out;
  EXPECT_NE(refused.err.find("文件被拒绝"), std::string::npos) << refused.err;
  EXPECT_FALSE(Wrote(sim)) << sim.LogText();
}

// Every printer of the simulator, as one table (but the benchmark's largest and worst loads,
// whose 23,000 transactions take minutes under wine; the native table has the largest): what
// dump says, and each dump it writes applied back to its printer: nothing to change, nothing
// written.
TEST(ConfigUnderWine, EveryPrintersDumpAppliesBackToIt) {
  struct Case {
    const char* profile;
    DWORD dump;
  } cases[] = {
      {"absent-printer", 2}, {"bad-eds-crc", 0},     {"broken", 2},          {"damaged-wide-ranges", 0},
      {"default", 0},        {"empty-group", 0},     {"empty-replies", 2},   {"forty-params", 0},
      {"limits-too-long", 0}, {"missing-limits", 0},  {"negative-count", 0},
      {"port-not-ready", 2}, {"ready-on-third-open", 2}, {"short-replies", 2}, {"slow", 0},
      {"unconvertible-text", 0}, {"value-out-of-limits", 0}, {"wide-text-ranges", 0},
  };
  std::size_t profiles = 0;
  for (const auto& entry : std::filesystem::directory_iterator(velmo::sim::ProfilesDir())) {
    profiles += entry.path().extension() == ".json" && entry.path().stem() != "largest" &&
                entry.path().stem() != "worst-load";
  }
  EXPECT_EQ(profiles, std::size(cases)) << "a profile the table does not name";
  Scratch files;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    auto sim = SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/" + c.profile + ".json");
    const std::wstring file = files / (std::wstring(c.profile, c.profile + std::strlen(c.profile)) + L".json");
    const Result dumped = RunTool({L"dump", file});
    ASSERT_EQ(dumped.exit, c.dump) << Describe(dumped);
    if (c.dump != 0) {
      EXPECT_EQ(Slurp(file), "");
      continue;
    }
    const Result back = RunTool({L"apply", file, L"--include-calibration"});
    EXPECT_EQ(back.exit, 0u) << Describe(back);
    EXPECT_EQ(back.out, "");
    EXPECT_NE(back.err.find("打印机的设置与文件相同，没有写入。"), std::string::npos) << back.err;
    EXPECT_FALSE(Wrote(sim)) << sim.LogText();
  }
}

// Files as editors save them, and replies that fall short: each named by its source.
TEST(ConfigUnderWine, FileEncodingsAndShortRepliesAreNamedByTheirSource) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"source.json"}).exit, 0u);
  }
  const std::string shop = WithValues(Slurp(files / L"source.json"), {{6, 5}});
  std::string wide = "\xFF\xFE";
  for (const char16_t c : velmo::config::FromUtf8(shop)) wide += std::string{static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
  Store(files / L"unicode.json", wide);
  Store(files / L"shop.json", shop);
  Store(files / L"gbk.json", "{\"groups\": [{\"rows\": [{\"param\": 5, \"label\": \"\xB4\xF2\xD3\xA1\"}]}]}");
  Store(files / L"bom.json", "\xEF\xBB\xBF{\"groups\": [{\"rows\": [}]}");
  struct Case {
    const char* faults;
    const wchar_t* file;
    DWORD exit;
    const char* said;
  } cases[] = {
      {"", L"unicode.json", 0, "已写入，读回核对无误。"},
      {"", L"gbk.json", 3, "文件不是 UTF-8 编码，看来是 GBK（ANSI）编码：请在记事本中用“另存为”，编码选 UTF-8"},
      {"", L"bom.json", 3, "bom.json：第 1 行第 23 列：不是正确的 JSON（这里应为一个 JSON 值）"},
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 8}})", L"shop.json", 2, "打印机的参数值应答不完整：只有 2 个值"},
      {R"("replies": {"CMD_GET_PARAM_VALUES": {"length": 0}})", L"shop.json", 2, "打印机的参数值应答是空的。"},
      {R"("replies": {"CMD_GET_PARAM_LIMITS": {"length": 60}, "CMD_GET_PARAM_VALUES": {"length": 21}})", L"shop.json", 2,
       "打印机的参数值应答不完整：收到 21 个字节，最后一个值被截断。"},
      {R"("replies": {"CMD_GET_GROUP_LIST": {"length": 3}})", L"shop.json", 2, "系统参数的列表应答不完整"},
      {R"("openResults": [1, 1, 1, 1, 1, 1, 2])", L"shop.json", 2, "与打印机的通信未完成。"},
      {R"("replies": {"CMD_GET_PARAM_LABEL": {"length": 0}})", L"shop.json", 2, "的标签是空的，无法与文件中的"},
  };
  for (const Case& c : cases) {
    SimFixture sim(std::string(R"({"extends": "default", "faults": {)") + c.faults + "}}");
    const Result r = RunTool({L"apply", files / c.file});
    EXPECT_EQ(r.exit, c.exit) << c.faults << "\n" << Describe(r);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << c.faults << "\n" << Describe(r);
    EXPECT_EQ(Wrote(sim), c.exit == 0) << c.faults;
  }
}

// check as a compliance detection runs it: 0 on a printer that holds the file's settings, 7
// with the differing rows on one that does not, every other code as apply's; never a write.
TEST(ConfigUnderWine, CheckTellsAMatchingPrinterFromAChangedOne) {
  Scratch files;
  {
    SimFixture source;
    ASSERT_EQ(RunTool({L"dump", files / L"same.json"}).exit, 0u);
  }
  Store(files / L"shop.json", WithValues(Slurp(files / L"same.json"), {{6, 5}}));
  Store(files / L"broken.json", "{\"groups\": [");
  const char* const kDefault = R"({"extends": "default"})";
  struct Case {
    const char* profile;
    bool monitor;
    const wchar_t* file;
    DWORD exit;
    const char* out;
    const char* said;
  } cases[] = {
      {kDefault, false, L"same.json", 0, "", "打印机的设置与文件相同。\r\n"},
      {kDefault, false, L"shop.json", 7, "系统参数“左边距(列)”（参数 6）：3 → 5\r\n", "打印机的设置与文件不同。\r\n"},
      {kDefault, false, L"broken.json", 3, "", "文件被拒绝，打印机没有被写入。\r\n"},
      {R"({"extends": "default", "faults": {"openResult": 2}})", false, L"shop.json", 2, "", "打印机的端口未就绪。\r\n"},
      {kDefault, true, L"shop.json", 6, "", "请先关闭VelmoPrinterStatusMonitor\r\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile + std::string(" ") + Narrow(c.file));
    SimFixture target(c.profile);
    HANDLE marker = c.monitor ? velmo::probe::MakeMutex(velmo::monitor::kMarker, nullptr) : nullptr;
    const Result r = RunTool({L"check", files / c.file});
    if (marker) ::CloseHandle(marker);
    EXPECT_EQ(r.exit, c.exit) << Describe(r);
    EXPECT_EQ(r.out, c.out) << Describe(r);
    EXPECT_NE(r.err.find(c.said), std::string::npos) << Describe(r);
    EXPECT_FALSE(Wrote(target)) << target.LogText();
  }
  // No component beside the tool: as apply, exit 2.
  SimFixture sim;
  Scratch alone;
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kTool, alone.folder()));
  const Result missing = RunTool({L"check", files / L"shop.json"}, alone / kTool);
  EXPECT_EQ(missing.exit, 2u) << Describe(missing);
  EXPECT_EQ(sim.LogText(), "");
}

namespace {

// The names in a folder, sorted.
std::vector<std::string> Listed(const std::wstring& folder) {
  std::vector<std::string> names;
  WIN32_FIND_DATAW found;
  HANDLE search = ::FindFirstFileW((folder + L"\\*").c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    const std::wstring name = found.cFileName;
    if (name != L"." && name != L"..") names.push_back(Narrow(name));
  } while (::FindNextFileW(search, &found));
  ::FindClose(search);
  std::sort(names.begin(), names.end());
  return names;
}

std::optional<JsonValue> ReadJson(const std::wstring& path) {
  Fault error;
  std::optional<JsonValue> doc = velmo::printerfile::Read(Slurp(path), error);
  EXPECT_TRUE(doc) << Narrow(path) << " " << error.line << ":" << error.column;
  return doc;
}

}  // namespace

// report for the helpdesk: what it writes, by what the printer answered, each file whole.
TEST(ConfigUnderWine, ReportWritesWhatThePrinterAnswered) {
  Scratch files;
  CreateDirectoryW((files / L"full").c_str(), nullptr);
  Store(files / L"full" + L"\\notes.txt", "mine");
  struct Case {
    const char* what;
    const char* profile;
    bool monitor;
    const wchar_t* folder;
    DWORD exit;
    std::vector<std::string> listed;
  } cases[] = {
      {"whole", R"({"extends": "default"})", false, L"whole", 0, {"dump.json", "environment.json", "status.json"}},
      {"stops answering during the dump", R"({"extends": "default", "faults": {"openResults": [1, 1, 1, 1, 1, 1, 2]}})",
       false, L"half", 2, {"environment.json", "status.json"}},
      {"a monitor", R"({"extends": "default"})", true, L"held", 6, {"environment.json"}},
      {"a folder with a file", R"({"extends": "default"})", false, L"full", 3, {"notes.txt"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SimFixture sim(c.profile);
    HANDLE marker = c.monitor ? velmo::probe::MakeMutex(velmo::monitor::kMarker, nullptr) : nullptr;
    const Result r = RunTool({L"report", files / c.folder});
    if (marker) ::CloseHandle(marker);
    EXPECT_EQ(r.exit, c.exit) << Describe(r);
    EXPECT_EQ(Listed(files / c.folder), c.listed) << Describe(r);
    EXPECT_FALSE(Wrote(sim));
    for (const std::string& name : c.listed) {
      if (name != "notes.txt") EXPECT_TRUE(ReadJson(files / c.folder + L"\\" + std::wstring(name.begin(), name.end())));
    }
    if (c.exit == 3 || c.exit == 6) EXPECT_EQ(sim.LogText(), "");
  }
  EXPECT_EQ(Slurp(files / L"full" + L"\\notes.txt"), "mine");

  // The component the tool loads, described from its file.
  const std::optional<JsonValue> environment = ReadJson(files / L"whole\\environment.json");
  ASSERT_TRUE(environment);
  const JsonValue* component = environment->Find("component");
  ASSERT_TRUE(component);
  EXPECT_EQ(component->Find("path")->text, Narrow(drv::ExeFolder() + L"\\" + kPortDll));
  EXPECT_EQ(component->Find("size")->AsInt(), static_cast<int64_t>(Slurp(drv::ExeFolder() + L"\\" + kPortDll).size()));
  EXPECT_EQ(component->Find("bits")->AsInt(), 8 * static_cast<int64_t>(sizeof(void*)));
  EXPECT_FALSE(component->Find("isRecorder")->boolean);
  EXPECT_EQ(component->Find("sha256")->text.size(), 64u);
  EXPECT_EQ(environment->Find("windows")->Find("bits")->AsInt(), 64);
  EXPECT_EQ(environment->Find("printerHeldBy")->text, "nobody");
}

// What lies under the component's name is read, never loaded: a file that is no DLL (its
// SHA-256 the known one of its three bytes), and the recording component.
TEST(ConfigUnderWine, ReportDescribesTheComponentFromItsFile) {
  SimFixture sim;
  Scratch files, alone;
  ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kTool, alone.folder()));
  Store(alone / kPortDll, "abc");
  const Result notADll = RunTool({L"report", files / L"abc"}, alone / kTool);
  EXPECT_EQ(notADll.exit, 2u) << Describe(notADll);  // the port cannot be loaded
  std::optional<JsonValue> environment = ReadJson(files / L"abc\\environment.json");
  ASSERT_TRUE(environment);
  const JsonValue* component = environment->Find("component");
  EXPECT_EQ(component->Find("path")->text, Narrow(alone / kPortDll));
  EXPECT_EQ(component->Find("sha256")->text, "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(component->Find("size")->AsInt(), 3);
  EXPECT_TRUE(component->Find("bits")->IsNull());
  EXPECT_FALSE(component->Find("isRecorder")->boolean);

  const std::wstring recorder = drv::ExeFolder() + L"\\VelmoPortRecorder.dll";
  ASSERT_TRUE(::CopyFileW(recorder.c_str(), (alone / kPortDll).c_str(), FALSE)) << Narrow(recorder);
  RunTool({L"report", files / L"recorder"}, alone / kTool);
  environment = ReadJson(files / L"recorder\\environment.json");
  ASSERT_TRUE(environment);
  EXPECT_TRUE(environment->Find("component")->Find("isRecorder")->boolean);
  EXPECT_EQ(environment->Find("component")->Find("bits")->AsInt(), 8 * static_cast<int64_t>(sizeof(void*)));
}
