// A 32-bit port component of ours (the simulated printer, the recorder) gives back, at every
// unload, the thread-local slots of the process that its statically linked runtime took
// while it was loaded. Linked into each such DLL as an object of its own.
//
// The C++ runtime of the 32-bit build registers the DLL's unwind tables when it loads, and
// its thread library takes a slot of the process (TlsAlloc) for that the first time and
// never frees it. The host loads the component for every transaction: after about a
// thousand of them the process has no slot left and the runtime aborts it. So every
// TlsAlloc made from inside this DLL goes through its own import entry, which is pointed,
// before the runtime starts (a TLS callback runs before the DLL's entry point), at a
// function that notes the slot; the slots noted are freed when the DLL is unloaded. The
// runtime's code is gone with the DLL, so nothing uses them afterwards.
#include <windows.h>

namespace {

using TlsAllocFn = DWORD(WINAPI*)(void);

TlsAllocFn g_systemTlsAlloc = nullptr;
DWORD g_slots[64];
unsigned g_slotCount = 0;

DWORD WINAPI NotedTlsAlloc() {
  const DWORD slot = g_systemTlsAlloc();
  if (slot != TLS_OUT_OF_INDEXES && g_slotCount < sizeof g_slots / sizeof g_slots[0]) g_slots[g_slotCount++] = slot;
  return slot;
}

}  // namespace

extern "C" {

// This DLL's import entry of TlsAlloc, by its linker name.
extern TlsAllocFn velmo_dll_tls_alloc_import __asm__("__imp__TlsAlloc@0");

void NTAPI VelmoDllTlsSlots(PVOID, DWORD reason, PVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) {
    DWORD protection = 0;
    if (!VirtualProtect(&velmo_dll_tls_alloc_import, sizeof(TlsAllocFn), PAGE_READWRITE, &protection)) return;
    g_systemTlsAlloc = velmo_dll_tls_alloc_import;
    velmo_dll_tls_alloc_import = &NotedTlsAlloc;
    VirtualProtect(&velmo_dll_tls_alloc_import, sizeof(TlsAllocFn), protection, &protection);
  } else if (reason == DLL_PROCESS_DETACH && reserved == nullptr) {
    // An unload by FreeLibrary (at the end of the process nothing needs to be given back).
    for (unsigned i = 0; i < g_slotCount; ++i) TlsFree(g_slots[i]);
    g_slotCount = 0;
  }
}

// Before the runtime's own callbacks (.CRT$XLC and later) and before the entry point.
__attribute__((section(".CRT$XLB"), used)) PIMAGE_TLS_CALLBACK velmo_dll_tls_slots = VelmoDllTlsSlots;

}  // extern "C"
