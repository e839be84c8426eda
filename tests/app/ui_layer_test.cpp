// Our dialog layer in-process: how its message tables dispatch and answer, and how a modal
// dialog and a child page react to the commands that end a dialog. The dialogs are made
// from the program's own templates.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "app/resource.h"
#include "ui/dialog.h"

namespace {

const int kThrowingButton = 1099;

// A dialog on the main window's template that records what its table calls.
class Recorder : public ui::Dialog {
 public:
  Recorder() : ui::Dialog(IDD_QUORVINPRINTERSTATUSMONITOR_DIALOG) {}

  // Runs inside WM_INITDIALOG; answers what OnInitDialog answers.
  std::function<BOOL(Recorder&)> onInit;
  std::vector<std::string> calls;

  BOOL OnInitDialog() override {
    ui::Dialog::OnInitDialog();
    return onInit ? onInit(*this) : TRUE;
  }
  void OnSave() { calls.push_back("base save"); }
  void OnRestore() { calls.push_back("base restore"); }
  void OnThrow() { throw std::runtime_error("from a handler"); }
  void OnTabChange(NMHDR* header, LRESULT* result) {
    calls.push_back("tab " + std::to_string(header->idFrom));
    *result = 0;
  }
  bool OnDeviceChange(WPARAM, LPARAM, LRESULT& result) {
    calls.push_back("device");
    result = TRUE;
    return true;
  }
  bool OnQueryDragIcon(WPARAM, LPARAM, LRESULT& result) {
    result = 0x1234;
    return true;
  }

  UI_DECLARE_MESSAGE_MAP()
};

UI_BEGIN_MESSAGE_MAP(Recorder, ui::Dialog)
  UI_ON_BN_CLICKED(IDC_BTN_SAVE, OnSave)
  UI_ON_BN_CLICKED(IDC_BTN_RESTORE_DEFAULTS, OnRestore)
  UI_ON_BN_CLICKED(kThrowingButton, OnThrow)
  UI_ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTabChange)
  UI_ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
  UI_ON_MESSAGE(WM_QUERYDRAGICON, OnQueryDragIcon)
UI_END_MESSAGE_MAP()

// Binds Save again: its own entry wins over the base's.
class DerivedRecorder : public Recorder {
 public:
  void OnDerivedSave() { calls.push_back("derived save"); }
  UI_DECLARE_MESSAGE_MAP()
};

UI_BEGIN_MESSAGE_MAP(DerivedRecorder, Recorder)
  UI_ON_BN_CLICKED(IDC_BTN_SAVE, OnDerivedSave)
UI_END_MESSAGE_MAP()

LRESULT Command(HWND dialog, int id, int code = BN_CLICKED) {
  return ::SendMessageW(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

LRESULT Notify(HWND dialog, int id, UINT code) {
  NMHDR header{};
  header.hwndFrom = ::GetDlgItem(dialog, id);
  header.idFrom = static_cast<UINT_PTR>(id);
  header.code = code;
  return ::SendMessageW(dialog, WM_NOTIFY, id, reinterpret_cast<LPARAM>(&header));
}

}  // namespace

TEST(DialogLayer, TablesDispatchDerivedFirstAndAnswerAsTheSystemExpects) {
  DerivedRecorder dialog;
  ASSERT_TRUE(dialog.Create(nullptr));
  HWND hwnd = dialog.GetSafeHwnd();

  struct Case {
    const char* what;
    std::function<LRESULT()> send;
    std::vector<std::string> calls;
    LRESULT answer;
  };
  const Case cases[] = {
      {"the derived entry wins", [&] { return Command(hwnd, IDC_BTN_SAVE); }, {"derived save"}, 0},
      {"the base entry still serves", [&] { return Command(hwnd, IDC_BTN_RESTORE_DEFAULTS); }, {"base restore"}, 0},
      {"another notification code", [&] { return Command(hwnd, IDC_BTN_SAVE, BN_SETFOCUS); }, {}, 0},
      {"a notification by code and ID", [&] { return Notify(hwnd, IDC_TAB, TCN_SELCHANGE); }, {"tab 1000"}, 0},
      {"the same code from another control", [&] { return Notify(hwnd, IDC_BTN_SAVE, TCN_SELCHANGE); }, {}, 0},
      {"an answer through the dialog's result",
       [&] { return ::SendMessageW(hwnd, WM_DEVICECHANGE, 0x8000, 0); }, {"device"}, TRUE},
      {"an answer returned directly", [&] { return ::SendMessageW(hwnd, WM_QUERYDRAGICON, 0, 0); }, {}, 0x1234},
      {"a throwing handler stays inside", [&] { return Command(hwnd, kThrowingButton); }, {}, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    dialog.calls.clear();
    EXPECT_EQ(c.send(), c.answer);
    EXPECT_EQ(dialog.calls, c.calls);
  }
  EXPECT_TRUE(::IsWindow(hwnd));
}

// The close box and Esc end a modal dialog with IDCANCEL; Enter ends it with IDOK unless a
// push button has the focus, which Enter then presses.
TEST(DialogLayer, ModalDialogEndsOnCloseEscAndEnter) {
  struct Case {
    const char* what;
    int focus;  // the control that has the focus
    UINT message;
    WPARAM key;
    INT_PTR result;
    std::vector<std::string> calls;
  };
  const Case cases[] = {
      {"close box", IDC_TAB, WM_CLOSE, 0, IDCANCEL, {}},
      {"Esc", IDC_TAB, WM_KEYDOWN, VK_ESCAPE, IDCANCEL, {}},
      {"Enter on the tab control", IDC_TAB, WM_KEYDOWN, VK_RETURN, IDOK, {}},
      {"Enter on the Save button", IDC_BTN_SAVE, WM_KEYDOWN, VK_RETURN, IDCANCEL, {"base save"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Recorder dialog;
    dialog.onInit = [&c](Recorder& d) {
      HWND hwnd = d.GetSafeHwnd();
      HWND focus = d.GetDlgItem(c.focus);
      ::PostMessageW(hwnd, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(focus), TRUE);
      ::PostMessageW(c.message == WM_CLOSE ? hwnd : focus, c.message, c.key, 0);
      // A key that does not end the dialog is followed by the close box.
      ::PostMessageW(hwnd, WM_CLOSE, 0, 0);
      return TRUE;
    };
    EXPECT_EQ(dialog.DoModal(), c.result);
    EXPECT_EQ(dialog.calls, c.calls);
  }
}

// A page inside another window stays when the commands that end a dialog reach it.
TEST(DialogLayer, ChildPageIgnoresOkAndCancel) {
  Recorder owner;
  ASSERT_TRUE(owner.Create(nullptr));
  ui::Dialog page(IDD_STATUS_PAGE);
  ASSERT_TRUE(page.Create(owner.GetDlgItem(IDC_TAB)));
  HWND hwnd = page.GetSafeHwnd();
  EXPECT_EQ(::GetParent(hwnd), owner.GetDlgItem(IDC_TAB));
  for (int id : {IDOK, IDCANCEL}) Command(hwnd, id);
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(page.GetSafeHwnd(), hwnd);
}
