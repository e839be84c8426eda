#pragma once
// Our own thin dialog layer over raw Win32: a dialog made from a resource template, either
// modal (it runs until EndDialog) or a modeless child inside another window, with a
// per-class message table that binds (message, notification code, control ID) to member
// functions and reads top to bottom:
//
//   UI_BEGIN_MESSAGE_MAP(CMyDlg, ui::Dialog)
//     UI_ON_BN_CLICKED(IDC_SAVE, OnBnClickedSave)
//     UI_ON_NOTIFY(TCN_SELCHANGE, IDC_TAB, OnTcnSelchangeTab)
//     UI_ON_MESSAGE(WM_DEVICECHANGE, OnDeviceChange)
//   UI_END_MESSAGE_MAP()
//
// The class declares UI_DECLARE_MESSAGE_MAP() in its body, in a public or protected part (a
// derived class's table refers to its base's); the macro leaves the access as it found it.
// A derived class's table is searched before its base's. No exception leaves a handler
// into the system.

#include <windows.h>

#include <vector>

namespace ui {

class Dialog;

// One row of a message table. `call` answers false when the message should get the
// dialog manager's default processing.
struct MessageEntry {
  UINT message;  // WM_COMMAND, WM_NOTIFY or any other window message
  UINT code;     // notification code for WM_COMMAND and WM_NOTIFY, otherwise unused
  UINT id;       // control ID for WM_COMMAND and WM_NOTIFY, otherwise unused
  bool (*call)(Dialog& self, WPARAM wParam, LPARAM lParam, LRESULT& result);
};

struct MessageMap {
  const MessageMap* (*base)();  // null for the root
  const MessageEntry* entries;  // ends with an entry whose call is null
};

class Dialog {
 public:
  explicit Dialog(UINT templateId);
  virtual ~Dialog();
  Dialog(const Dialog&) = delete;
  Dialog& operator=(const Dialog&) = delete;

  // Runs the dialog modally, owned by `owner`; answers what EndDialog was given, or -1
  // when the window could not be created.
  INT_PTR DoModal(HWND owner = nullptr);
  // Creates the dialog modelessly as a child of `parent` (not shown unless its template
  // says so). False when the window could not be created.
  bool Create(HWND parent);

  HWND GetSafeHwnd() const { return hwnd_; }
  HWND GetDlgItem(int id) const { return hwnd_ ? ::GetDlgItem(hwnd_, id) : nullptr; }
  // A modal dialog ends with `result`; a modeless one is destroyed.
  void EndDialog(INT_PTR result);

  // WM_INITDIALOG: runs DoDataExchange. TRUE lets the dialog manager set the focus.
  virtual BOOL OnInitDialog();
  // IDOK (Enter, the default button): DoDataExchange, then a modal dialog ends with IDOK.
  virtual void OnOK();
  // IDCANCEL (Esc, the close box): a modal dialog ends with IDCANCEL.
  // A modeless child page stays as it is for both.
  virtual void OnCancel();
  // Binds member control wrappers to the dialog's controls.
  virtual void DoDataExchange() {}
  // A message for the modal dialog or any window inside it, before the dialog manager
  // sees it (its Tab, arrows, Enter and Esc handling); true when taken, and then nothing
  // else sees it. Only while the dialog runs modally.
  virtual bool PreTranslateMessage(MSG& /*msg*/) { return false; }
  // The controls that take the focus by Tab, in their order: by default every visible,
  // enabled child with WS_TABSTOP, in the window order.
  virtual std::vector<HWND> TabStops() const;

 protected:
  static const MessageMap* ThisMessageMap();
  virtual const MessageMap* GetMessageMap() const { return ThisMessageMap(); }

 private:
  static INT_PTR CALLBACK Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);
  // The dialog manager's filter: hands each message to the innermost modal dialog that
  // holds its window.
  static LRESULT CALLBACK MessageFilter(int code, WPARAM wParam, LPARAM lParam);
  bool Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

  UINT templateId_;
  HWND hwnd_ = nullptr;
  bool modal_ = false;
};

// The module whose resources hold the templates, strings and icons: the program itself.
HINSTANCE ResourceModule();

// Whether a window may take the focus now: it exists, is shown with all its parents, and is
// enabled.
bool CanFocus(HWND hwnd);
// Gives `control` the focus as the dialog manager does for Tab (an edit's text selected, a
// push button made the default one), through the dialog at the top of its parents.
void FocusControl(HWND control);

}  // namespace ui

#define UI_DECLARE_MESSAGE_MAP()               \
  static const ::ui::MessageMap* ThisMessageMap(); \
  const ::ui::MessageMap* GetMessageMap() const override;

#define UI_BEGIN_MESSAGE_MAP(Class, Base)                                                  \
  const ::ui::MessageMap* Class::GetMessageMap() const { return ThisMessageMap(); }        \
  const ::ui::MessageMap* Class::ThisMessageMap() {                                        \
    using ThisClass [[maybe_unused]] = Class; /* unused by a table without entries */    \
    using BaseClass = Base;                                                                \
    static const ::ui::MessageEntry entries[] = {

#define UI_END_MESSAGE_MAP()                                                     \
  {0, 0, 0, nullptr}};                                                           \
  static const ::ui::MessageMap map = {&BaseClass::ThisMessageMap, entries};    \
  return &map;                                                                   \
  }

// WM_COMMAND with a notification code from control `id`: void Member().
#define UI_ON_COMMAND(code, id, Member)                                          \
  {WM_COMMAND, static_cast<UINT>(code), static_cast<UINT>(id),                   \
   [](::ui::Dialog& self, WPARAM, LPARAM, LRESULT&) {                            \
     static_cast<ThisClass&>(self).Member();                                     \
     return true;                                                                \
   }},

#define UI_ON_BN_CLICKED(id, Member) UI_ON_COMMAND(BN_CLICKED, id, Member)

// WM_NOTIFY with a notification code from control `id`:
// void Member(NMHDR* header, LRESULT* result).
#define UI_ON_NOTIFY(code, id, Member)                                           \
  {WM_NOTIFY, static_cast<UINT>(code), static_cast<UINT>(id),                    \
   [](::ui::Dialog& self, WPARAM, LPARAM lParam, LRESULT& result) {              \
     static_cast<ThisClass&>(self).Member(reinterpret_cast<NMHDR*>(lParam), &result); \
     return true;                                                                \
   }},

// Any other message: bool Member(WPARAM, LPARAM, LRESULT& result); false asks for the
// default processing.
#define UI_ON_MESSAGE(message, Member)                                           \
  {static_cast<UINT>(message), 0, 0,                                             \
   [](::ui::Dialog& self, WPARAM wParam, LPARAM lParam, LRESULT& result) {       \
     return static_cast<ThisClass&>(self).Member(wParam, lParam, result);        \
   }},
