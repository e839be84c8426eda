#pragma once
// Reads an extended dialog template from the program's resources as the dialog manager
// reads it: the frame, the font and every control. The one reader of templates for every
// test, and the layout every template of VelmoPrinterStatusMonitor must have.

#include <windows.h>

#include <ostream>
#include <string>
#include <vector>

namespace velmo::templates {

struct Control {
  int id = 0;
  // "Button", "Edit", "Static" or "ComboBox" for the predefined class ordinals, otherwise
  // the class name as written.
  std::wstring windowClass;
  DWORD style = 0;
  short x = 0, y = 0, cx = 0, cy = 0;
  std::wstring text;  // an ordinal (an icon's resource number) as "#128"

  // Class names are not case-sensitive (the resource compiler may write them in capitals).
  bool operator==(const Control& o) const;
};
void PrintTo(const Control& control, std::ostream* os);

struct Template {
  DWORD style = 0;
  DWORD exStyle = 0;
  short cx = 0, cy = 0;
  std::wstring caption;
  WORD points = 0;
  WORD weight = 0;
  BYTE italic = 0;
  BYTE charset = 0;
  std::wstring typeface;
  std::vector<Control> controls;
};

inline constexpr WORD kChinesePrc = MAKELANGID(LANG_CHINESE, SUBLANG_CHINESE_SIMPLIFIED);

// Template `id` in `language` from the resources of this process's executable; false when
// there is none or it is not an extended template.
bool Load(UINT id, Template& out, WORD language = kChinesePrc);

// What a template of the program must be: the frame, and every control in template order
// (which is also the tab order).
struct Expected {
  UINT id;
  DWORD style;
  DWORD exStyle;
  short cx, cy;
  const wchar_t* caption;
  WORD points;
  std::vector<Control> controls;
};

// Every dialog template of VelmoPrinterStatusMonitor, each written out once: the About box
// (100), the main window (102), the status page (129) and the three parameter pages (130 to
// 132).
const std::vector<Expected>& MonitorTemplates();
const Expected& MonitorTemplate(UINT id);

}  // namespace velmo::templates
