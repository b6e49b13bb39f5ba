#include "kalvex/constants/computation.h"

kxr_DigitOutput kxr_Computation::digit_output = {nullptr, nullptr};

void kxr_Computation::output_hex_B(const kob_cdi_GFP& result) {
    if (digit_output.hex_B != nullptr) {
        digit_output.hex_B(*this, result);
    }
}

void kxr_Computation::output_decimal_B(const kob_cdi_GFP& result) {
    if (digit_output.decimal_B != nullptr) {
        digit_output.decimal_B(*this, result);
    }
}
