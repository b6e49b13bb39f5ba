#pragma once

// The code-path lines of the basecase and Karatsuba kernels for the modules
// screen; the widening 64-bit multiply line names this build's instructions.
void kmi_MULB_print_info();
