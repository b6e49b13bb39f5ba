#pragma once

// The "HNT Code Path:" and "HNT Macros:" lines of the modules screen with this
// build's labels, then an empty line.
void km_HNT_print_info();
