#pragma once
// The program's texts are UTF-16 (std::u16string) from the printer reader onward; Windows
// takes them as wchar_t strings, which are 16 bits wide there too. The one conversion.

#include <string>

namespace ui {

inline std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string FromWide(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace ui
