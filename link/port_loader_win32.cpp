/*
 * Binds the component on Windows. Each Load calls LoadLibraryW and, on success, wraps the module
 * in a Win32PortLibrary that passes it to FreeLibrary on destruction. A failed load gives null,
 * which PrinterPort records as a missing library.
 */
#include <windows.h>

#include "link/port_loader.h"

namespace velmo {
namespace {

class Win32PortLibrary : public PortLibrary {
 public:
  explicit Win32PortLibrary(HMODULE module) : module_(module) {}
  ~Win32PortLibrary() override { FreeLibrary(module_); }
  void* Find(const char* exportName) override {
    return reinterpret_cast<void*>(GetProcAddress(module_, exportName));
  }

 private:
  HMODULE module_;
};

class Win32PortLoader : public PortLoader {
 public:
  explicit Win32PortLoader(std::wstring name) : name_(std::move(name)) {}
  std::unique_ptr<PortLibrary> Load() override {
    // By bare file name: the process's DLL search order finds it (beside the program).
    HMODULE module = LoadLibraryW(name_.c_str());
    if (!module) return nullptr;
    return std::make_unique<Win32PortLibrary>(module);
  }

 private:
  std::wstring name_;
};

}  // namespace

std::unique_ptr<PortLoader> MakeSystemPortLoader() {
  return std::make_unique<Win32PortLoader>(L"VelmoDotPrinterUSBPort.dll");
}

std::unique_ptr<PortLoader> MakeSystemPortLoader(const std::string& libraryName) {
  // Each char becomes one wchar_t of the same value, with no multibyte decoding; an ASCII name
  // keeps its text.
  std::wstring wide(libraryName.begin(), libraryName.end());
  return std::make_unique<Win32PortLoader>(wide);
}

}  // namespace velmo
