#pragma once
// Printer texts arrive in the system's ANSI code page and are shown as UTF-16.

#include <string>

namespace velmo {

// Converts a zero-terminated ANSI code page text to UTF-16. False when the system's size
// query reports 0 (the text cannot be converted). On Windows this is
// MultiByteToWideChar(CP_ACP); natively iconv from NativeCodePage().
bool AnsiToUtf16(const char* text, std::u16string& out);

// Native builds only: the code page that stands for the ANSI code page (GBK by default).
void SetNativeCodePage(const std::string& name);
const std::string& NativeCodePage();

}  // namespace velmo
