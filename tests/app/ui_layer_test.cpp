// Our dialog layer in-process: how its message tables dispatch and answer, and how a modal
// dialog and a child page react to the commands that end a dialog. The dialogs are made
// from the program's own templates.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <vector>

#include "tests/support/monitor.h"
#include "ui/dialog.h"

namespace {

using namespace velmo::monitor;

const int kThrowingButton = 1099;

// A dialog on the main window's template that records what its table calls.
class Recorder : public ui::Dialog {
 public:
  Recorder() : ui::Dialog(kMainDialog) {}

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

// The table's declarations leave the access as they found it: what follows them in a
// public part stays public.
class AccessProbe : public ui::Dialog {
 public:
  AccessProbe() : ui::Dialog(kStatusPage) {}
  UI_DECLARE_MESSAGE_MAP()
  int after = 0;
};
UI_BEGIN_MESSAGE_MAP(AccessProbe, ui::Dialog)
UI_END_MESSAGE_MAP()

template <class T, class = void>
struct HasPublicAfter : std::false_type {};
template <class T>
struct HasPublicAfter<T, std::void_t<decltype(std::declval<T&>().after)>> : std::true_type {};
static_assert(HasPublicAfter<AccessProbe>::value, "UI_DECLARE_MESSAGE_MAP changed the access of what follows it");

UI_BEGIN_MESSAGE_MAP(Recorder, ui::Dialog)
  UI_ON_BN_CLICKED(kSave, OnSave)
  UI_ON_BN_CLICKED(kRestore, OnRestore)
  UI_ON_BN_CLICKED(kThrowingButton, OnThrow)
  UI_ON_NOTIFY(TCN_SELCHANGE, kTab, OnTabChange)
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
  UI_ON_BN_CLICKED(kSave, OnDerivedSave)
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
      {"the derived entry wins", [&] { return Command(hwnd, kSave); }, {"derived save"}, 0},
      {"the base entry still serves", [&] { return Command(hwnd, kRestore); }, {"base restore"}, 0},
      {"another notification code", [&] { return Command(hwnd, kSave, BN_SETFOCUS); }, {}, 0},
      {"a notification by code and ID", [&] { return Notify(hwnd, kTab, TCN_SELCHANGE); }, {"tab 1000"}, 0},
      {"the same code from another control", [&] { return Notify(hwnd, kSave, TCN_SELCHANGE); }, {}, 0},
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
      {"close box", kTab, WM_CLOSE, 0, IDCANCEL, {}},
      {"Esc", kTab, WM_KEYDOWN, VK_ESCAPE, IDCANCEL, {}},
      {"Enter on the tab control", kTab, WM_KEYDOWN, VK_RETURN, IDOK, {}},
      {"Enter on the Save button", kSave, WM_KEYDOWN, VK_RETURN, IDCANCEL, {"base save"}},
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
  ui::Dialog page(kStatusPage);
  ASSERT_TRUE(page.Create(owner.GetDlgItem(kTab)));
  HWND hwnd = page.GetSafeHwnd();
  EXPECT_EQ(::GetParent(hwnd), owner.GetDlgItem(kTab));
  for (int id : {IDOK, IDCANCEL}) Command(hwnd, id);
  EXPECT_TRUE(::IsWindow(hwnd));
  EXPECT_EQ(page.GetSafeHwnd(), hwnd);
}
