/*
 * Runs resource-template dialogs modally or as modeless children, sending every dialog message
 * through one static procedure to the Dialog object kept in the window's DWLP_USER slot. That
 * procedure passes messages to the class's message tables, searched from the most derived class to
 * Dialog's own, and falls back to OnOK or OnCancel for an unclaimed IDOK or IDCANCEL click. The
 * thread's running modal dialogs form one stack sharing one message-filter hook. The outermost
 * DoModal installs the hook and the last one to return removes it.
 */
#include "ui/dialog.h"

#include <algorithm>

namespace ui {

namespace {

// The modal dialogs of the thread that are running, innermost last, and the filter that
// shows them their messages.
std::vector<Dialog*> g_modal;
HHOOK g_filter = nullptr;

}  // namespace

HINSTANCE ResourceModule() { return ::GetModuleHandleW(nullptr); }

bool CanFocus(HWND hwnd) { return hwnd && ::IsWindowVisible(hwnd) && ::IsWindowEnabled(hwnd); }

void FocusControl(HWND control) {
  if (!control) return;
  HWND dialog = ::GetAncestor(control, GA_ROOT);
  // When the control is itself the top-level window, sending WM_NEXTDLGCTL would target the
  // control itself, so it just takes SetFocus; a TRUE lParam marks wParam as a window handle.
  if (dialog && dialog != control) {
    ::SendMessageW(dialog, WM_NEXTDLGCTL, reinterpret_cast<WPARAM>(control), TRUE);
  } else {
    ::SetFocus(control);
  }
}

Dialog::Dialog(UINT templateId) : templateId_(templateId) {}

Dialog::~Dialog() {
  // A modeless page whose parent still lives goes with its object; a modal dialog's
  // window is gone by the time DoModal returns.
  if (hwnd_ && ::IsWindow(hwnd_)) {
    ::SetWindowLongPtrW(hwnd_, DWLP_USER, 0);
    ::DestroyWindow(hwnd_);
  }
}

INT_PTR Dialog::DoModal(HWND owner) {
  modal_ = true;
  // The dialog manager shows every message of a dialog box to the thread's message filter
  // before it handles the message itself.
  if (g_modal.empty()) g_filter = ::SetWindowsHookExW(WH_MSGFILTER, &Dialog::MessageFilter, nullptr, ::GetCurrentThreadId());
  g_modal.push_back(this);
  const INT_PTR result = ::DialogBoxParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), owner,
                                           &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  g_modal.erase(std::remove(g_modal.begin(), g_modal.end(), this), g_modal.end());
  if (g_modal.empty() && g_filter) {
    ::UnhookWindowsHookEx(g_filter);
    g_filter = nullptr;
  }
  // The window is already destroyed here, and a later EndDialog or destructor must then do
  // nothing.
  hwnd_ = nullptr;
  return result;
}

LRESULT CALLBACK Dialog::MessageFilter(int code, WPARAM wParam, LPARAM lParam) {
  if (code == MSGF_DIALOGBOX && lParam) {
    MSG& msg = *reinterpret_cast<MSG*>(lParam);
    // Searches innermost first; the first dialog holding the message's window decides, and the
    // break keeps outer dialogs from seeing a message it declines.
    for (auto it = g_modal.rbegin(); it != g_modal.rend(); ++it) {
      HWND hwnd = (*it)->hwnd_;
      if (!hwnd || (msg.hwnd != hwnd && !::IsChild(hwnd, msg.hwnd))) continue;
      bool taken = false;
      try {
        taken = (*it)->PreTranslateMessage(msg);
      } catch (...) {
        // An exception from PreTranslateMessage counts as not taken, so the dialog manager still
        // handles the message.
        taken = false;
      }
      if (taken) return 1;
      break;
    }
  }
  return ::CallNextHookEx(g_filter, code, wParam, lParam);
}

std::vector<HWND> Dialog::TabStops() const {
  std::vector<HWND> stops;
  if (!hwnd_) return stops;
  // For a template dialog, the child window order is the order of the controls in the template.
  for (HWND child = ::GetWindow(hwnd_, GW_CHILD); child; child = ::GetWindow(child, GW_HWNDNEXT)) {
    if ((::GetWindowLongW(child, GWL_STYLE) & WS_TABSTOP) && CanFocus(child)) stops.push_back(child);
  }
  return stops;
}

bool Dialog::Create(HWND parent) {
  modal_ = false;
  HWND hwnd = ::CreateDialogParamW(ResourceModule(), MAKEINTRESOURCEW(templateId_), parent,
                                   &Dialog::Procedure, reinterpret_cast<LPARAM>(this));
  return hwnd != nullptr;
}

void Dialog::EndDialog(INT_PTR result) {
  if (!hwnd_) return;
  if (modal_) {
    ::EndDialog(hwnd_, result);
  } else {
    ::DestroyWindow(hwnd_);
  }
}

BOOL Dialog::OnInitDialog() {
  DoDataExchange();
  return TRUE;
}

void Dialog::OnOK() {
  // A modeless child page ignores Enter and Esc, so they never destroy it.
  if (!modal_) return;
  DoDataExchange();
  EndDialog(IDOK);
}

void Dialog::OnCancel() {
  if (!modal_) return;
  EndDialog(IDCANCEL);
}

const MessageMap* Dialog::ThisMessageMap() {
  // The terminator alone: no rows, and a null base ends the table walk here.
  static const MessageEntry entries[] = {{0, 0, 0, nullptr}};
  static const MessageMap map = {nullptr, entries};
  return &map;
}

bool Dialog::Dispatch(UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result) {
  UINT code = 0;
  UINT id = 0;
  if (message == WM_COMMAND) {
    code = HIWORD(wParam);
    id = LOWORD(wParam);
  } else if (message == WM_NOTIFY) {
    const NMHDR* header = reinterpret_cast<const NMHDR*>(lParam);
    if (!header) return false;
    code = header->code;
    id = static_cast<UINT>(header->idFrom);
  }
  // For CMyDlg, its own table is searched first, then base() yields ui::Dialog's table, whose null
  // base ends the loop.
  for (const MessageMap* map = GetMessageMap(); map; map = map->base ? map->base() : nullptr) {
    for (const MessageEntry* entry = map->entries; entry->call; ++entry) {
      if (entry->message != message) continue;
      // Other messages match on the message alone; the first matching row wins, and its answer is
      // final even when false.
      if ((message == WM_COMMAND || message == WM_NOTIFY) && (entry->code != code || entry->id != id)) {
        continue;
      }
      return entry->call(*this, wParam, lParam, result);
    }
  }
  // The dialog's own ending commands, when no table entry took them.
  if (message == WM_COMMAND && code == BN_CLICKED) {
    if (id == IDOK) {
      OnOK();
      return true;
    }
    if (id == IDCANCEL) {
      OnCancel();
      return true;
    }
  }
  return false;
}

// Messages whose answer a dialog procedure returns itself rather than through
// DWLP_MSGRESULT.
static bool AnswersDirectly(UINT message) {
  switch (message) {
    case WM_CTLCOLORMSGBOX:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORBTN:
    case WM_CTLCOLORDLG:
    case WM_CTLCOLORSCROLLBAR:
    case WM_CTLCOLORSTATIC:
    case WM_COMPAREITEM:
    case WM_VKEYTOITEM:
    case WM_CHARTOITEM:
    case WM_QUERYDRAGICON:
    case WM_INITDIALOG:
      return true;
    default:
      return false;
  }
}

INT_PTR CALLBACK Dialog::Procedure(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Dialog* self = nullptr;
  if (message == WM_INITDIALOG) {
    // The object pointer arrives as the lParam given to DialogBoxParamW or CreateDialogParamW;
    // messages sent before WM_INITDIALOG find DWLP_USER zero and get default processing.
    self = reinterpret_cast<Dialog*>(lParam);
    self->hwnd_ = hwnd;
    ::SetWindowLongPtrW(hwnd, DWLP_USER, lParam);
    try {
      return self->OnInitDialog();
    } catch (...) {
      // TRUE still lets the dialog manager set the initial focus.
      return TRUE;
    }
  }
  self = reinterpret_cast<Dialog*>(::GetWindowLongPtrW(hwnd, DWLP_USER));
  if (!self) return FALSE;
  // WM_NCDESTROY is the window's last message, so the object is unlinked from it here.
  if (message == WM_NCDESTROY) {
    ::SetWindowLongPtrW(hwnd, DWLP_USER, 0);
    self->hwnd_ = nullptr;
    return FALSE;
  }
  LRESULT result = 0;
  bool handled = false;
  try {
    handled = self->Dispatch(message, wParam, lParam, result);
  } catch (...) {
    // Nothing may unwind through the system's dispatch; the message gets the default
    // processing.
    return FALSE;
  }
  if (!handled) return FALSE;
  // Other handled messages store their answer in DWLP_MSGRESULT and return TRUE to mean handled.
  if (AnswersDirectly(message)) return static_cast<INT_PTR>(result);
  ::SetWindowLongPtrW(hwnd, DWLP_MSGRESULT, result);
  return TRUE;
}

}  // namespace ui
