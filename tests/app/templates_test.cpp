// The program's dialog templates as compiled: every template's frame, font and caption,
// and every control's kind, ID, style, position and text, read from the resources the
// program carries (in Chinese (PRC), language 2052).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "app/resource.h"

namespace {

const WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

struct Item {
  int id;
  std::wstring windowClass;  // "Button", "Edit", "Static" or a registered class name
  DWORD style;
  short x, y, cx, cy;
  std::wstring text;
  bool operator==(const Item& o) const {
    // Class names are not case-sensitive (the resource compiler may write them in capitals).
    return id == o.id && ::lstrcmpiW(windowClass.c_str(), o.windowClass.c_str()) == 0 && style == o.style && x == o.x && y == o.y && cx == o.cx &&
           cy == o.cy && text == o.text;
  }
};

void PrintTo(const Item& item, std::ostream* os) {
  *os << "{id " << item.id << ", class " << ::testing::PrintToString(item.windowClass) << ", style 0x" << std::hex
      << item.style << std::dec << ", " << item.x << "," << item.y << "," << item.cx << "," << item.cy << ", text "
      << ::testing::PrintToString(item.text) << "}";
}

struct Template {
  DWORD style = 0;
  DWORD exStyle = 0;
  short cx = 0, cy = 0;
  std::wstring caption;
  WORD points = 0;
  WORD weight = 0;
  BYTE charset = 0;
  std::wstring typeface;
  std::vector<Item> items;
};

// Reads an extended dialog template.
class Reader {
 public:
  explicit Reader(const uint8_t* p) : p_(p) {}
  WORD Word() { WORD v; std::memcpy(&v, p_, 2); p_ += 2; return v; }
  DWORD Dword() { DWORD v; std::memcpy(&v, p_, 4); p_ += 4; return v; }
  BYTE Byte() { return *p_++; }
  std::wstring String() {
    std::wstring s;
    for (WORD c = Word(); c != 0; c = Word()) s.push_back(static_cast<wchar_t>(c));
    return s;
  }
  // A string, or an ordinal given as "#n"; for a control's class, the predefined classes
  // by name.
  std::wstring StringOrOrdinal(bool controlClass = false) {
    WORD first;
    std::memcpy(&first, p_, 2);
    if (first == 0xFFFF) {
      p_ += 2;
      const WORD ordinal = Word();
      if (!controlClass) return L"#" + std::to_wstring(ordinal);
      switch (ordinal) {
        case 0x80: return L"Button";
        case 0x81: return L"Edit";
        case 0x82: return L"Static";
        case 0x85: return L"ComboBox";
        default: return L"#" + std::to_wstring(ordinal);
      }
    }
    return String();
  }
  void AlignDword(const uint8_t* base) {
    while ((p_ - base) % 4) ++p_;
  }

 private:
  const uint8_t* p_;
};

bool LoadTemplate(UINT id, Template& t) {
  HRSRC found = ::FindResourceExW(nullptr, RT_DIALOG, MAKEINTRESOURCEW(id), kChinesePrc);
  if (!found) return false;
  const auto* base = static_cast<const uint8_t*>(::LockResource(::LoadResource(nullptr, found)));
  Reader r(base);
  if (r.Word() != 1 || r.Word() != 0xFFFF) return false;  // an extended template
  r.Dword();                                               // help ID
  t.exStyle = r.Dword();
  t.style = r.Dword();
  const WORD count = r.Word();
  r.Word();
  r.Word();
  t.cx = static_cast<short>(r.Word());
  t.cy = static_cast<short>(r.Word());
  r.StringOrOrdinal();  // menu
  r.StringOrOrdinal();  // class
  t.caption = r.String();
  if (t.style & DS_SETFONT) {
    t.points = r.Word();
    t.weight = r.Word();
    r.Byte();  // italic
    t.charset = r.Byte();
    t.typeface = r.String();
  }
  for (WORD i = 0; i < count; ++i) {
    r.AlignDword(base);
    Item item;
    r.Dword();  // help ID
    r.Dword();  // extended style
    item.style = r.Dword();
    item.x = static_cast<short>(r.Word());
    item.y = static_cast<short>(r.Word());
    item.cx = static_cast<short>(r.Word());
    item.cy = static_cast<short>(r.Word());
    item.id = static_cast<int>(static_cast<int32_t>(r.Dword()));
    item.windowClass = r.StringOrOrdinal(true);
    item.text = r.StringOrOrdinal();
    const WORD extra = r.Word();
    for (WORD b = 0; b < extra; ++b) r.Byte();
    t.items.push_back(item);
  }
  return true;
}

const DWORD kControl = WS_CHILD | WS_VISIBLE;
const DWORD kPushButton = kControl | WS_TABSTOP | BS_PUSHBUTTON;
const DWORD kReadOnlyEdit = kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL | ES_READONLY;
const DWORD kLabel = kControl | WS_GROUP | SS_RIGHT;
const DWORD kGroupBox = kControl | BS_GROUPBOX;
const DWORD kPageStyle = WS_CHILD | WS_SYSMENU | DS_SETFONT | DS_FIXEDSYS;

struct Expected {
  UINT id;
  DWORD style;
  DWORD exStyle;
  short cx, cy;
  const wchar_t* caption;
  WORD points;
  std::vector<Item> items;
};

const std::vector<Expected>& ExpectedTemplates() {
  static const std::vector<Expected> templates = {
      {IDD_ABOUTBOX, DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_CAPTION | WS_SYSMENU, 0, 170, 62,
       L"关于 QuorvinPrinterStatusMonitor", 9,
       {{-1, L"Static", kControl | SS_ICON, 14, 14, 20, 20, L"#128"},
        {-1, L"Static", kControl | WS_GROUP | SS_LEFT | SS_NOPREFIX, 42, 14, 114, 8,
         L"QuorvinPrinterStatusMonitor，1.1 版"},
        {IDOK, L"Button", kControl | WS_TABSTOP | WS_GROUP | BS_DEFPUSHBUTTON, 113, 41, 50, 14, L"确定"}}},
      {IDD_QUORVINPRINTERSTATUSMONITOR_DIALOG,
       DS_SETFONT | DS_MODALFRAME | WS_POPUP | WS_VISIBLE | WS_CAPTION | WS_SYSMENU, WS_EX_APPWINDOW, 365, 305,
       L"Velmo打印机助手V1.1", 9,
       {{IDC_TAB, L"SysTabControl32", kControl, 7, 7, 351, 265, L""},
        {IDC_BTN_SAVE, L"Button", kPushButton, 204, 283, 50, 14, L"保存"},
        {IDC_BTN_RESTORE_DEFAULTS, L"Button", kPushButton, 258, 283, 50, 14, L"恢复默认值"}}},
      {IDD_STATUS_PAGE, kPageStyle, 0, 389, 256, L"", 8,
       {{IDC_HEAD_TEMPERATURE, L"Edit", kReadOnlyEdit, 65, 111, 65, 14, L""},
        {IDC_BTN_UPDATE_STATUS, L"Button", kPushButton, 290, 153, 50, 14, L"更新状态"},
        {IDC_STATUS_WORDS, L"Edit",
         kControl | WS_BORDER | WS_TABSTOP | WS_VSCROLL | ES_MULTILINE | ES_AUTOVSCROLL | ES_AUTOHSCROLL | ES_READONLY,
         23, 175, 277, 68, L""},
        {IDC_ONLINE_STATE, L"Edit", kReadOnlyEdit, 65, 60, 65, 14, L""},
        {IDC_FIRMWARE_FRAME, L"Button", kGroupBox, 7, 7, 375, 248, L"打印机固件版本"},
        {IDC_PEEK_ADDRESS, L"Edit", kControl | WS_BORDER | WS_TABSTOP | ES_AUTOHSCROLL, 299, 22, 59, 14, L""},
        {IDC_PEEK_GROUP, L"Button", kGroupBox, 290, 14, 78, 40, L"Address"},
        {IDC_PEEK_RESULT, L"Edit", kReadOnlyEdit, 299, 38, 59, 14, L""},
        {-1, L"Static", kLabel, 13, 112, 49, 8, L"打印头温度："},
        {-1, L"Static", kLabel, 18, 27, 44, 8, L"打印模式："},
        {IDC_PRINT_MODE, L"Edit", kReadOnlyEdit, 65, 26, 65, 14, L""},
        {-1, L"Static", kLabel, 13, 129, 49, 8, L"打印头电压："},
        {IDC_HEAD_VOLTAGE, L"Edit", kReadOnlyEdit, 65, 128, 65, 14, L""},
        {-1, L"Static", kLabel, 21, 44, 41, 8, L"进纸方式："},
        {IDC_PAPER_PATH, L"Edit", kReadOnlyEdit, 65, 43, 65, 14, L""},
        {-1, L"Static", kLabel, 21, 61, 41, 8, L"联机状态："},
        {-1, L"Static", kLabel, 21, 78, 41, 8, L"缺纸状态："},
        {IDC_PAPER_STATE, L"Edit", kReadOnlyEdit, 65, 77, 65, 14, L""},
        {-1, L"Static", kLabel, 13, 95, 49, 8, L"多层纸打印："},
        {IDC_MULTIPART_PAPER, L"Edit", kReadOnlyEdit, 65, 94, 65, 14, L""}}},
      {IDD_SYSTEM_PAGE, kPageStyle, 0, 309, 177, L"", 8, {}},
      {IDD_SIMULATION_PAGE, kPageStyle, 0, 309, 177, L"", 8, {}},
      {IDD_COLADJ_PAGE, kPageStyle, 0, 357, 265, L"", 8,
       {{IDC_BTN_TEST_PRINT, L"Button", kPushButton, 264, 170, 50, 14, L"打印测试"}}},
  };
  return templates;
}

}  // namespace

TEST(Templates, AreCompiledAsTheProgramShowsThem) {
  for (const Expected& e : ExpectedTemplates()) {
    SCOPED_TRACE("template " + std::to_string(e.id));
    Template t;
    ASSERT_TRUE(LoadTemplate(e.id, t)) << "no extended template in language 2052";
    EXPECT_EQ(t.style, e.style);
    EXPECT_EQ(t.exStyle, e.exStyle);
    EXPECT_EQ(t.cx, e.cx);
    EXPECT_EQ(t.cy, e.cy);
    EXPECT_EQ(t.caption, e.caption);
    EXPECT_EQ(t.points, e.points);
    EXPECT_EQ(t.typeface, L"MS Shell Dlg");
    if (e.id >= IDD_STATUS_PAGE) {
      EXPECT_EQ(t.weight, FW_NORMAL);
      EXPECT_EQ(t.charset, DEFAULT_CHARSET);
    }
    EXPECT_EQ(t.items, e.items);
  }
}

TEST(Templates, StringIconAndManifestAreThere) {
  EXPECT_NE(::FindResourceExW(nullptr, RT_STRING, MAKEINTRESOURCEW(IDS_ABOUTBOX / 16 + 1), kChinesePrc), nullptr);
  wchar_t about[64] = {};
  ::LoadStringW(::GetModuleHandleW(nullptr), IDS_ABOUTBOX, about, 64);
  EXPECT_STREQ(about, L"关于 VelmoPrinterStatusMonitor(&A)...");
  EXPECT_NE(::FindResourceExW(nullptr, RT_GROUP_ICON, MAKEINTRESOURCEW(IDR_MAINFRAME), kChinesePrc), nullptr);

  HRSRC manifest = ::FindResourceW(nullptr, MAKEINTRESOURCEW(1), MAKEINTRESOURCEW(24));
  ASSERT_NE(manifest, nullptr);
  const std::string text(static_cast<const char*>(::LockResource(::LoadResource(nullptr, manifest))),
                         ::SizeofResource(nullptr, manifest));
  for (const char* needle : {"name=\"Microsoft.Windows.Common-Controls\" version=\"6.0.0.0\"",
                             "level=\"asInvoker\"", ">true</dpiAware>"}) {
    EXPECT_NE(text.find(needle), std::string::npos) << needle;
  }
}
