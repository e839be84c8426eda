#pragma once
// The platform edge that binds the USB port component: load it by its bare file name,
// look up an export, unload. LoadLibraryW/GetProcAddress/FreeLibrary on Windows,
// dlopen/dlsym/dlclose natively.

#include <memory>
#include <string>

namespace velmo {

// One loaded copy of the component; unloading happens in the destructor.
class PortLibrary {
 public:
  virtual ~PortLibrary() = default;
  // The export's address, or null when the library lacks it.
  virtual void* Find(const char* exportName) = 0;
};

class PortLoader {
 public:
  virtual ~PortLoader() = default;
  // Null when the library cannot be loaded.
  virtual std::unique_ptr<PortLibrary> Load() = 0;
};

// The component's file name on Windows, loaded by bare name.
inline constexpr char16_t kPortComponentName[] = u"VelmoDotPrinterUSBPort.dll";

// The component's file name: "VelmoDotPrinterUSBPort.dll" on Windows. Natively the
// name (or a path) of a shared library with the same four exports.
std::unique_ptr<PortLoader> MakeSystemPortLoader();
std::unique_ptr<PortLoader> MakeSystemPortLoader(const std::string& libraryName);

}  // namespace velmo
