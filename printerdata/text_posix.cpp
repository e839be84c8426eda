#include <errno.h>
#include <iconv.h>

#include <cstring>
#include <vector>

#include "printerdata/text.h"

namespace velmo {

namespace {

std::string& CodePage() {
  static std::string name = "GBK";
  return name;
}

// One converter for the code page in use: opening one costs far more than a short text's
// conversion, and a page build converts a text per transaction.
class Converter {
 public:
  ~Converter() { Close(); }
  iconv_t Get() {
    if (cd_ == Invalid() || name_ != CodePage()) {
      Close();
      name_ = CodePage();
      cd_ = iconv_open("UTF-16LE", name_.c_str());
    }
    if (cd_ != Invalid()) iconv(cd_, nullptr, nullptr, nullptr, nullptr);  // back to the initial state
    return cd_;
  }

 private:
  static iconv_t Invalid() { return reinterpret_cast<iconv_t>(-1); }
  void Close() {
    if (cd_ != Invalid()) iconv_close(cd_);
    cd_ = Invalid();
  }
  iconv_t cd_ = Invalid();
  std::string name_;
};

}  // namespace

void SetNativeCodePage(const std::string& name) { CodePage() = name; }
const std::string& NativeCodePage() { return CodePage(); }

bool AnsiToUtf16(const char* text, std::u16string& out) {
  static Converter converter;
  iconv_t cd = converter.Get();
  if (cd == reinterpret_cast<iconv_t>(-1)) return false;
  std::size_t inLeft = std::strlen(text);
  std::vector<char> buffer(inLeft * 4 + 4);
  char* in = const_cast<char*>(text);
  char* outPtr = buffer.data();
  std::size_t outLeft = buffer.size();
  if (iconv(cd, &in, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) return false;
  const std::size_t bytes = buffer.size() - outLeft;
  out.resize(bytes / 2);
  for (std::size_t i = 0; i < out.size(); ++i) {
    out[i] = static_cast<char16_t>(static_cast<uint8_t>(buffer[2 * i]) |
                                   (static_cast<uint8_t>(buffer[2 * i + 1]) << 8));
  }
  return true;
}

}  // namespace velmo
