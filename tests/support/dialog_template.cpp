/*
 * Parses extended dialog templates from the executable's resources and holds the layout each
 * dialog of the program is expected to have. Load finds a template in one language and walks it
 * with Reader, a cursor that copies each field out and moves past it, filling a Template with the
 * frame, the font and the controls in template order. MonitorTemplates builds the expected list
 * once, and MonitorTemplate looks one entry up by ID. Control's equality and PrintTo let gtest
 * compare controls and print them in failure messages.
 */
#include "tests/support/dialog_template.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "tests/support/monitor.h"

namespace velmo::templates {

// Only the class name is compared without regard to case; the ID, style, position, size and text
// must match exactly.
bool Control::operator==(const Control& o) const {
  return id == o.id && ::lstrcmpiW(windowClass.c_str(), o.windowClass.c_str()) == 0 && style == o.style &&
         x == o.x && y == o.y && cx == o.cx && cy == o.cy && text == o.text;
}

// The stream is set back to decimal after the style, so the coordinates and any later output are
// not printed in hex.
void PrintTo(const Control& control, std::ostream* os) {
  *os << "{id " << control.id << ", class " << ::testing::PrintToString(control.windowClass) << ", style 0x"
      << std::hex << control.style << std::dec << ", " << control.x << "," << control.y << "," << control.cx << ","
      << control.cy << ", text " << ::testing::PrintToString(control.text) << "}";
}

namespace {

class Reader {
 public:
  explicit Reader(const uint8_t* base) : base_(base), p_(base) {}
  WORD Word() { return Take<WORD>(); }
  DWORD Dword() { return Take<DWORD>(); }
  BYTE Byte() { return Take<BYTE>(); }
  std::wstring String() {
    std::wstring s;
    // The loop reads UTF-16 units up to and including the terminating zero, so the cursor ends
    // just past it; a lone zero word gives an empty string.
    for (WORD c = Word(); c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  // A name, or an ordinal (0xFFFF, then the number) given as "#n"; for a control's class,
  // the predefined classes by name.
  std::wstring StringOrOrdinal(bool controlClass = false) {
    WORD first;
    // The word is only peeked at, without moving the cursor, so that String() can start from this
    // same word when it is not the ordinal marker.
    std::memcpy(&first, p_, 2);
    if (first != 0xFFFF) return String();
    p_ += 2;
    const WORD ordinal = Word();
    if (controlClass) {
      switch (ordinal) {
        case 0x80: return L"Button";
        case 0x81: return L"Edit";
        case 0x82: return L"Static";
        case 0x85: return L"ComboBox";
        default: break;
      }
    }
    // For example, an icon ordinal 128 becomes "#128"; a class ordinal not in the switch also ends
    // up here.
    return L"#" + std::to_wstring(ordinal);
  }
  // Offsets are measured from the start of the template, not from the address: offset 6 moves to
  // 8, and offset 8 stays where it is.
  void AlignDword() {
    while ((p_ - base_) % 4) ++p_;
  }

 private:
  template <typename T>
  T Take() {
    T value;
    // Copying byte-wise lets a field sit at any address inside the resource.
    std::memcpy(&value, p_, sizeof value);
    p_ += sizeof value;
    return value;
  }
  const uint8_t* base_;
  const uint8_t* p_;
};

}  // namespace

bool Load(UINT id, Template& t, WORD language) {
  HRSRC found = ::FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), language);
  if (!found) return false;
  const auto* base = static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
  Reader r(base);
  // Both words must match: the first is 1 and the second 0xFFFF. Because || short-circuits, the
  // second word is not read when the first already fails, and an older-format template returns
  // false here.
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;  // an extended template
  r.Dword();                                               // help ID
  t.exStyle = r.Dword();
  t.style = r.Dword();
  // This count alone decides how many control items are read below.
  const WORD count = r.Word();
  r.Word();  // x
  r.Word();  // y
  // Casting to short keeps a negative coordinate negative instead of turning it into a large
  // unsigned value.
  t.cx = static_cast<short>(r.Word());
  t.cy = static_cast<short>(r.Word());
  r.StringOrOrdinal();  // menu
  r.StringOrOrdinal();  // class
  t.caption = r.String();
  // The font block is present only when the style has DS_SETFONT; without it, the font fields of
  // `t` keep whatever values they held before.
  if (t.style & DS_SETFONT) {
    t.points = r.Word();
    t.weight = r.Word();
    t.italic = r.Byte();
    t.charset = r.Byte();
    t.typeface = r.String();
  }
  // The list is cleared so that a reused Template ends up holding only this template's controls.
  t.controls.clear();
  for (WORD i = 0; i < count; ++i) {
    // Each control item begins on a DWORD boundary from the template start, so padding left after
    // the previous item's strings is skipped.
    r.AlignDword();
    Control c;
    r.Dword();  // help ID
    r.Dword();  // extended style
    c.style = r.Dword();
    c.x = static_cast<short>(r.Word());
    c.y = static_cast<short>(r.Word());
    c.cx = static_cast<short>(r.Word());
    c.cy = static_cast<short>(r.Word());
    // The ID passes through int32_t so that 0xFFFFFFFF becomes -1, matching the -1 given to the
    // unnamed static controls in the expected layout.
    c.id = static_cast<int>(static_cast<int32_t>(r.Dword()));
    c.windowClass = r.StringOrOrdinal(true);
    c.text = r.StringOrOrdinal();
    // This word gives the length of the control's extra creation data, and those bytes are skipped
    // one by one.
    const WORD extra = r.Word();
    for (WORD b = 0; b < extra; ++b) r.Byte();
    t.controls.push_back(c);
  }
  return true;
}

namespace {

namespace m = velmo::monitor;

// Every expected control style is built on this base of a visible child window.
const DWORD kControl = WS_CHILD | WS_VISIBLE;
const DWORD kPushButton = kControl | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kReadOnlyEdit = kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
const DWORD kLabel = kControl | WS_GROUP | SS_RIGHT;
const DWORD kGroupBox = kControl | BS_GROUPBOX;
const DWORD kPageStyle = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;

}  // namespace

const std::vector<Expected>& MonitorTemplates() {
  // The function-local static is built on the first call; every later call returns the same
  // vector.
  static const std::vector<Expected> templates = {
      {m::kAboutBox, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 170, 62, m::kAboutCaption, 9,
       {{-1, L"Static", kControl | SS_ICON, 14, 14, 20, 20, L"#128"},
        {-1, L"Static", kControl | WS_GROUP | SS_LEFT | SS_NOPREFIX, 42, 14, 114, 8, m::kAboutText},
        {IDOK, L"Button", kControl | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 113, 41, 50, 14, L"确定"}}},
      {m::kMainDialog, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW,
       365, 305, m::kMainCaption, 9,
       {{m::kTab, L"SysTabControl32", kControl, 7, 7, 351, 265, L""},
        {m::kSave, L"Button", kPushButton, 204, 283, 50, 14, L"保存"},
        {m::kRestore, L"Button", kPushButton, 258, 283, 50, 14, L"恢复默认值"}}},
      {m::kStatusPage, kPageStyle, 0, 389, 256, L"", 8,
       {{m::kHeadTemperature, L"Edit", kReadOnlyEdit, 65, 111, 65, 14, L""},
        {m::kUpdateStatus, L"Button", kPushButton, 290, 153, 50, 14, L"更新状态"},
        {m::kStatusWords, L"Edit",
         kControl | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY,
         23, 175, 277, 68, L""},
        {m::kOnlineState, L"Edit", kReadOnlyEdit, 65, 60, 65, 14, L""},
        {m::kFirmwareFrame, L"Button", kGroupBox, 7, 7, 375, 248, m::kFirmwareCaption},
        {m::kPeekAddress, L"Edit", kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 299, 22, 59, 14, L""},
        {m::kPeekGroup, L"Button", kGroupBox, 290, 14, 78, 40, L"Address"},
        {m::kPeekResult, L"Edit", kReadOnlyEdit, 299, 38, 59, 14, L""},
        {-1, L"Static", kLabel, 13, 112, 49, 8, L"打印头温度："},
        {-1, L"Static", kLabel, 18, 27, 44, 8, L"打印模式："},
        {m::kPrintMode, L"Edit", kReadOnlyEdit, 65, 26, 65, 14, L""},
        {-1, L"Static", kLabel, 13, 129, 49, 8, L"打印头电压："},
        {m::kHeadVoltage, L"Edit", kReadOnlyEdit, 65, 128, 65, 14, L""},
        {-1, L"Static", kLabel, 21, 44, 41, 8, L"进纸方式："},
        {m::kPaperPath, L"Edit", kReadOnlyEdit, 65, 43, 65, 14, L""},
        {-1, L"Static", kLabel, 21, 61, 41, 8, L"联机状态："},
        {-1, L"Static", kLabel, 21, 78, 41, 8, L"缺纸状态："},
        {m::kPaperState, L"Edit", kReadOnlyEdit, 65, 77, 65, 14, L""},
        {-1, L"Static", kLabel, 13, 95, 49, 8, L"多层纸打印："},
        {m::kMultiPartPaper, L"Edit", kReadOnlyEdit, 65, 94, 65, 14, L""}}},
      {m::kSystemPage, kPageStyle, 0, 309, 177, L"", 8, {}},
      {m::kEmulationPage, kPageStyle, 0, 309, 177, L"", 8, {}},
      {m::kColAdjPage, kPageStyle, 0, 357, 265, L"", 8,
       {{m::kTestPrint, L"Button", kPushButton, 264, 170, 50, 14, L"打印测试"}}},
  };
  return templates;
}

const Expected& MonitorTemplate(UINT id) {
  for (const Expected& e : MonitorTemplates()) {
    if (e.id == id) return e;
  }
  // ADD_FAILURE marks the test as failed but lets it go on, and the first entry is returned so the
  // caller still gets a valid reference.
  ADD_FAILURE() << "no template " << id << " in the expected layout";
  return MonitorTemplates().front();
}

}  // namespace velmo::templates
