#pragma once
// The tool's texts are UTF-16 (as the printer readers give them) and leave it as UTF-8:
// in its files and on a redirected output.

#include <string>

namespace velmo::config {

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string ToUtf8(const std::u16string& text);
// UTF-8 to UTF-16 (printerdata/utf8.h reads it); a byte that is not part of well-formed
// UTF-8 becomes U+FFFD.
std::u16string FromUtf8(const std::string& text);

// Text taken from a file or from the printer, as the tool shows it: every control character
// (C0, DEL, C1) written as \xXX (the escape character as \x1b), the line and paragraph
// separators and the bidirectional controls as \uXXXX, so that a file or a printer cannot
// move the cursor, clear the console or reorder what is shown around it. The JSON outputs
// keep such characters as JSON escapes instead. The same of a UTF-8 text.
std::u16string ShownText(const std::u16string& text);
std::u16string ShownText(const std::string& utf8);

// Any output of the tool as a console gets it: the control characters (C0 but CR and LF,
// DEL, C1) written as \xXX, as ShownText writes them. The tool's own texts hold none but
// their line ends; a text of the printer's or of a file is ShownText already where it is
// put into a message, and this keeps whatever was missed from driving a terminal.
std::u16string TerminalText(const std::u16string& text);

// A file with a UTF-16 byte-order mark (Notepad's "Unicode", either byte order), as UTF-8;
// false for any other file.
bool Utf16FileAsUtf8(const std::string& bytes, std::string& utf8);
// The bytes are not UTF-8 but read as GBK (the ANSI code page of a Chinese system): every
// byte ASCII or a GBK pair.
bool LooksLikeGbk(const std::string& bytes);

}  // namespace velmo::config
