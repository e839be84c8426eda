// Golden dumps: the whole program under wine against each printer of sim/profiles (but
// the benchmark's largest and worst loads), recorded as text and compared with the file kept for it in
// tests/golden/dumps. A dump holds:
//  - the exchange log of the load, and every message box the load shows;
//  - every window of the program once the load has run: class, ID, style, extended
//    style, rectangle, text, font, tabs, and the items and selection of every value box;
//  - a Save with one change: the change, the boxes it shows, the status-word list it
//    writes, and its exchange log;
//  - how the program ended;
//  - in a second run, the test print and then Restore defaults, each with its boxes and its
//    exchange log, and how that run ended;
//  - in a third run, a Save with the same change whose write fails (the port is no longer
//    ready once the load has run), its boxes, its exchange log and how that run ended.
// Every exchange log also shows each message box at the point where it appeared: after the
// transaction that led to it and before the next one.
// With VELMO_GOLDEN_REPLAY naming a folder of port traces (trace-*.jsonl, one a run of the
// program, as the recording port component wrote them in a run of this test), each run
// replays the next of them, in the order of their first calls, instead of the printer's
// profile: the dumps must be the very same. The pauses a replay applies (VELMO_SIM_REPLAY_LATENCY)
// are left out of the exchange logs and told on the output.
// A change of structure leaves every dump as it is. A change of what the program shows or
// sends updates the dump in the same commit: run this test with VELMO_GOLDEN_UPDATE=1 and
// look at the difference.
#include <windows.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <variant>
#include <vector>

#include "printerfile/trace.h"
#include "sim/platform.h"
#include "sim/sim_testing.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"
#include "tests/support/win32_probe.h"

namespace drv = velmo::driver;
using velmo::probe::Utf16;
using velmo::probe::Utf8;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

namespace {

const char* const kPageNames[] = {"status", "system", "emulation", "vertical-correction"};
// The benchmark's printers: loads of about 23,000 transactions, the second with some
// 390,000 value box items.
const char* const kBenchmarkProfiles[] = {"largest.json", "worst-load.json"};

std::string Escaped(const std::wstring& text) {
  std::string out;
  for (char c : Utf8(text)) {
    if (c == '\r') out += "\\r";
    else if (c == '\n') out += "\\n";
    else if (c == '"' || c == '\\') out += std::string("\\") + c;
    else out += c;
  }
  return "\"" + out + "\"";
}

void ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
  if (from.empty()) return;
  for (std::size_t at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size())) {
    text.replace(at, from.size(), to);
  }
}

// The profiles, in name order.
std::vector<std::string> ProfileNames() {
  std::vector<std::string> names;
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(Utf16(velmo::sim::ProfilesDir() + "/*.json").c_str(), &entry);
  if (find == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = Utf8(entry.cFileName);
    if (std::find(std::begin(kBenchmarkProfiles), std::end(kBenchmarkProfiles), name) == std::end(kBenchmarkProfiles)) {
      names.push_back(name);
    }
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
  std::sort(names.begin(), names.end());
  return names;
}

// A visible dialog of the process that is neither the main window nor a box already
// answered: a new message box.
HWND OpenBox(DWORD pid, const std::vector<HWND>& known) {
  for (HWND hwnd : drv::TopWindows(pid, L"#32770")) {
    if (std::find(known.begin(), known.end(), hwnd) == known.end()) return hwnd;
  }
  return nullptr;
}

// One run of the program, written down as it goes.
class Recorder {
 public:
  Recorder(const std::string& profile, SimFixture& sim) : profile_(profile), sim_(sim) {
    dumpFile_ = sim.dir() + "\\window-dump.txt";
    ::SetEnvironmentVariableW(L"VELMO_GOLDEN_DUMP", Utf16(dumpFile_).c_str());
    hookLibrary_ = ::LoadLibraryW(L"velmo_golden_dump_hook.dll");
    hookProc_ = hookLibrary_ ? reinterpret_cast<HOOKPROC>(
                                   reinterpret_cast<void*>(::GetProcAddress(hookLibrary_, "VelmoGoldenDumpHook")))
                             : nullptr;
    dumpMessage_ = ::RegisterWindowMessageW(L"VelmoGoldenDump");
  }
  ~Recorder() {
    if (hook_) ::UnhookWindowsHookEx(hook_);
    if (hookLibrary_) ::FreeLibrary(hookLibrary_);
    ::SetEnvironmentVariableW(L"VELMO_GOLDEN_DUMP", nullptr);
  }

  bool ready() const { return hookProc_ != nullptr; }

  // The load, the windows, a Save with one change and the end.
  std::string Run() {
    out_ = "profile " + profile_ + "\n";
    if (!program_.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder())) {
      return out_ + "the program did not start\n";
    }
    HWND main = Load();
    Section("load: exchanges");
    Exchanges();
    if (main) {
      Section("windows after the load");
      out_ += DumpWindow(main);
      Save(main);
    }
    End(main);
    return out_;
  }

  // A second run: the load (already recorded by the first), then the test print and
  // Restore defaults.
  std::string RunTestPrintAndRestore() {
    out_.clear();
    HWND main = nullptr;
    if (!StartQuietly("second run: test print and Restore defaults", main)) return out_;
    if (main) {
      Section("test print");
      HWND colAdj = drv::TabPage(main, kTab, 3);
      HWND button = ::GetDlgItem(colAdj, kTestPrint);
      if (!button || !drv::IsEnabled(button)) {
        out_ += "the test print's button is not there or disabled: not clicked\n";
      } else {
        out_ += "clicked\n";
        sim_.ClearLog();
        marks_.clear();
        const std::string boxes =
            Click(colAdj, WM_COMMAND, MAKEWPARAM(kTestPrint, BN_CLICKED), reinterpret_cast<LPARAM>(button), nullptr);
        Section("test print: message boxes");
        out_ += boxes.empty() ? "(none)\n" : boxes;
        Section("test print: exchanges");
        Exchanges();
      }
      Section("restore defaults");
      HWND restore = drv::FindControl(main, kRestore);
      if (!restore || !drv::IsEnabled(restore)) {
        out_ += "Restore defaults is disabled: not clicked\n";
      } else {
        out_ += "clicked\n";
        sim_.ClearLog();
        marks_.clear();
        const std::string boxes = Click(restore, BM_CLICK, 0, 0, nullptr);
        Section("restore defaults: message boxes");
        out_ += boxes.empty() ? "(none)\n" : boxes;
        Section("restore defaults: exchanges");
        Exchanges();
      }
    }
    End(main);
    return out_;
  }

  // A third run: the load, then the port stops being ready (`breakPort`), then a Save
  // with the first run's change, whose write fails.
  std::string RunFailingSave(const std::function<void()>& breakPort) {
    out_.clear();
    HWND main = nullptr;
    if (!StartQuietly("third run: a Save whose write fails", main)) return out_;
    if (main) {
      breakPort();
      out_ += "the printer's port is not ready from now on\n";
      Save(main, "save whose write fails");
    }
    End(main);
    return out_;
  }

 private:
  void Section(const std::string& title) { out_ += "\n== " + title + "\n"; }

  // Starts the program and runs its load, recording only whether the main window came.
  bool StartQuietly(const std::string& title, HWND& main) {
    Section(title);
    if (!program_.Start(drv::ExeFolder() + L"\\" + kProgramFile, drv::ExeFolder())) {
      out_ += "the program did not start\n";
      return false;
    }
    const std::size_t at = out_.size();
    main = Load();
    out_.resize(at);
    if (!main) out_ += "no main window after the load\n";
    return true;
  }

  // The exchange log since it was last cleared, with a line for each message box where it
  // appeared.
  void Exchanges() {
    std::string log = sim_.LogText();
    for (auto mark = marks_.rbegin(); mark != marks_.rend(); ++mark) {
      log.insert(std::min(mark->first, log.size()), mark->second);
    }
    // Paths of this machine and of this run, as the simulator names them in its errors.
    ReplaceAll(log, velmo::sim::ProfilesDir(), "sim/profiles");
    ReplaceAll(log, sim_.dir(), "<simulator folder>");
    // A replay's pauses are no exchange: counted, and left out.
    for (std::size_t at; (at = log.find("Latency ms=")) != std::string::npos;) {
      const std::size_t end = log.find('\n', at);
      const int ms = std::atoi(log.c_str() + at + 11);
      ++pauses;
      longestPause = std::max(longestPause, ms);
      log.erase(at, end == std::string::npos ? std::string::npos : end - at + 1);
    }
    out_ += log.empty() ? "(none)\n" : log;
  }

 public:
  int pauses = 0;
  int longestPause = 0;

 private:

  // Hooks the thread of the program's windows, once.
  void Hook(HWND window) {
    if (hook_) return;
    hook_ = ::SetWindowsHookExW(WH_CALLWNDPROC, hookProc_, hookLibrary_, ::GetWindowThreadProcessId(window, nullptr));
  }

  // What the window and its descendants show, as the program sees them.
  std::string DumpWindow(HWND window) {
    Hook(window);
    std::remove(Utf8(Utf16(dumpFile_)).c_str());
    DWORD_PTR ignored = 0;
    if (!::SendMessageTimeoutW(window, dumpMessage_, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored)) {
      return "(the window did not answer)\n";
    }
    const std::string dump = velmo::sim::ReadWholeFile(dumpFile_).value_or("");
    return dump.empty() ? "(no dump)\n" : dump;
  }

  // Writes the box down and presses its first button; the exchange log gets a line for it
  // after the exchanges made so far.
  void AnswerBox(HWND box) {
    known_.push_back(box);
    marks_.emplace_back(sim_.LogText().size(), "[message box " + Escaped(drv::Text(box)) + " " +
                                                   Escaped(drv::Text(::GetDlgItem(box, 0xFFFF))) + "]\n");
    out_ += "message box\n" + DumpWindow(box);
    for (int button : {IDOK, IDYES, IDCANCEL}) {
      if (drv::AnswerMessageBox(box, button)) break;
    }
    drv::WaitGone(box);
  }

  // Runs the start-up until the main window shows (the load has then run), answering the
  // load's message boxes; null when the program ended instead.
  HWND Load() {
    Section("load: message boxes");
    const std::size_t boxesAt = out_.size();
    const ULONGLONG end = ::GetTickCount64() + 10 * 60 * 1000;
    HWND main = nullptr;
    while (::GetTickCount64() < end) {
      // The main window exists, hidden, before the load starts; its boxes come after.
      if (!main && (main = drv::FindTopWindow(program_.pid(), kMainCaption))) known_.push_back(main);
      if (HWND box = main ? OpenBox(program_.pid(), known_) : nullptr) {
        AnswerBox(box);
        continue;
      }
      if (main && ::IsWindowVisible(main)) break;
      if (!program_.Running()) {
        main = nullptr;
        break;
      }
      ::Sleep(20);
    }
    if (out_.size() == boxesAt) out_ += "(none)\n";
    return main && ::IsWindowVisible(main) ? main : nullptr;
  }

  // Sends `message` to `target` as a click (the call waits for its handler, which may
  // wait in message boxes) and answers every box the handler shows; returns what the boxes
  // showed. `beforeBox` runs once, when the first box is open.
  std::string Click(HWND target, UINT message, WPARAM wParam, LPARAM lParam, const std::function<void()>& beforeBox) {
    std::atomic<bool> done{false};
    std::thread click([&] {
      DWORD_PTR ignored = 0;
      ::SendMessageTimeoutW(target, message, wParam, lParam, SMTO_NORMAL, 5 * 60 * 1000, &ignored);
      done = true;
    });
    bool first = true;
    std::string boxes;
    const ULONGLONG end = ::GetTickCount64() + 5 * 60 * 1000;
    while (!done && ::GetTickCount64() < end) {
      if (HWND open = OpenBox(program_.pid(), known_)) {
        if (first && beforeBox) beforeBox();
        first = false;
        const std::size_t before = out_.size();
        AnswerBox(open);
        boxes += out_.substr(before);
        out_.resize(before);
        continue;
      }
      ::Sleep(20);
    }
    click.join();
    return boxes;
  }

  // The first row, page by page, whose value box offers another item: its selection moves
  // one item on (back from the last one), and Save is clicked.
  void Save(HWND main, const std::string& title = "save") {
    Section(title == "save" ? "save with one change" : title);
    HWND box = nullptr;
    int page = 0, row = 0, from = -1, to = -1;
    for (page = 1; page < 4 && !box; ++page) {
      HWND pageWindow = drv::TabPage(main, kTab, page);
      for (row = 0; row < kMaxRows && !box; ++row) {
        HWND candidate = ::GetDlgItem(pageWindow, kFirstRowBox + row);
        if (!candidate || !drv::IsEnabled(candidate)) continue;
        const int count = static_cast<int>(drv::ComboItems(candidate).size());
        if (count < 2) continue;
        box = candidate;
        from = drv::ComboSelection(candidate);
        to = from < 0 ? 0 : from + 1 < count ? from + 1 : from - 1;
      }
    }
    if (!box) {
      out_ += "no row offers a change: Save is not clicked\n";
      return;
    }
    --page, --row;
    out_ += std::string(kPageNames[page]) + " page, row " + std::to_string(row) + ": item " + std::to_string(from) +
            " -> " + std::to_string(to) + "\n";
    ::SendMessageW(box, CB_SETCURSEL, to, 0);
    sim_.ClearLog();
    marks_.clear();

    std::string statusWords;
    bool statusWordsRead = false;
    auto readStatusWords = [&] {
      if (statusWordsRead) return;
      statusWords = Escaped(drv::Text(drv::FindControl(drv::TabPage(main, kTab, 0), kStatusWords)));
      statusWordsRead = true;
    };
    const std::string boxes = Click(drv::FindControl(main, kSave), BM_CLICK, 0, 0, readStatusWords);
    // A main window that ended (after a write) is hidden by the time the click returns.
    if (::IsWindowVisible(main)) readStatusWords();
    out_ += "status-word list " + statusWords + "\n";
    Section(title + ": message boxes");
    out_ += boxes.empty() ? "(none)\n" : boxes;
    Section(title + ": exchanges");
    Exchanges();
  }

  void End(HWND main) {
    Section("end");
    if (main && ::IsWindowVisible(main)) {
      out_ += "the program runs on; its main window is closed\n";
      drv::PostClose(main);
    }
    DWORD code = 0;
    if (program_.WaitExit(drv::kWaitMs, &code)) {
      out_ += "the program ended with exit code " + std::to_string(code) + "\n";
    } else {
      out_ += "the program did not end\n";
      program_.Kill();
    }
  }

  std::string profile_;
  SimFixture& sim_;
  drv::Program program_;
  std::string out_;
  std::string dumpFile_;
  std::vector<HWND> known_;  // the main window and the boxes answered
  // Each box answered since the log was last cleared: the log's length when it appeared,
  // and its line.
  std::vector<std::pair<std::size_t, std::string>> marks_;
  HMODULE hookLibrary_ = nullptr;
  HOOKPROC hookProc_ = nullptr;
  HHOOK hook_ = nullptr;
  UINT dumpMessage_ = 0;
};

std::string GoldenPath(const std::string& profile) {
  return std::string(VELMO_GOLDEN_DIR) + "/" + profile.substr(0, profile.rfind('.')) + ".txt";
}

// The first line where two texts differ, for the failure message.
std::string FirstDifference(const std::string& expected, const std::string& actual) {
  std::istringstream a(expected), b(actual);
  std::string lineA, lineB;
  for (int n = 1;; ++n) {
    const bool moreA = static_cast<bool>(std::getline(a, lineA));
    const bool moreB = static_cast<bool>(std::getline(b, lineB));
    if (!moreA && !moreB) return "no difference";
    if (!moreA || !moreB || lineA != lineB) {
      return "line " + std::to_string(n) + "\n  golden: " + (moreA ? lineA : "(end)") +
             "\n  now:    " + (moreB ? lineB : "(end)");
    }
  }
}

// The printers of this run: every profile, or those named in VELMO_GOLDEN_PROFILES (comma
// separated, e.g. "default.json,slow.json"), each of which must have a profile.
std::vector<std::string> ChosenProfiles() {
  const std::vector<std::string> all = ProfileNames();
  const std::string chosen = velmo::sim::GetEnvironment("VELMO_GOLDEN_PROFILES");
  if (chosen.empty()) return all;
  std::vector<std::string> names;
  std::istringstream list(chosen);
  for (std::string name; std::getline(list, name, ',');) {
    EXPECT_NE(std::find(all.begin(), all.end(), name), all.end()) << "VELMO_GOLDEN_PROFILES names no printer: " << name;
    names.push_back(name);
  }
  return names;
}

// The traces of VELMO_GOLDEN_REPLAY's folder, in the order their processes made their first
// calls; none when it is unset.
class Traces {
 public:
  Traces() {
    folder_ = velmo::sim::GetEnvironment("VELMO_GOLDEN_REPLAY");
    if (folder_.empty()) return;
    std::vector<std::pair<int64_t, std::string>> found;
    WIN32_FIND_DATAW entry;
    HANDLE find = ::FindFirstFileW(Utf16(folder_ + "\\trace-*.jsonl").c_str(), &entry);
    if (find == INVALID_HANDLE_VALUE) return;
    do {
      const std::string path = folder_ + "\\" + Utf8(entry.cFileName);
      const auto read = velmo::printerfile::ReadTrace(velmo::sim::ReadWholeFile(path).value_or(""));
      int64_t first = INT64_MAX;
      for (const auto& record : read.records) {
        if (const auto* request = std::get_if<velmo::printerfile::TraceRequest>(&record)) {
          first = request->time;
          break;
        }
      }
      found.emplace_back(first, path);
    } while (::FindNextFileW(find, &entry));
    ::FindClose(find);
    std::sort(found.begin(), found.end());
    for (const auto& [time, path] : found) paths_.push_back(path);
  }
  bool replaying() const { return !folder_.empty(); }
  // The printer of the next run: the next trace when replaying, else the profile's file.
  SimFixture Next(const std::string& profileFile) {
    if (!replaying()) return SimFixture::FromProfileFile(profileFile);
    EXPECT_LT(next_, paths_.size()) << "fewer traces than runs in " << folder_;
    return SimFixture::FromProfileFile(next_ < paths_.size() ? paths_[next_++] : folder_ + "\\none.jsonl");
  }

 private:
  std::string folder_;
  std::vector<std::string> paths_;
  std::size_t next_ = 0;
};

}  // namespace

TEST(GoldenDump, EveryPrinterShowsAndExchangesWhatItsDumpHolds) {
  Traces traces;
  const bool update = !velmo::sim::GetEnvironment("VELMO_GOLDEN_UPDATE").empty();
  const std::vector<std::string> profiles = ChosenProfiles();
  ASSERT_FALSE(profiles.empty()) << "no profile in " << velmo::sim::ProfilesDir();
  for (const std::string& profile : profiles) {
    SCOPED_TRACE(profile);
    const std::string profileFile = velmo::sim::ProfilesDir() + "/" + profile;
    auto sim = traces.Next(profileFile);
    Recorder recorder(profile, sim);
    ASSERT_TRUE(recorder.ready()) << "velmo_golden_dump_hook.dll is missing";
    std::string dump = recorder.Run();
    {
      auto again = traces.Next(profileFile);
      Recorder second(profile, again);
      dump += second.RunTestPrintAndRestore();
      recorder.pauses += second.pauses;
      recorder.longestPause = std::max(recorder.longestPause, second.longestPause);
    }
    if (traces.replaying()) {
      // The trace holds the port lost once loaded.
      auto replayed = traces.Next(profileFile);
      Recorder third(profile, replayed);
      dump += third.RunFailingSave([] {});
      recorder.pauses += third.pauses;
      recorder.longestPause = std::max(recorder.longestPause, third.longestPause);
      std::printf("replay latency: %s: %d pauses, longest %d ms\n", profile.c_str(), recorder.pauses,
                  recorder.longestPause);
    } else {
      // The same printer from a copy of its profile, which loses its port once loaded.
      const std::string text = velmo::sim::ReadWholeFile(velmo::sim::ProfilesDir() + "/" + profile).value_or("");
      SimFixture copy(text);
      Recorder third(profile, copy);
      dump += third.RunFailingSave([&] {
        nlohmann::json json = nlohmann::json::parse(text);
        json["faults"]["openResult"] = 2;
        json["faults"].erase("openResults");
        std::ofstream(Utf16(copy.profilePath()).c_str(), std::ios::binary | std::ios::trunc) << json.dump(2);
      });
    }
    const std::string path = GoldenPath(profile);
    if (update) {
      std::ofstream(Utf16(path).c_str(), std::ios::binary | std::ios::trunc) << dump;
      continue;
    }
    const std::string golden = velmo::sim::ReadWholeFile(path).value_or("");
    ASSERT_FALSE(golden.empty()) << "no golden dump " << path << "; make it with VELMO_GOLDEN_UPDATE=1";
    if (golden != dump) {
      std::ofstream((drv::ExeFolder() + L"\\golden-" + Utf16(profile) + L".txt").c_str(),
                    std::ios::binary | std::ios::trunc)
          << dump;
      ADD_FAILURE() << "the program no longer does what " << path << " holds (this run: golden-" << profile
                    << ".txt beside the test), first difference at " << FirstDifference(golden, dump);
    }
  }
}

// A dump kept for a printer that is gone would guard nothing.
TEST(GoldenDump, EveryDumpBelongsToAPrinter) {
  const std::vector<std::string> profiles = ProfileNames();
  WIN32_FIND_DATAW entry;
  HANDLE find = ::FindFirstFileW(Utf16(std::string(VELMO_GOLDEN_DIR) + "/*.txt").c_str(), &entry);
  ASSERT_NE(find, INVALID_HANDLE_VALUE);
  do {
    const std::string name = Utf8(entry.cFileName);
    const std::string profile = name.substr(0, name.rfind('.')) + ".json";
    EXPECT_NE(std::find(profiles.begin(), profiles.end(), profile), profiles.end()) << name << " has no profile";
  } while (::FindNextFileW(find, &entry));
  ::FindClose(find);
}
