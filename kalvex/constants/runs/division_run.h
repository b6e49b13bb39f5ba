// A whole Newton division a / b at p words in a running computation: its
// console text, event-log line and status labels, with the product memory and
// the scratch taken from the computation's working heap and freed again.
// A failed iteration is the fatal stop "Computation Failed".
#pragma once

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/words.h"

class kmb_StatusLine;
class kxr_Computation;

// q receives a new buffer of p + 3 words from the working heap, which then
// belongs to the caller. Returns q.
kob_cdi_GFP& kxm_division_run(kob_cdi_GFP& q, kxr_Computation& computation, const kob_cdi_GFP& a,
                              const kob_cdi_GFP& b, km_pL p, kmb_StatusLine* status);
// The same into a number whose buffer (of at least p + 3 words) the caller
// has allocated.
void kxm_division_run_timed(kxr_Computation& computation, kob_cdi_GFP& q, const kob_cdi_GFP& a,
                            const kob_cdi_GFP& b, km_pL p, kmb_StatusLine* status);
