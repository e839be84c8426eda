// The thunk through which the 32-bit x86 Windows program calls the port component's exports
// (see link/port_api.h). Elsewhere there is nothing to build here.
#include "link/port_api.h"

#if VELMO_PORT_X86
// int velmo_call_port_export(const void* fn, const uint32_t* args, uint32_t count), cdecl
// as port_api.h declares it. EBP holds the stack pointer across the call; the arguments are
// copied onto a 16-byte aligned block below the saved registers, args[0] lowest, and the
// export is called. A stdcall export takes them off the stack on return and a cdecl one
// leaves them: either way the stack pointer is set back from EBP before the saved registers
// are restored. The function is naked (the compiler adds no prologue or epilogue) so that
// the compiler places it in its code section and keeps track of its sections itself: the
// assembler of Windows objects knows no section stack to switch and come back with.
extern "C" __attribute__((naked)) int __cdecl VelmoCallPortExport(const void*, const uint32_t*, uint32_t) {
  __asm__(
      "\tpushl %ebp\n"
      "\t.cfi_def_cfa_offset 8\n"
      "\t.cfi_offset %ebp, -8\n"
      "\tmovl %esp, %ebp\n"
      "\t.cfi_def_cfa_register %ebp\n"
      "\tpushl %esi\n"
      "\tpushl %edi\n"
      "\t.cfi_offset %esi, -12\n"
      "\t.cfi_offset %edi, -16\n"
      "\tmovl 8(%ebp), %eax\n"        // fn
      "\tmovl 12(%ebp), %esi\n"       // args
      "\tmovl 16(%ebp), %ecx\n"       // count
      "\tleal 0(,%ecx,4), %edx\n"
      "\tsubl %edx, %esp\n"
      "\tandl $-16, %esp\n"
      "\tmovl %esp, %edi\n"
      "\tcld\n"
      "\trep movsl\n"
      "\tcall *%eax\n"
      "\tleal -8(%ebp), %esp\n"
      "\tpopl %edi\n"
      "\tpopl %esi\n"
      "\tpopl %ebp\n"
      "\t.cfi_def_cfa %esp, 4\n"
      "\tret\n");
}
#endif
