// The digit-conversion code-path lines of the modules screen: the kernels
// between digit texts and words ("CVN_u64_forward") and from the words of a
// big number to digits ("CVN_cdi_reverse"), with this build's labels. The
// SSE3 build converts with two-wide and plain kernels; every later build has
// the four-lane SSE4.1 kernels.
#pragma once

void kmh_CVN_print_forward();
void kmh_CVN_print_reverse();
