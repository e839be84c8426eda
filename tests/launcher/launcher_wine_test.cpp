// DriverLaunch run whole under wine: the launcher is copied into folders of its own, with or
// without stand-in installers beside it, started, and watched from outside: what it starts,
// which box it shows (the box is answered with OK), and its exit code.
// The x64 test build runs the x64 build of the launcher on the run's 64-bit Windows. The x86
// test build runs the shipped file itself, the package's 32-bit DriverLaunch.exe: on the
// 64-bit Windows (under WoW64), where it must start the 64-bit installer, and on a 32-bit
// Windows (a prefix of its own), where it must start the 32-bit one.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>
#include <vector>

#include "launcher/dll_search_win32.h"
#include "tests/support/win32_probe.h"

using velmo::probe::TextOf;

namespace {

constexpr DWORD kPatienceMs = 60000;  // a safeguard against hanging, not a speed target

std::wstring Folder(const std::wstring& path) { return path.substr(0, path.rfind(L'\\') + 1); }

// This test program's folder: the launcher and the stand-in installer are built beside it.
std::wstring BinFolder() {
  std::wstring self(32768, L'\0');
  self.resize(GetModuleFileNameW(nullptr, &self[0], 32768));
  return Folder(self);
}

#ifdef VELMO_SHIPPED_LAUNCHER
// The package's launcher, a path of the Linux side: wine shows the root as drive Z:.
std::wstring LauncherUnderTest() {
  const std::string unix_path = VELMO_SHIPPED_LAUNCHER;
  std::wstring path(unix_path.size(), L'\0');
  path.resize(MultiByteToWideChar(CP_UTF8, 0, unix_path.data(), static_cast<int>(unix_path.size()),
                                  &path[0], static_cast<int>(path.size())));
  for (wchar_t& c : path) c = c == L'/' ? L'\\' : c;
  return L"Z:" + path;
}
#else
std::wstring LauncherUnderTest() { return BinFolder() + L"DriverLaunch.exe"; }
#endif

// Whether this Windows is a 64-bit one, told apart without asking what the launcher asks
// (the native system information): an x64 process runs only there, and an x86 process
// runs there under WoW64.
bool WindowsIs64Bit() {
  if (sizeof(void*) == 8) return true;
  BOOL wow64 = FALSE;
  return IsWow64Process(GetCurrentProcess(), &wow64) && wow64;
}

// Paths of 260 characters or more need the long form in the file calls.
std::wstring Long(const std::wstring& path) { return L"\\\\?\\" + path; }

bool MakeFolders(const std::wstring& root, const std::wstring& below) {
  std::wstring path = root;
  std::size_t from = 0;
  while (from <= below.size()) {
    std::size_t to = below.find(L'\\', from);
    if (to == std::wstring::npos) to = below.size();
    path += below.substr(from, to - from) + L"\\";
    if (!CreateDirectoryW(Long(path).c_str(), nullptr) &&
        GetLastError() != ERROR_ALREADY_EXISTS) {
      return false;
    }
    from = to + 1;
  }
  return true;
}

void RemoveTree(const std::wstring& folder) {
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(Long(folder + L"*").c_str(), &found);
  if (search != INVALID_HANDLE_VALUE) {
    do {
      const std::wstring name = found.cFileName;
      if (name == L"." || name == L"..") continue;
      if (found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) {
        RemoveTree(folder + name + L"\\");
      } else {
        DeleteFileW(Long(folder + name).c_str());
      }
    } while (FindNextFileW(search, &found));
    FindClose(search);
  }
  RemoveDirectoryW(Long(folder).c_str());
}

bool ReadMarker(const std::wstring& path, std::wstring& text) {
  HANDLE file = CreateFileW(Long(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  std::wstring content(GetFileSize(file, nullptr) / sizeof(wchar_t), L'\0');
  DWORD read = 0;
  const BOOL ok = ::ReadFile(file, &content[0], static_cast<DWORD>(content.size() * 2), &read,
                             nullptr);
  CloseHandle(file);
  text = content;
  return ok != FALSE;
}

struct Box {
  std::wstring title;
  std::wstring text;
  bool ok_only = false;  // one visible button, OK
};

struct LaunchOutcome {
  bool ended = false;
  DWORD exit_code = ~0u;
  std::vector<Box> boxes;
};

struct WindowSearch {
  DWORD process;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectWindow(HWND window, LPARAM context) {
  auto* search = reinterpret_cast<WindowSearch*>(context);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process == search->process && IsWindowVisible(window)) search->found.push_back(window);
  return TRUE;
}

// Starts the launcher in `current` and watches its windows until it ends: every box it
// shows is read and answered with OK.
LaunchOutcome RunLauncher(const std::wstring& launcher, const std::wstring& current) {
  LaunchOutcome run;
  std::wstring command = L"\"" + launcher + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION process{};
  if (!CreateProcessW(nullptr, &command[0], nullptr, nullptr, FALSE, 0, nullptr,
                      current.c_str(), &startup, &process)) {
    ADD_FAILURE() << "the launcher did not start, error " << GetLastError();
    return run;
  }
  std::set<HWND> answered;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < kPatienceMs) {
    if (WaitForSingleObject(process.hProcess, 50) == WAIT_OBJECT_0) {
      run.ended = true;
      break;
    }
    WindowSearch search{process.dwProcessId, {}};
    EnumWindows(CollectWindow, reinterpret_cast<LPARAM>(&search));
    for (HWND window : search.found) {
      if (!answered.insert(window).second) continue;
      Box box;
      box.title = TextOf(window);
      box.text = TextOf(GetDlgItem(window, 0xFFFF));
      HWND ok = GetDlgItem(window, IDOK);
      HWND cancel = GetDlgItem(window, IDCANCEL);
      box.ok_only = ok && IsWindowVisible(ok) && !(cancel && IsWindowVisible(cancel));
      run.boxes.push_back(box);
      PostMessageW(window, WM_COMMAND, MAKEWPARAM(IDOK, BN_CLICKED),
                   reinterpret_cast<LPARAM>(ok));
    }
  }
  if (!run.ended) TerminateProcess(process.hProcess, 1);
  GetExitCodeProcess(process.hProcess, &run.exit_code);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);
  return run;
}

class LauncherRun : public ::testing::Test {
 protected:
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    root_ = std::wstring(temp) + L"velmo-launcher-" + std::to_wstring(GetCurrentProcessId()) +
            L"\\";
    RemoveTree(root_);
    ASSERT_TRUE(CreateDirectoryW(root_.c_str(), nullptr)) << GetLastError();
  }
  void TearDown() override { RemoveTree(root_); }

  std::wstring root_;
};

struct LaunchCase {
  const char* what;
  std::wstring folder;                  // the launcher's folder, below the test's root
  std::wstring name;                    // the launcher's file name
  std::vector<std::wstring> installers; // stand-in installers placed, below the test's root
  std::wstring started;                 // the one expected to start; empty: none
  std::set<std::wstring> messages;      // the texts its box may show; empty: no box
};

const std::wstring kInstall64 = L"\\VelmoPrinterInstall\\DriverLaunch_64.exe";
const std::wstring kInstall32 = L"\\VelmoPrinterInstall\\DriverLaunch_32.exe";
// 淺 is 0x9C 0x5C in code page 936 and 打印 ends in 0xD3 0xA1: a cut that takes the second
// byte of 淺 for a backslash, or the real backslash after 打印 for half a character, looks
// for the installer in a folder that does not exist.
const std::wstring kDoubleByteFolder = L"\u6DFA\\\u6253\u5370";
// 120 characters of two bytes each: short enough for the system, but in the ANSI code page
// the launcher's path no longer fits its 260 bytes. Cut short, its last backslash would be
// the one before this folder, and the installer there is not the launcher's.
const std::wstring kLongFolder = L"long\\" + std::wstring(120, L'\u6253');

// The run says which Windows it set up (VELMO_EXPECT_WINDOWS, 64 or 32), so that a prefix
// of the wrong kind fails here rather than passing with the other expectations.
TEST(LauncherWindows, IsTheWindowsTheRunSetUp) {
  const char* expected = std::getenv("VELMO_EXPECT_WINDOWS");
  if (expected == nullptr) GTEST_SKIP() << "the run names no Windows";
  EXPECT_EQ(WindowsIs64Bit() ? "64" : "32", std::string(expected));
}

TEST_F(LauncherRun, StartsTheInstallerOrSaysWhyNot) {
  ASSERT_EQ(GetACP(), 936u) << "the double-byte cases need the code page of a Chinese Windows";
  const std::wstring bin = BinFolder();
  const std::wstring launcherFile = LauncherUnderTest();
  ASSERT_NE(GetFileAttributesW(launcherFile.c_str()), INVALID_FILE_ATTRIBUTES)
      << "no launcher at " << testing::PrintToString(launcherFile);
  // The installer that fits this Windows, and the one that does not.
  const bool is64 = WindowsIs64Bit();
  const std::wstring kFits = is64 ? kInstall64 : kInstall32;
  const std::wstring kOther = is64 ? kInstall32 : kInstall64;
  // Under wine the shell's own report of a failed start leaves the last error at path not
  // found, so a missing installer may read "Info 02" or "Info 03".
  const std::set<std::wstring> kMissing = {L"Info 02", L"Info 03"};
  const LaunchCase kCases[] = {
      {"both installers beside", L"plain", L"DriverLaunch.exe",
       {L"plain" + kInstall64, L"plain" + kInstall32}, L"plain" + kFits, {}},
      {"double-byte names", kDoubleByteFolder, L"DriverLaunch\u6DFA.exe",
       {kDoubleByteFolder + kFits}, kDoubleByteFolder + kFits, {}},
      {"no installer folder", L"empty", L"DriverLaunch.exe", {}, L"", kMissing},
      {"only the installer of the other bitness", L"only-other", L"DriverLaunch.exe",
       {L"only-other" + kOther}, L"", kMissing},
      {"path too long for the ANSI buffer", kLongFolder, L"DriverLaunch.exe",
       {L"long" + kFits, kLongFolder + kFits}, L"", {L"Info 03"}},
  };
  for (const LaunchCase& c : kCases) {
    SCOPED_TRACE(c.what);
    ASSERT_TRUE(MakeFolders(root_, c.folder));
    const std::wstring launcher = root_ + c.folder + L"\\" + c.name;
    ASSERT_TRUE(CopyFileW(Long(launcherFile).c_str(), Long(launcher).c_str(), FALSE))
        << GetLastError();
    for (const std::wstring& installer : c.installers) {
      const std::wstring below = installer.substr(0, installer.rfind(L'\\'));
      ASSERT_TRUE(MakeFolders(root_, below));
      ASSERT_TRUE(CopyFileW(Long(bin + L"launcher_standin_installer.exe").c_str(),
                            Long(root_ + installer).c_str(), FALSE));
    }

    // Started from the test's root, not from its own folder: the installer inherits that.
    const LaunchOutcome run = RunLauncher(launcher, root_);
    EXPECT_TRUE(run.ended);
    EXPECT_EQ(run.exit_code, 0u);

    if (c.messages.empty()) {
      EXPECT_TRUE(run.boxes.empty()) << "a window showed: "
                                     << testing::PrintToString(run.boxes[0].text);
    } else {
      // The shell may show a box of its own about the failed start first (answered with OK
      // like ours); the launcher's own box comes last, and only once.
      std::vector<Box> hints;
      for (const Box& box : run.boxes) {
        if (box.title == L"Hint") hints.push_back(box);
      }
      ASSERT_EQ(hints.size(), 1u);
      EXPECT_EQ(run.boxes.back().title, L"Hint");
      EXPECT_EQ(c.messages.count(hints[0].text), 1u) << testing::PrintToString(hints[0].text);
      EXPECT_TRUE(hints[0].ok_only);
    }

    // The launcher does not wait for the installer: give the expected one time to leave its
    // marker, then no other may have left one.
    if (!c.started.empty()) {
      std::wstring text;
      const DWORD start = GetTickCount();
      while (!ReadMarker(root_ + c.started + L".started", text) &&
             GetTickCount() - start < kPatienceMs) {
        Sleep(50);
      }
      EXPECT_EQ(text, L"show 0\n" + root_.substr(0, root_.size() - 1));
    }
    for (const std::wstring& installer : c.installers) {
      if (installer == c.started) continue;
      std::wstring text;
      EXPECT_FALSE(ReadMarker(root_ + installer + L".started", text))
          << "started: " << testing::PrintToString(installer);
    }
  }
}

// Run last: it changes where this process looks for DLLs.
TEST(LauncherDllSearch, DllBesideTheProgramIsNoLongerLoaded) {
  HMODULE planted = LoadLibraryW(L"launcher_planted.dll");
  ASSERT_NE(planted, nullptr) << "the planted DLL must be found beside the program at first";
  FreeLibrary(planted);

  velmo::launcher::LoadDllsFromSystemFolderOnly();
  planted = LoadLibraryW(L"launcher_planted.dll");
  EXPECT_EQ(planted, nullptr);
  if (planted) FreeLibrary(planted);
  HMODULE system = LoadLibraryW(L"version.dll");
  EXPECT_NE(system, nullptr) << "DLLs of the system folder still load";
  if (system) FreeLibrary(system);
}

}  // namespace
