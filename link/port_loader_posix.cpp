/*
 * Binds the component on POSIX systems through dlopen. Each Load opens a new handle, which its
 * PosixPortLibrary closes on destruction. RTLD_NOW resolves every symbol at load time, so an
 * unresolved one makes Load return null instead of failing at a later call. RTLD_LOCAL keeps the
 * component's symbols out of later symbol resolution for other libraries.
 */
#include <dlfcn.h>

#include "link/port_loader.h"

namespace velmo {
namespace {

class PosixPortLibrary : public PortLibrary {
 public:
  explicit PosixPortLibrary(void* handle) : handle_(handle) {}
  ~PosixPortLibrary() override { dlclose(handle_); }
  void* Find(const char* exportName) override { return dlsym(handle_, exportName); }

 private:
  void* handle_;
};

class PosixPortLoader : public PortLoader {
 public:
  explicit PosixPortLoader(std::string name) : name_(std::move(name)) {}
  std::unique_ptr<PortLibrary> Load() override {
    void* handle = dlopen(name_.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return std::make_unique<PosixPortLibrary>(handle);
  }

 private:
  std::string name_;
};

}  // namespace

std::unique_ptr<PortLoader> MakeSystemPortLoader() {
  return std::make_unique<PosixPortLoader>("libVelmoDotPrinterUSBPort.so");
}

std::unique_ptr<PortLoader> MakeSystemPortLoader(const std::string& libraryName) {
  return std::make_unique<PosixPortLoader>(libraryName);
}

}  // namespace velmo
