// The recorder under wine, in front of the simulated printer: the program's transactions
// come back as they would without it, the printer sees one load and one free a transaction
// (a probe's free too, while the program sits idle), and every trace reads back whole. What it must refuse, it refuses without recursing,
// hanging or loading anything by bare name: a canary VelmoDotPrinterUSBPort.dll beside the
// host and in its current folder marks any load. Each run is a process of its own (the
// recorder reads its settings once a process), the host's folder and current folder fresh.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "printerfile/trace.h"
#include "recorder/rules.h"
#include "sim/platform.h"
#include "sim/sim_testing.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using namespace velmo::printerfile;
using velmo::probe::Utf16;
using velmo::probe::Utf8;
using velmo::sim::SimFixture;

namespace {

const wchar_t kComponent[] = L"VelmoDotPrinterUSBPort.dll";

// A fresh folder: host\ (the host, a canary), cwd\ (a canary), rec\ (the recorder as the
// component, its settings file, and the host again, which finds it there by its bare name
// as the program does), traces\.
class Stage {
 public:
  Stage() {
    root_ = drv::MakeTempFolder(L"velmo-recorder-");
    for (const wchar_t* folder : {L"\\host", L"\\cwd", L"\\rec"}) ::CreateDirectoryW((root_ + folder).c_str(), nullptr);
    Copy(Bin(L"recorder_host.exe"), L"host\\recorder_host.exe");
    Copy(Bin(L"recorder-canary\\VelmoDotPrinterUSBPort.dll"), L"host\\VelmoDotPrinterUSBPort.dll");
    Copy(Bin(L"recorder-canary\\VelmoDotPrinterUSBPort.dll"), L"cwd\\VelmoDotPrinterUSBPort.dll");
    Copy(Bin(L"VelmoPortRecorder.dll"), L"rec\\VelmoDotPrinterUSBPort.dll");
    Copy(Bin(L"recorder_host.exe"), L"rec\\recorder_host.exe");
    ::SetEnvironmentVariableW(L"VELMO_RECORDER_CANARY", Path(L"canary-loaded").c_str());
  }
  ~Stage() {
    ::SetEnvironmentVariableW(L"VELMO_RECORDER_CANARY", nullptr);
    drv::RemoveTree(root_);
  }
  static std::wstring Bin(const std::wstring& name) { return drv::ExeFolder() + L"\\" + name; }
  std::wstring Path(const std::wstring& relative) const { return root_ + L"\\" + relative; }
  // Makes the folders of `relative`'s path.
  void Folders(const std::wstring& relative) {
    for (std::size_t at = relative.find(L'\\'); at != std::wstring::npos; at = relative.find(L'\\', at + 1)) {
      ::CreateDirectoryW(Path(relative.substr(0, at)).c_str(), nullptr);
    }
  }
  void Copy(const std::wstring& from, const std::wstring& to) {
    Folders(to);
    ASSERT_TRUE(::CopyFileW(from.c_str(), Path(to).c_str(), FALSE)) << Utf8(from);
  }
  void Put(const std::wstring& to, const std::string& bytes) {
    Folders(to);
    ASSERT_TRUE(velmo::sim::StoreFile(Utf8(Path(to)), bytes)) << Utf8(to);
  }
  // The recorder's settings file in `folder` (relative).
  void Settings(const std::wstring& folder, const std::wstring& component, uint64_t cap = 0) {
    std::string ini = "[VelmoPortRecorder]\r\nTraceFolder=" + Utf8(Path(L"traces\\deep")) + "\r\n";
    if (!component.empty()) ini += "Component=" + Utf8(component) + "\r\n";
    if (cap) ini += "MaxFolderBytes=" + std::to_string(cap) + "\r\n";
    Put(folder + L"\\VelmoPortRecorder.ini", ini);
  }
  bool CanaryLoaded() const { return ::GetFileAttributesW(Path(L"canary-loaded").c_str()) != INVALID_FILE_ATTRIBUTES; }

 private:
  std::wstring root_;
};

// The host's lines, run from the stage's folder `host` against the component at
// `component` (with `simLog`, the simulated printer's log: its probe and idle time); what
// went wrong when it did not end well within its time.
std::string RunHost(Stage& stage, const std::wstring& component, const std::wstring& folder = L"host",
                    const std::wstring& simLog = L"") {
  const std::wstring out = stage.Path(L"host-" + std::to_wstring(::GetTickCount64()) + L".txt");
  drv::Program host;
  std::wstring arguments = L"\"" + component + L"\" \"" + out + L"\"";
  if (!simLog.empty()) arguments += L" \"" + simLog + L"\"";
  if (!host.Start(stage.Path(folder + L"\\recorder_host.exe"), stage.Path(L"cwd"), arguments)) {
    return "(did not start)";
  }
  DWORD code = 0;
  if (!host.WaitExit(60000, &code)) {
    host.Kill();
    return "(hung)";
  }
  if (code != 0) return "(exit code " + std::to_string(code) + ")";
  return velmo::sim::ReadWholeFile(Utf8(out)).value_or("(no output)");
}

// The one trace in the stage's trace folder, read.
TraceRead OneTrace(const Stage& stage, std::vector<std::wstring>* names = nullptr) {
  WIN32_FIND_DATAW entry;
  std::vector<std::wstring> found;
  HANDLE find = ::FindFirstFileW(stage.Path(L"traces\\deep\\trace-*.jsonl").c_str(), &entry);
  if (find != INVALID_HANDLE_VALUE) {
    do found.push_back(entry.cFileName);
    while (::FindNextFileW(find, &entry));
    ::FindClose(find);
  }
  if (names) *names = found;
  EXPECT_EQ(found.size(), 1u);
  if (found.empty()) return {};
  return ReadTrace(velmo::sim::ReadWholeFile(Utf8(stage.Path(L"traces\\deep\\" + found[0]))).value_or(""));
}

// The simulated printers of this build: stdcall, and on x86 the cdecl build too.
std::vector<std::wstring> SimulatedPrinters() {
  std::vector<std::wstring> sims = {Stage::Bin(kComponent)};
  if (::GetFileAttributesW(Stage::Bin(L"cdecl\\VelmoDotPrinterUSBPort.dll").c_str()) != INVALID_FILE_ATTRIBUTES) {
    sims.push_back(Stage::Bin(L"cdecl\\VelmoDotPrinterUSBPort.dll"));
  }
  return sims;
}

}  // namespace

TEST(RecorderUnderWine, PassesEveryCallOnUnchangedAndThePrinterSeesOneLoadATransaction) {
  for (const std::wstring& sim : SimulatedPrinters()) {
    SCOPED_TRACE(Utf8(sim));
    Stage stage;
    std::string directLines, directLog;
    {
      SimFixture direct;
      directLines = RunHost(stage, sim);
      directLog = direct.LogText();
    }
    ASSERT_EQ(std::count(directLines.begin(), directLines.end(), '\n'), 5) << directLines;
    SimFixture behind;
    stage.Settings(L"rec", sim);
    // Found by its bare name beside the host, as the program finds it.
    EXPECT_EQ(RunHost(stage, kComponent, L"rec"), directLines);
    // Load, the calls, Unload, five times over: the probe's component freed at the next
    // transaction's OpenUSBPort, the others at the transaction's last call, in the same
    // order; and no transaction passes the recorder by, though the real component has the
    // same name.
    EXPECT_EQ(behind.LogText(), directLog);
    EXPECT_FALSE(stage.CanaryLoaded());

    const TraceRead trace = OneTrace(stage);
    EXPECT_FALSE(trace.cut);
    ASSERT_FALSE(trace.fault) << "line " << trace.fault->line << " " << trace.fault->field;
    ASSERT_FALSE(trace.records.empty());
    const auto& header = std::get<TraceHeader>(trace.records[0]);
    EXPECT_EQ(header.component.value_or(""), Utf8(sim));
    EXPECT_EQ(header.pid != 0 && header.program.find("recorder_host.exe") != std::string::npos, true) << header.program;
    EXPECT_EQ(header.x64, sizeof(void*) == 8);
    // A request and a reply for each call: OpenUSBPort alone for the probe, OpenUSBPort and
    // one call for the three others, and two for the write.
    ASSERT_EQ(trace.records.size(), 1u + 2 * 10);
    const auto& status = std::get<TraceReply>(trace.records[6]);
    EXPECT_EQ(std::get<TraceRequest>(trace.records[5]).sent, (std::vector<uint8_t>{0x17, 0x00, 0x04}));
    EXPECT_EQ(status.exportName, TraceExport::kUsbPrinterGetCmd);
    EXPECT_FALSE(status.notForwarded);
    EXPECT_NE(directLines.find(velmo::HexBytes(status.received.data(), status.received.size())), std::string::npos);
    const auto& written = std::get<TraceRequest>(trace.records[19]);
    EXPECT_EQ(written.exportName, TraceExport::kPrinterWriteUsb);
    EXPECT_EQ(written.sent.size(), static_cast<std::size_t>(written.length));
  }
}

// A probe that nothing follows (a device's arrival whose probe starts no load): the real
// component is freed while the program sits idle, as the program freed it, not kept until
// the program's next transaction or its end. The host, after its probe, makes no call until
// the printer's log says the component was freed, and keeps the log as it then stood (a
// recorder that keeps the component has the host wait its half minute in vain, and the log
// it keeps has no Unload); then a probe and a status query, one right after the other. Behind a printer whose every OpenUSBPort takes longer than the recorder waits for a
// call, the recorder's watchdog looks while the query's OpenUSBPort is passed on: it must not
// free the component under the call. Every host ends, with the recorder's thread still there.
TEST(RecorderUnderWine, FreesAProbesComponentWhileTheProgramIsIdleAndNeverUnderACall) {
  const std::string slow = R"({"extends": "default", "faults": {"latencyMs": )" +
                           std::to_string(velmo::recorder::kIdleFreeMs * 3 / 2) + "}}";
  struct Case {
    const char* what;
    std::string profile;  // empty: the default printer
  } cases[] = {
      {"a printer that answers at once", ""},
      {"a printer whose OpenUSBPort outlasts the recorder's wait for a call", slow},
  };
  for (const std::wstring& sim : SimulatedPrinters()) {
    for (const Case& c : cases) {
      SCOPED_TRACE(Utf8(sim) + ": " + c.what);
      Stage stage;
      std::string directLines, directLog;
      {
        SimFixture direct = c.profile.empty() ? SimFixture() : SimFixture(c.profile);
        directLines = RunHost(stage, sim, L"host", Utf16(direct.dir() + "\\exchanges.log"));
        directLog = direct.LogText();
      }
      // The probe's line, then the log after it: its load, its OpenUSBPort and its free.
      ASSERT_EQ(directLines.find("\nLoad\nOpenUSBPort result=1\nUnload\n"), directLines.find('\n')) << directLines;
      ASSERT_EQ(std::count(directLines.begin(), directLines.end(), '\n'), 6) << directLines;
      SimFixture behind = c.profile.empty() ? SimFixture() : SimFixture(c.profile);
      stage.Settings(L"rec", sim);
      EXPECT_EQ(RunHost(stage, kComponent, L"rec", Utf16(behind.dir() + "\\exchanges.log")), directLines);
      EXPECT_EQ(behind.LogText(), directLog);
      EXPECT_FALSE(stage.CanaryLoaded());
    }
  }
}

TEST(RecorderUnderWine, RefusesWhatWouldLoadItselfOrByNameAndAnswersNotReady) {
  struct Case {
    const char* what;
    std::wstring component;  // as the settings file gives it; "rec\..." and the like are made full below
    bool full;
    NoComponent why;
  } cases[] = {
      {"its own file", L"rec\\VelmoDotPrinterUSBPort.dll", true, NoComponent::kIsRecorder},
      {"a copy of itself under another name", L"copy\\RealPort.dll", true, NoComponent::kIsRecorder},
      {"a recorder whose settings point back", L"other\\VelmoDotPrinterUSBPort.dll", true, NoComponent::kIsRecorder},
      {"a bare name", kComponent, false, NoComponent::kNotFullPath},
      {"a relative path", L"..\\cwd\\VelmoDotPrinterUSBPort.dll", false, NoComponent::kNotFullPath},
      {"a UNC path", L"\\\\localhost\\C$\\VelmoDotPrinterUSBPort.dll", false, NoComponent::kUncPath},
      {"a \\\\?\\ path", L"\\\\?\\C:\\VelmoDotPrinterUSBPort.dll", false, NoComponent::kDevicePath},
      {"a component of the other bitness", L"bits\\VelmoDotPrinterUSBPort.dll", true, NoComponent::kOtherBitness},
      {"a file that is not there", L"nowhere\\VelmoDotPrinterUSBPort.dll", true, NoComponent::kUnreadable},
      {"the system folder's, which is not there", L"", false, NoComponent::kUnreadable},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Stage stage;
    stage.Copy(Stage::Bin(L"VelmoPortRecorder.dll"), L"copy\\RealPort.dll");
    stage.Copy(Stage::Bin(L"VelmoPortRecorder.dll"), L"other\\VelmoDotPrinterUSBPort.dll");
    stage.Settings(L"other", stage.Path(L"rec\\VelmoDotPrinterUSBPort.dll"));
    // The simulated printer with the other machine in its header.
    std::string other = velmo::sim::ReadWholeFile(Utf8(Stage::Bin(kComponent))).value_or("");
    ASSERT_GT(other.size(), 0x100u);
    const uint32_t pe = static_cast<uint8_t>(other[0x3C]) | (static_cast<uint8_t>(other[0x3D]) << 8);
    const uint16_t machine = sizeof(void*) == 8 ? 0x14C : 0x8664;
    other[pe + 4] = static_cast<char>(machine & 0xFF);
    other[pe + 5] = static_cast<char>(machine >> 8);
    stage.Put(L"bits\\VelmoDotPrinterUSBPort.dll", other);
    const std::wstring component = c.full ? stage.Path(c.component) : c.component;
    stage.Settings(L"rec", component);

    SimFixture sim;
    const std::string notReady = "2 0 0 \n";
    std::string expected;
    for (int i = 0; i < 5; ++i) expected += notReady;
    EXPECT_EQ(RunHost(stage, stage.Path(L"rec\\VelmoDotPrinterUSBPort.dll")), expected);
    EXPECT_EQ(sim.LogText(), "");
    EXPECT_FALSE(stage.CanaryLoaded());

    const TraceRead trace = OneTrace(stage);
    ASSERT_FALSE(trace.fault);
    ASSERT_EQ(trace.records.size(), 1u + 2 * 5);
    const auto& header = std::get<TraceHeader>(trace.records[0]);
    EXPECT_FALSE(header.component);
    EXPECT_EQ(header.noComponent, c.why);
    if (!c.component.empty()) EXPECT_EQ(header.detail, Utf8(component));
    else EXPECT_NE(header.detail.find("\\VelmoDotPrinterUSBPort.dll"), std::string::npos) << header.detail;
    EXPECT_EQ(std::get<TraceReply>(trace.records[2]).notForwarded, c.why);
  }
}

TEST(RecorderUnderWine, AtItsCapTheTraceStopsAndSaysSoAndNothingIsDeleted) {
  Stage stage;
  const std::string old(1000, 'x');
  stage.Put(L"traces\\deep\\older-trace.jsonl", old);
  // Room for the header and a few calls, not for all of them.
  stage.Settings(L"rec", Stage::Bin(kComponent), old.size() + 2000);
  std::string direct;
  {
    SimFixture sim;
    direct = RunHost(stage, Stage::Bin(kComponent));
  }
  SimFixture sim;
  EXPECT_EQ(RunHost(stage, stage.Path(L"rec\\VelmoDotPrinterUSBPort.dll")), direct);
  EXPECT_EQ(velmo::sim::ReadWholeFile(Utf8(stage.Path(L"traces\\deep\\older-trace.jsonl"))), old);
  std::vector<std::wstring> names;
  const TraceRead trace = OneTrace(stage, &names);
  ASSERT_FALSE(trace.fault);
  EXPECT_FALSE(trace.cut);
  ASSERT_GE(trace.records.size(), 3u);
  EXPECT_LT(trace.records.size(), 1u + 2 * 10);
  const auto* stop = std::get_if<TraceStop>(&trace.records.back());
  ASSERT_NE(stop, nullptr);
  EXPECT_EQ(stop->capBytes, old.size() + 2000);
  ASSERT_EQ(names.size(), 1u);
  WIN32_FILE_ATTRIBUTE_DATA data;
  ASSERT_TRUE(::GetFileAttributesExW(stage.Path(L"traces\\deep\\" + names[0]).c_str(), GetFileExInfoStandard, &data));
  EXPECT_LE(old.size() + data.nFileSizeLow, old.size() + 2000);
}
