#pragma once
// Test-side handle on the scripted stub component (stub_port.cpp).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/port.h"

class RecordingSink : public velmo::MessageSink {
 public:
  void ShowMessage(const std::u16string& text) override { messages.push_back(text); }
  std::vector<std::u16string> messages;
};

class Stub {
 public:
  explicit Stub(const char* path = STUB_PORT_PATH) : handle_(dlopen(path, RTLD_NOW)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
    Call<void (*)()>("StubReset")();
  }
  ~Stub() { dlclose(handle_); }
  void Open(int value) { Call<void (*)(int)>("StubSetOpen")(value); }
  void Reply(const std::vector<uint8_t>& bytes) {
    Call<void (*)(const unsigned char*, int)>("StubSetReply")(bytes.data(), static_cast<int>(bytes.size()));
  }
  void ReportLength(uint32_t length) { Call<void (*)(uint32_t)>("StubSetReportedLength")(length); }
  std::string Log() { return Call<const char* (*)()>("StubLog")(); }

 private:
  template <typename F>
  F Call(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_;
};
