// The thunk through which the 32-bit x86 Windows program calls the port component's exports
// (see link/port_api.h). Elsewhere there is nothing to build here.
#include "link/port_api.h"

#if VELMO_PORT_X86
// int velmo_call_port_export(const void* fn, const uint32_t* args, uint32_t count)
// cdecl, as port_api.h declares it. EBP holds the stack pointer across the call; the
// arguments are copied onto a 16-byte aligned block below the saved registers, args[0]
// lowest, and the export is called. A stdcall export takes them off the stack on return and
// a cdecl one leaves them: either way the stack pointer is set back from EBP before the
// saved registers are restored. The code goes into .text, and the compiler's section is
// back after it.
__asm__(
    "\t.pushsection .text\n"
    "\t.globl velmo_call_port_export\n"
    "\t.def velmo_call_port_export; .scl 2; .type 32; .endef\n"
    "\t.p2align 4\n"
    "velmo_call_port_export:\n"
    "\t.cfi_startproc\n"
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
    "\tret\n"
    "\t.cfi_endproc\n"
    "\t.popsection\n");
#endif
