#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <vector>

#include "printerdata/text.h"

namespace velmo {

static std::string& CodePage() {
  static std::string name = "GBK";
  return name;
}

void SetNativeCodePage(const std::string& name) { CodePage() = name; }
const std::string& NativeCodePage() { return CodePage(); }

bool AnsiToUtf16(const char* text, std::u16string& out) {
  iconv_t cd = iconv_open("UTF-16LE", CodePage().c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::size_t inLeft = std::strlen(text);
  std::vector<char> buffer(inLeft * 4 + 4);
  char* in = const_cast<char*>(text);
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  const std::size_t rc = iconv(cd, &in, &inLeft, &outPtr, &outLeft);
  iconv_close(cd);
  if (rc == static_cast<std::size_t>(-1)) return false;
  const std::size_t bytes = buffer.size() - outLeft;
  out.resize(bytes / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(buffer[2 * i]) |
                                   (static_cast<uint8_t>(buffer[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace velmo
