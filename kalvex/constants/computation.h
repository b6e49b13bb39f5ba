// One running computation, as far as the runs of the constants use it: the
// size, the threads, the working heap every buffer comes from, the
// multiplication tables every product is handed, the event log, the stopwatch
// and the status line, and the constant's parameter and names.
//
// The settings record and the compute driver above this layer fill it and own
// its resources; the run operations only read it, allocate from its heap and
// hand their binary result to the digit output.
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/bignum/big_float.h"
#include "kalvex/bignum/mul_interface.h"
#include "kalvex/bignum/words.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/stopwatch.h"

struct kmb_Heap;
class kmb_StatusLine;

class kxr_Computation;

// The digit output of a result lives in the digit layer above this one, which
// registers it here at start-up: hex writes the hexadecimal digits when asked
// for, decimal converts and writes the decimal digits (running the stopwatch
// again for the conversion alone). Unregistered, a result is computed and not
// written.
struct kxr_DigitOutput {
    void (*hex_B)(kxr_Computation& computation, const kob_cdi_GFP& result);
    void (*decimal_B)(kxr_Computation& computation, const kob_cdi_GFP& result);
};

class kxr_Computation {
public:
    // The two calls every RAM run makes with its result, hexadecimal first.
    void output_hex_B(const kob_cdi_GFP& result);
    void output_decimal_B(const kob_cdi_GFP& result);

    km_u64 p = 0;        // precision in 64-bit words
    km_u64 dec = 0;      // decimal digits asked for
    km_u64 hex = 0;      // hexadecimal digits asked for; 0 when none
    std::int32_t mode = 0;  // 0 RAM only, greater than 0 swap
    km_u64 param = 0;    // n of Sqrt(n) and ArcCoth(n); Pi's reduced-memory flag
    km_u64 threads = 1;

    // Copied from the constant's name operations when the computation starts.
    std::string name_short;
    std::string name;
    std::string algorithm_short;
    std::string algorithm_name;

    kmb_Heap* heap = nullptr;  // the working heap
    km_u64 memory_bytes = 0;   // its size
    const km_MULv3::TwiddleTables* tables = nullptr;
    kmb_StatusLine* status = nullptr;  // null: no progress line
    kmb_Stopwatch stopwatch;
    kxr_EventLog event_log;

    // Registered by the digit layer; shared by every computation.
    static kxr_DigitOutput digit_output;
};
