/*
 * Converts ANSI text to UTF-16 in two MultiByteToWideChar calls: the first, given length -1, sizes
 * the output including its terminator; the second fills it.
 */
#include <windows.h>

#include "printerdata/text.h"

namespace velmo {

bool AnsiToUtf16(const char* text, std::u16string& out) {
  const int size = MultiByteToWideChar(CP_ACP, 0, text, -1, nullptr, 0);
  if (size == 0) return false;
  std::wstring wide(static_cast<std::size_t>(size), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text, -1, wide.data(), size);
  out.assign(wide.begin(), wide.end() - 1);  // without the terminating zero
  return true;
}

}  // namespace velmo
