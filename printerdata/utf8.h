#pragma once
// UTF-8, read and written in one place for every program: the tool's files and outputs, the
// printer file format's reader, and the simulated printer's texts.

#include <cstddef>
#include <cstdint>
#include <string>

namespace velmo {

// The length of the well-formed UTF-8 sequence at `pos` of `text` (1 to 4), with its code
// point in `codePoint`; 0 where none starts there: a stray continuation byte, an overlong
// form, a surrogate, a code point past U+10FFFF, a sequence cut off by the end of the text,
// or `pos` at the end.
std::size_t DecodeUtf8(const std::string& text, std::size_t pos, uint32_t& codePoint);

// Appends one code point (up to U+10FFFF) as UTF-8.
void AppendUtf8(uint32_t codePoint, std::string& out);

}  // namespace velmo
