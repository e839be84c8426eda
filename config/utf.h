#pragma once
// The tool's texts are UTF-16 (as the printer readers give them) and leave it as UTF-8:
// in its files and on a redirected output.

#include <cstdint>
#include <string>

namespace velmo::config {

// Appends one code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(uint32_t codePoint, std::string& out);
// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// UTF-8 to UTF-16; a byte that is not part of well-formed UTF-8 becomes U+FFFD.
std::u16string FromUtf8(const std::string& text);

}  // namespace velmo::config
