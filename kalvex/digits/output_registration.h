// Joins the digit layer to the layers below it at start-up: the RAM runs of
// the constants hand their results to the outputs here, and the memory model
// sizes the radix conversion through it.
#pragma once

// Registers the hexadecimal and decimal outputs (writing into the running
// computation's own digit files record) and the conversion's sizing.
void kxr_register_digit_output();
