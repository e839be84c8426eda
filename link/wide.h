#pragma once
// The programs' texts are UTF-16 (std::u16string) from the printer reader onward; Windows
// takes them as wchar_t strings, which are 16 bits wide there too. The one conversion, for
// the dialog layer and the companion tool's files alike.

#include <string>

namespace velmo {

inline std::wstring Wide(const std::u16string& text) { return std::wstring(text.begin(), text.end()); }
inline std::u16string FromWide(const std::wstring& text) { return std::u16string(text.begin(), text.end()); }

}  // namespace velmo
