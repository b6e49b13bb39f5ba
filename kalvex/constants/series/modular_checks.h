// Modular redundancy checks of series merges. Every exact number of a merge
// carries the residue modulo 2^61 - 1 that it should have, computed from the
// residues of its parts; these checks recompute the residue from the words.
// A mismatch means a product or sum wrote wrong words (a hardware error or a
// defect): the check logs it, prints it in red and throws
// kx_BSRModularCheckFailed (code 2, the report as its text).
#pragma once

#include "kalvex/bignum/series_numbers.h"
#include "kalvex/runtime/base/exceptions.h"

class kxr_EventLog;

// A failed modular check of a series merge; swap-mode stages catch it and
// redo the block.
class kx_BSRModularCheckFailed : public km_exception {
public:
    using km_exception::km_exception;
};

// a and b are the first and last term index of the merged range; log may be
// null. They return normally when every carried residue is intact. With two
// threads or more the numbers' residues are recomputed side by side.
void kx_BSR_check2(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   km_u64 threads = 1);
void kx_BSR_check3(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z, km_u64 threads = 1);
void kx_BSR_check4(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z, const kob_cdi_EFPh& W, km_u64 threads = 1);
