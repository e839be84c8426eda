// Save (1011) and Restore defaults (1012) in the whole program under wine, driven from
// outside as a user would, against the simulated printer: the exchanges it logged, the
// values it holds once the program has ended, and the boxes the user saw.
#include <windows.h>

#include <gtest/gtest.h>

#include <cwchar>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "sim/sim_testing.h"
#include "tests/support/exchanges.h"
#include "tests/support/monitor.h"
#include "tests/support/ui_driver.h"

namespace drv = velmo::driver;
using namespace velmo::expect;
using velmo::sim::SimFixture;
using namespace velmo::monitor;

namespace {

const wchar_t* const kConfirmText = kRestoreConfirmText;
const wchar_t* const kConfirmCaption = kRestoreConfirmCaption;
const std::vector<uint8_t> kWriteCommand = {0x18, 0x01, 0x00, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
const std::vector<uint8_t> kRestoreCommand = {0x18, 0x01, 0x01, 0x08, 0x09, 0x0A, 0x0B, 0x0C};
// System page row 6 of the built-in printer (parameter 6, minimum 0, value 3) moved to item 7.
const wchar_t kChangedRow6[] = L"@@sys i:6 j:6 ipos:7 pnt_params:3\r\n";

std::vector<uint8_t> Block(const std::vector<int32_t>& values) {
  std::vector<uint8_t> bytes;
  for (int32_t v : values) {
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(static_cast<uint32_t>(v) >> shift));
  }
  return bytes;
}

std::wstring Printf(const wchar_t* format, int a, int b, int c = 0, int d = 0) {
  wchar_t text[96];
  std::swprintf(text, 96, format, a, b, c, d);
  return text;
}

// Dialogs of the process, shown or not yet shown.
std::vector<HWND> Dialogs(DWORD pid) {
  struct Search {
    DWORD pid;
    std::vector<HWND> found;
    // Called back by the system: the system's calling convention on x86.
    static BOOL CALLBACK Visit(HWND hwnd, LPARAM param) {
      auto* s = reinterpret_cast<Search*>(param);
      DWORD pid = 0;
      ::GetWindowThreadProcessId(hwnd, &pid);
      if (pid == s->pid && drv::ClassName(hwnd) == L"#32770") s->found.push_back(hwnd);
      return TRUE;
    }
  } search{pid, {}};
  ::EnumWindows(&Search::Visit, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

// A box shows an icon when one of its icon controls holds one.
bool ShowsIcon(HWND box) {
  for (HWND c = ::GetWindow(box, GW_CHILD); c; c = ::GetWindow(c, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(c, GWL_STYLE) & SS_TYPEMASK) == SS_ICON && ::SendMessageW(c, STM_GETICON, 0, 0) != 0) {
      return true;
    }
  }
  return false;
}

class SaveFlow : public ::testing::Test {
 protected:
  void TearDown() override {
    program_.reset();
    if (!folder_.empty()) drv::RemoveTree(folder_);
  }

  // A fresh simulated printer: "" the built-in one, "{...}" a profile's JSON, otherwise a
  // file of the profiles folder. The one before goes first, so that it hands the
  // environment back before the new one takes it.
  void UseSim(const std::string& profile) {
    sim_.reset();
    if (profile.empty()) {
      sim_ = std::make_unique<SimFixture>();
    } else if (profile[0] == '{') {
      sim_ = std::make_unique<SimFixture>(profile);
    } else {
      sim_ = std::make_unique<SimFixture>(SimFixture::FromProfileFile(velmo::sim::ProfilesDir() + "/" + profile));
    }
  }

  // Starts the program (from a folder of its own with `dll` as its port component when
  // one is given) and waits for the main window.
  void Start(const std::wstring& dll = L"") {
    std::wstring folder = drv::ExeFolder();
    if (!dll.empty()) {
      folder_ = drv::MakeTempFolder(L"velmo_save_");
      folder = folder_;
      ASSERT_TRUE(drv::CopyInto(drv::ExeFolder() + L"\\" + kProgramFile, folder));
      PutPort(dll);
    }
    program_ = std::make_unique<drv::Program>();
    ASSERT_TRUE(program_->Start(folder + L"\\" + kProgramFile, folder));
    main_ = drv::WaitTopWindow(program_->pid(), kMainCaption);
    ASSERT_NE(main_, nullptr) << "the main window did not appear";
  }
  // Puts a build of the component beside the program under the name the program loads.
  void PutPort(const std::wstring& dll) {
    ASSERT_TRUE(::CopyFileW((drv::ExeFolder() + L"\\" + dll).c_str(), (folder_ + L"\\" + kPortDll).c_str(), FALSE));
  }

  HWND Page(int k) const { return drv::TabPage(main_, kTab, k); }
  HWND Button(int id) const { return drv::FindControl(main_, id); }
  HWND RowBox(int page, int row) const { return ::GetDlgItem(Page(page), kFirstRowBox + row); }
  std::wstring StatusWords() const { return drv::Text(drv::FindControl(Page(0), kStatusWords)); }

  // Picks item `item` in a row's value box, as the page sees a user's choice.
  void Choose(int page, int row, int item) {
    HWND box = RowBox(page, row);
    ASSERT_NE(box, nullptr);
    ::SendMessageW(box, CB_SETCURSEL, item, 0);
    ASSERT_EQ(drv::ComboSelection(box), item);
  }

  // Clicks a button whose handler should open no box; false when it did not come back.
  bool ClickQuietly(int id) {
    DWORD_PTR ignored = 0;
    return ::SendMessageTimeoutW(Button(id), BM_CLICK, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored) != 0;
  }

  // Waits for the next box, checks it, answers it and waits until it is gone.
  void Answer(const std::wstring& text, const std::wstring& caption, int button = IDOK) {
    auto box = drv::WaitMessageBox(program_->pid(), {main_});
    ASSERT_TRUE(box.has_value()) << "a message box did not appear";
    EXPECT_EQ(box->text, text);
    EXPECT_EQ(box->caption, caption);
    ASSERT_TRUE(drv::AnswerMessageBox(box->hwnd, button));
    ASSERT_TRUE(drv::WaitGone(box->hwnd));
  }

  // The program has finished what it was doing, opened nothing and runs on.
  void ExpectIdle() {
    DWORD_PTR ignored = 0;
    ASSERT_NE(::SendMessageTimeoutW(main_, WM_NULL, 0, 0, SMTO_NORMAL, drv::kWaitMs, &ignored), 0);
    EXPECT_EQ(Dialogs(program_->pid()), std::vector<HWND>{main_}) << "a box is open";
    EXPECT_TRUE(program_->Running());
    EXPECT_TRUE(drv::IsEnabled(Button(kSave)));
    EXPECT_TRUE(drv::IsEnabled(Button(kRestore)));
  }

  // The success box is up: the button is enabled again and the log is in place; OK ends
  // the program by itself.
  void AcknowledgeSuccessAndExpectEnd(int button) {
    auto box = drv::WaitMessageBox(program_->pid(), {main_});
    ASSERT_TRUE(box.has_value()) << "no success message";
    EXPECT_EQ(box->text, kWriteDone);
    EXPECT_EQ(box->caption, kAppName);
    EXPECT_TRUE(drv::IsEnabled(Button(button)));
    drv::AnswerMessageBox(box->hwnd, IDOK);
    DWORD code = 1;
    ASSERT_TRUE(program_->WaitExit(drv::kWaitMs, &code)) << "the program runs on";
    EXPECT_EQ(code, 0u);
  }


  std::unique_ptr<SimFixture> sim_;
  std::unique_ptr<drv::Program> program_;
  HWND main_ = nullptr;
  std::wstring folder_;
};

}  // namespace

// One changed row: the write command and the whole value table in one load of the
// component, the printer holds exactly that change (every other value as read, -1
// included), the success box, and the program ends by itself. A page built from a
// negative count byte is saved like any other.
TEST_F(SaveFlow, OneChangeReachesThePrinterAndEndsTheProgram) {
  struct Case {
    const char* profile;  // as UseSim takes it
    int page, row, item;
    const wchar_t* line;
    std::size_t param;
    int32_t value;
  };
  const Case cases[] = {
      {"", 1, 6, 7, kChangedRow6, 6, 7},
      {"negative-count.json", 1, 29, 9, L"@@sys i:29 j:29 ipos:4 pnt_params:-1\r\n", 29, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.profile);
    UseSim(c.profile);
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<int32_t> read = sim_->ReadState().values;
    ASSERT_GT(read.size(), c.param);
    ASSERT_NO_FATAL_FAILURE(Choose(c.page, c.row, c.item));
    sim_->ClearLog();

    drv::PostClick(Button(kSave));
    auto box = drv::WaitMessageBox(program_->pid(), {main_});
    ASSERT_TRUE(box.has_value());
    const std::wstring log = StatusWords();
    EXPECT_NE(log.find(c.line), std::wstring::npos) << "the changed row's line";
    EXPECT_EQ(log.find(L"@@"), log.rfind(L"@@")) << "another row logged as changed";
    ASSERT_NO_FATAL_FAILURE(AcknowledgeSuccessAndExpectEnd(kSave));

    std::vector<int32_t> expected = read;
    expected[c.param] = c.value;
    EXPECT_TRUE(SameExchanges(sim_->Exchanges(), {Control(kWriteCommand), Data(Block(expected))}));
    EXPECT_EQ(sim_->ReadState().values, expected);
    EXPECT_TRUE(sim_->Errors().empty()) << sim_->LogText();
  }
}

// Nothing changed: every row logged in its unchanged form, nothing sent, no box, and the
// program runs on with the button enabled.
TEST_F(SaveFlow, NothingChangedLogsEveryRowAndSendsNothing) {
  UseSim("");
  ASSERT_NO_FATAL_FAILURE(Start());
  sim_->ClearLog();
  ASSERT_TRUE(ClickQuietly(kSave)) << "Save opened a box";

  // The built-in printer: system rows show parameters 0..11, emulation rows 12..20,
  // vertical-correction rows 21..28 (minimum -5, default 0) with these values.
  const int correction[] = {1, -1, -1, -2, -1, -1, -1, -1};
  std::wstring expected;
  for (int i = 0; i < 12; ++i) expected += Printf(L"sys i:%d %d\r\n", i, i);
  for (int i = 0; i < 9; ++i) expected += Printf(L"sim i:%d %d\r\n", i, 12 + i);
  for (int i = 0; i < 8; ++i) {
    const int v = correction[i];
    expected += Printf(L"col i:%d j:%d ipos:%d pnt_params:%d\r\n", i, 21 + i, v == -1 ? 0 : v, v);
  }
  EXPECT_EQ(StatusWords(), expected);
  ExpectIdle();
  EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
}

// No: nothing sent, nothing more shown. Yes with no values read: the same. Yes: the
// restore command alone, every value -1, the success box, and the program ends.
TEST_F(SaveFlow, RestoreDefaults) {
  struct Case {
    const char* name;
    const char* profile;
    int answer;
    bool restores;
  };
  const Case cases[] = {
      {"answered No", R"({"extends": "default"})", IDNO, false},
      {"no values read", R"({"extends": "default", "valuesCount": 0})", IDYES, false},
      {"answered Yes", R"({"extends": "default"})", IDYES, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSim(c.profile);
    ASSERT_NO_FATAL_FAILURE(Start());
    const std::vector<int32_t> read = sim_->ReadState().values;
    sim_->ClearLog();

    drv::PostClick(Button(kRestore));
    auto box = drv::WaitMessageBox(program_->pid(), {main_});
    ASSERT_TRUE(box.has_value());
    EXPECT_EQ(box->text, kConfirmText);
    EXPECT_EQ(box->caption, kConfirmCaption);
    EXPECT_EQ(::GetWindow(box->hwnd, GW_OWNER), main_);
    EXPECT_FALSE(ShowsIcon(box->hwnd));
    EXPECT_NE(::GetDlgItem(box->hwnd, IDYES), nullptr);
    EXPECT_NE(::GetDlgItem(box->hwnd, IDNO), nullptr);
    EXPECT_EQ(::GetDlgItem(box->hwnd, IDOK), nullptr);
    EXPECT_FALSE(drv::IsEnabled(Button(kRestore))) << "the button stays disabled while the handler runs";
    ASSERT_TRUE(drv::AnswerMessageBox(box->hwnd, c.answer));
    ASSERT_TRUE(drv::WaitGone(box->hwnd));

    if (!c.restores) {
      ExpectIdle();
      EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();
      EXPECT_EQ(sim_->ReadState().values, read);
      continue;
    }
    ASSERT_NO_FATAL_FAILURE(AcknowledgeSuccessAndExpectEnd(kRestore));
    EXPECT_TRUE(SameExchanges(sim_->Exchanges(), {Control(kRestoreCommand)}));
    EXPECT_EQ(sim_->ReadState().values, std::vector<int32_t>(read.size(), -1));
  }
}

// A write that did not reach the printer is no success: the failure box (after the
// not-found message when the component is missing), the program runs on with the user's
// selection, and the values stay as the printer holds them, after a Save and after a
// Restore that could not go out either. Once the printer can be reached again, the same
// change is found again and written.
TEST_F(SaveFlow, AWriteThatDidNotGoOutKeepsTheProgramAndTheValues) {
  enum class Fault { kPortNotReady, kComponentMissing, kExportMissing };
  struct Case {
    const char* name;
    Fault fault;
    bool restoreFails;  // the restore command needs no more than UsbPrinterSetCmd
  };
  const Case cases[] = {
      {"port not ready", Fault::kPortNotReady, true},
      {"component missing", Fault::kComponentMissing, true},
      {"PrinterWriteUsb missing", Fault::kExportMissing, false},
  };
  const std::string readyProfile = R"({"extends": "default"})";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    UseSim(readyProfile);
    auto writeProfile = [&](const std::string& json) {
      std::ofstream(sim_->profilePath(), std::ios::binary | std::ios::trunc) << json;
    };
    ASSERT_NO_FATAL_FAILURE(Start(c.fault == Fault::kExportMissing ? kNoWriteDll : kPortDll));
    const std::vector<int32_t> read = sim_->ReadState().values;
    ASSERT_NO_FATAL_FAILURE(Choose(1, 6, 7));

    if (c.fault == Fault::kPortNotReady) writeProfile(R"({"extends": "default", "faults": {"openResult": 2}})");
    if (c.fault == Fault::kComponentMissing) {
      ASSERT_TRUE(::DeleteFileW((folder_ + L"\\" + kPortDll).c_str()));
    }
    sim_->ClearLog();

    drv::PostClick(Button(kSave));
    if (c.fault == Fault::kComponentMissing) {
      ASSERT_NO_FATAL_FAILURE(Answer(kNotFound, kAppName));
    }
    ASSERT_NO_FATAL_FAILURE(Answer(kWriteFailed, kAppName));
    ExpectIdle();
    EXPECT_EQ(drv::ComboSelection(RowBox(1, 6)), 7) << "the user's choice is kept";
    EXPECT_NE(StatusWords().find(kChangedRow6), std::wstring::npos);

    if (c.restoreFails) {
      drv::PostClick(Button(kRestore));
      ASSERT_NO_FATAL_FAILURE(Answer(kConfirmText, kConfirmCaption, IDYES));
      if (c.fault == Fault::kComponentMissing) {
        ASSERT_NO_FATAL_FAILURE(Answer(kNotFound, kAppName));
      }
      ASSERT_NO_FATAL_FAILURE(Answer(kWriteFailed, kAppName));
      ExpectIdle();
    }
    EXPECT_TRUE(sim_->Exchanges().empty()) << sim_->LogText();

    // The printer can be reached again; it still holds what was read.
    if (c.fault == Fault::kPortNotReady) writeProfile(readyProfile);
    if (c.fault != Fault::kPortNotReady) {
      ASSERT_NO_FATAL_FAILURE(PutPort(kPortDll));
    }
    drv::PostClick(Button(kSave));
    auto box = drv::WaitMessageBox(program_->pid(), {main_});
    ASSERT_TRUE(box.has_value());
    EXPECT_NE(StatusWords().find(kChangedRow6), std::wstring::npos)
        << "Save compared against values the printer never got";
    ASSERT_NO_FATAL_FAILURE(AcknowledgeSuccessAndExpectEnd(kSave));
    std::vector<int32_t> expected = read;
    expected[6] = 7;
    EXPECT_EQ(sim_->ReadState().values, expected);

    drv::RemoveTree(folder_);
    folder_.clear();
  }
}
