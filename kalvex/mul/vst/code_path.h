#pragma once

// The "VST: " line of the modules screen with this build's kernel label, then
// an empty line.
void km_VST_print_info();
