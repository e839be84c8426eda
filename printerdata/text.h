#pragma once
// Printer texts arrive in the system's ANSI code page and are shown as UTF-16.

#include <string>

namespace velmo {

// Converts a zero-terminated ANSI code page text to UTF-16. False when the system's size
// query reports 0 (the text cannot be converted). On Windows this is
// MultiByteToWideChar(CP_ACP); natively iconv from NativeCodePage().
bool AnsiToUtf16(const char* text, std::u16string& out);

#if !defined(_WIN32)
// Natively, the code page that stands for the system's ANSI code page: GBK, that of a
// Chinese Windows, unless set otherwise (an iconv name, e.g. "BIG5" for code page 950).
void SetNativeCodePage(const std::string& name);
const std::string& NativeCodePage();
#endif

}  // namespace velmo
