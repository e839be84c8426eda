// Either calling convention on 32-bit x86: the program calls the port component's exports
// through its own transaction code (link/port.cpp), against a stub component built with
// stdcall exports and one built with cdecl exports. This file is built without frame
// pointers, so the callers below address their locals off the stack pointer: a call that
// left the stack pointer off would show as a moved stack pointer or a changed local, or
// would not come back at all.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "link/port.h"
#include "link/port_api.h"
#include "sim/sim_testing.h"
#include "tests/link/convention_stub.h"

using namespace velmo;
namespace stub = velmo::convention_stub;

// Calls `fn` with `count` 4-byte arguments, args[0] first, and returns how many bytes of
// them the callee took off the stack (a stdcall export its arguments' size, a cdecl one 0).
extern "C" int BytesTakenByCallee(const void* fn, const uint32_t* args, uint32_t count)
    __asm__("velmo_test_bytes_taken_by_callee");
__asm__(
    "\t.text\n"
    "\t.globl velmo_test_bytes_taken_by_callee\n"
    "\t.p2align 4\n"
    "velmo_test_bytes_taken_by_callee:\n"
    "\tpushl %ebp\n"
    "\tmovl %esp, %ebp\n"
    "\tpushl %esi\n"
    "\tpushl %edi\n"
    "\tpushl %ebx\n"
    "\tmovl 8(%ebp), %eax\n"
    "\tmovl 12(%ebp), %esi\n"
    "\tmovl 16(%ebp), %ecx\n"
    "\tleal 0(,%ecx,4), %edx\n"
    "\tsubl %edx, %esp\n"
    "\tandl $-16, %esp\n"
    "\tmovl %esp, %edi\n"
    "\tcld\n"
    "\trep movsl\n"
    "\tmovl %esp, %ebx\n"
    "\tcall *%eax\n"
    "\tmovl %esp, %eax\n"
    "\tsubl %ebx, %eax\n"
    "\tleal -12(%ebp), %esp\n"
    "\tpopl %ebx\n"
    "\tpopl %edi\n"
    "\tpopl %esi\n"
    "\tpopl %ebp\n"
    "\tret\n");

// The stack pointer where it is read; at the head of a loop the compiler has no pending
// stack adjustment, so it is the same on every round.
#define VELMO_READ_ESP(into) __asm__ volatile("movl %%esp, %0" : "=r"(into))

namespace {

std::wstring ExeFolder() {
  wchar_t path[MAX_PATH];
  const DWORD n = ::GetModuleFileNameW(nullptr, path, MAX_PATH);
  std::wstring folder(path, n);
  return folder.substr(0, folder.find_last_of(L'\\'));
}

uint32_t Arg(const void* pointer) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(pointer)); }

// How many bytes a component's UsbPrinterGetCmd takes off the stack: 20 for stdcall, 0 for
// cdecl. Tells which kind a component really is.
int GetCmdBytesTaken(HMODULE lib) {
  const void* get = reinterpret_cast<const void*>(::GetProcAddress(lib, kUsbPrinterGetCmd));
  const void* open = reinterpret_cast<const void*>(::GetProcAddress(lib, kOpenUSBPort));
  if (!get || !open) return -1;
  BytesTakenByCallee(open, nullptr, 0);
  const unsigned char query[3] = {0x17, 0x00, 0x04};
  unsigned char reply[64] = {};
  unsigned int length = 0;
  const uint32_t args[] = {Arg(query), 3, Arg(reply), sizeof reply, Arg(&length)};
  return BytesTakenByCallee(get, args, 5);
}

struct StubCase {
  const char* name;
  const char* file;
  int getCmdBytesTaken;
};

const StubCase kStubs[] = {
    {"stdcall", "velmo_convention_stub_stdcall.dll", 20},
    {"cdecl", "velmo_convention_stub_cdecl.dll", 0},
};

// Rounds of each transaction, each with its own bytes and lengths.
constexpr int kRounds = 500;

// Makes `rounds` transactions of each kind through `port` and checks after each one that
// this frame's stack pointer and locals are as they were, that the record holds what the stub
// answered and that the stub saw what was sent. Returns the first fault, or "".
__attribute__((noinline)) std::string CallEveryExportManyTimes(PrinterPort& port, const stub::Seen& seen,
                                                               int rounds) {
  volatile uint32_t locals[8];
  for (int i = 0; i < 8; ++i) locals[i] = 0x9E3779B9u * static_cast<uint32_t>(i + 1);
  uintptr_t spAtStart = 0;
  VELMO_READ_ESP(spAtStart);
  const auto intact = [&]() -> bool {
    for (int i = 0; i < 8; ++i) {
      if (locals[i] != 0x9E3779B9u * static_cast<uint32_t>(i + 1)) return false;
    }
    return true;
  };
  for (int round = 0; round < rounds; ++round) {
    uintptr_t sp = 0;
    VELMO_READ_ESP(sp);
    if (sp != spAtStart) {
      return "round " + std::to_string(round) + ": the stack pointer moved by " +
             std::to_string(static_cast<long>(spAtStart - sp)) + " bytes";
    }
    if (!intact()) return "round " + std::to_string(round) + ": a local of the caller changed";
    const std::string at = "round " + std::to_string(round) + ": ";

    const Transaction probe = port.Probe();
    if (!probe.openResult || *probe.openResult != stub::kOpenResult) return at + "OpenUSBPort's result was not passed on";

    QueryCommand query{{0x17, static_cast<uint8_t>(round), static_cast<uint8_t>(round >> 8)},
                       static_cast<uint32_t>(4 + round % 200)};
    const Transaction get = port.Query(query);
    if (!get.Ran() || get.reply.reportedLength != query.capacity + 0x17u || get.reply.bytes.size() != query.capacity ||
        get.reply.bytes[0] != 0x17 || get.reply.bytes[1] != query.bytes[1] || get.reply.bytes[2] != query.bytes[2] ||
        get.reply.bytes.back() != 1) {
      return at + "UsbPrinterGetCmd's reply or length did not arrive";
    }

    std::vector<uint8_t> block(1 + round % 320);
    for (std::size_t i = 0; i < block.size(); ++i) block[i] = static_cast<uint8_t>(round * 7 + i);
    const Transaction set = port.Control(block.data(), static_cast<uint32_t>(block.size()));
    if (!set.Ran() || seen.setLength != static_cast<int>(block.size()) ||
        seen.setSum != stub::Sum(block.data(), static_cast<int>(block.size()))) {
      return at + "UsbPrinterSetCmd did not get the block";
    }

    const ControlCommand command{0x18, 0x02, static_cast<uint8_t>(round), 0, 0, 0, 0, 0};
    std::vector<uint8_t> values(4 * (1 + round % 90), static_cast<uint8_t>(round));
    const Transaction write = port.Write(command, values.data(), static_cast<uint32_t>(values.size()));
    if (!write.Ran() || seen.setSum != stub::Sum(command.data(), 8) ||
        seen.writeLength != static_cast<int>(values.size()) ||
        seen.writeSum != stub::Sum(values.data(), static_cast<int>(values.size()))) {
      return at + "UsbPrinterSetCmd and PrinterWriteUsb did not get the write";
    }
  }
  uintptr_t spAtEnd = 0;
  VELMO_READ_ESP(spAtEnd);
  if (spAtEnd != spAtStart) return "after the rounds: the stack pointer moved";
  if (!intact()) return "after the rounds: a local of the caller changed";
  return "";
}

// A caller whose stack was left wrong usually cannot even return: it then ends the test
// with a message instead of waiting on a debugger.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS*) {
  std::fputs("the test crashed: an export call left the caller's stack wrong\n", stderr);
  std::fflush(stderr);
  ::ExitProcess(3);
}

// Calls the four exports of `lib` `rounds` times through the program's call functions
// (link/port_api.h), from a frame with no frame pointer and nothing to unwind, so that nothing
// but the stack pointer locates its locals. Checks the stack pointer and the locals after
// every call, and the answers. Returns the first fault, or null.
__attribute__((noinline)) const char* CallExportsDirectly(HMODULE lib, int rounds) {
  void* const open = reinterpret_cast<void*>(::GetProcAddress(lib, kOpenUSBPort));
  void* const get = reinterpret_cast<void*>(::GetProcAddress(lib, kUsbPrinterGetCmd));
  void* const set = reinterpret_cast<void*>(::GetProcAddress(lib, kUsbPrinterSetCmd));
  void* const write = reinterpret_cast<void*>(::GetProcAddress(lib, kPrinterWriteUsb));
  if (!open || !get || !set || !write) return "an export is missing";
  volatile uint32_t locals[8];
  for (int i = 0; i < 8; ++i) locals[i] = 0x7F4A7C15u * static_cast<uint32_t>(i + 1);
  unsigned char reply[64];
  unsigned char block[16];
  uintptr_t spAtStart = 0;
  VELMO_READ_ESP(spAtStart);
  for (int round = 0; round < rounds; ++round) {
    uintptr_t sp = 0;
    VELMO_READ_ESP(sp);
    if (sp != spAtStart) return "the stack pointer moved";
    for (int i = 0; i < 8; ++i) {
      if (locals[i] != 0x7F4A7C15u * static_cast<uint32_t>(i + 1)) return "a local of the caller changed";
    }
    if (CallOpenUSBPort(open) != stub::kOpenResult) return "OpenUSBPort's result did not arrive";
    const unsigned char query[3] = {0x17, static_cast<unsigned char>(round), 0x04};
    unsigned int length = 0;
    if (CallUsbPrinterGetCmd(get, query, 3, reply, sizeof reply, &length) != 1 || length != sizeof reply + 0x17 ||
        reply[1] != query[1]) {
      return "UsbPrinterGetCmd's arguments or reply did not arrive";
    }
    for (int i = 0; i < 16; ++i) block[i] = static_cast<unsigned char>(round + i);
    if (CallUsbPrinterSetCmd(set, block, 8) != 1 || CallPrinterWriteUsb(write, block, 16) != 1) {
      return "UsbPrinterSetCmd or PrinterWriteUsb refused its arguments";
    }
  }
  uintptr_t spAtEnd = 0;
  VELMO_READ_ESP(spAtEnd);
  if (spAtEnd != spAtStart) return "the stack pointer moved";
  for (int i = 0; i < 8; ++i) {
    if (locals[i] != 0x7F4A7C15u * static_cast<uint32_t>(i + 1)) return "a local of the caller changed";
  }
  return nullptr;
}

}  // namespace

TEST(CallConvention, EveryExportLeavesTheCallersStackAsItWasWhicheverConvention) {
  ::SetUnhandledExceptionFilter(ReportCrash);
  for (const StubCase& c : kStubs) {
    SCOPED_TRACE(c.name);
    // Held loaded by the test, so that what the stub saw outlives each transaction's unload.
    HMODULE held = ::LoadLibraryA(c.file);
    ASSERT_NE(held, nullptr) << c.file << " is missing";
    ASSERT_EQ(GetCmdBytesTaken(held), c.getCmdBytesTaken) << c.file << " is not built with the convention it stands for";
    using SeenFn = const void*(__cdecl*)();
    auto seenFn = reinterpret_cast<SeenFn>(reinterpret_cast<void*>(::GetProcAddress(held, "ConventionStubSeen")));
    ASSERT_NE(seenFn, nullptr);
    const stub::Seen& seen = *static_cast<const stub::Seen*>(seenFn());
    const stub::Seen before = seen;

    auto loader = MakeSystemPortLoader(c.file);
    PrinterPort port(*loader);
    EXPECT_EQ(CallEveryExportManyTimes(port, seen, kRounds), "");
    const char* const direct = CallExportsDirectly(held, kRounds);
    EXPECT_EQ(direct, nullptr) << direct;

    EXPECT_EQ(seen.badArguments - before.badArguments, 0);
    EXPECT_EQ(seen.opens - before.opens, 5 * kRounds);
    EXPECT_EQ(seen.gets - before.gets, 2 * kRounds);
    EXPECT_EQ(seen.sets - before.sets, 3 * kRounds);
    EXPECT_EQ(seen.writes - before.writes, 2 * kRounds);
    ::FreeLibrary(held);
  }
}

// The simulated printer is built in both conventions for the x86 runs (bin/ and bin/cdecl/,
// under the same file name); each must really be the kind it stands for.
TEST(CallConvention, TheSimulatorIsBuiltInEitherConvention) {
  const struct {
    const wchar_t* path;
    int getCmdBytesTaken;
  } builds[] = {{L"\\VelmoDotPrinterUSBPort.dll", 20}, {L"\\cdecl\\VelmoDotPrinterUSBPort.dll", 0}};
  for (const auto& build : builds) {
    SCOPED_TRACE(std::string(build.path, build.path + wcslen(build.path)));
    sim::SimFixture printer;
    HMODULE lib = ::LoadLibraryW((ExeFolder() + build.path).c_str());
    ASSERT_NE(lib, nullptr);
    EXPECT_EQ(GetCmdBytesTaken(lib), build.getCmdBytesTaken);
    ::FreeLibrary(lib);
  }
}
