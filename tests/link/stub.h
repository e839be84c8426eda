#pragma once
// Test-side handle on the scripted stub component (stub_port.cpp).

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "link/port.h"
#include "sim/exchange_log.h"
#include "tests/support/exchanges.h"
#include "tests/support/recording_sink.h"

class Stub {
 public:
  explicit Stub(const char* path = STUB_PORT_PATH) : handle_(dlopen(path, RTLD_NOW)) {
    EXPECT_NE(handle_, nullptr) << dlerror();
    Call<void (*)()>("StubReset")();
  }
  ~Stub() { dlclose(handle_); }
  // Back to a ready port with no script and an empty log.
  void Reset() { Call<void (*)()>("StubReset")(); }
  void Open(int value) { Call<void (*)(int)>("StubSetOpen")(value); }
  void Reply(const std::vector<uint8_t>& bytes) {
    Call<void (*)(const unsigned char*, int)>("StubSetReply")(bytes.data(), static_cast<int>(bytes.size()));
  }
  // A reply for one query (its 3 bytes); several are answered in order, the last repeats.
  void ReplyTo(const std::vector<uint8_t>& command, const std::vector<uint8_t>& bytes) {
    Call<void (*)(const unsigned char*, const unsigned char*, int)>("StubQueueReply")(
        command.data(), bytes.data(), static_cast<int>(bytes.size()));
  }
  // The result of the next OpenUSBPort call not yet scripted; later calls get Open()'s.
  void QueueOpen(int value) { Call<void (*)(int)>("StubQueueOpen")(value); }
  void ReportLength(uint32_t length) { Call<void (*)(uint32_t)>("StubSetReportedLength")(length); }
  // The export calls so far, for the comparisons of tests/support/exchanges.h.
  std::vector<velmo::sim::LogEntry> Exchanges() { return velmo::sim::ParseLog(Lines()); }
  // The stub's log as it stands, in the simulator's format.
  std::string Lines() { return Call<const char* (*)()>("StubLog")(); }

 private:
  template <typename F>
  F Call(const char* name) {
    return reinterpret_cast<F>(dlsym(handle_, name));
  }
  void* handle_;
};
