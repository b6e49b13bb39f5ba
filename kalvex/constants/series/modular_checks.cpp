/*
 * Compares each number's stored_hash with a value hashed afresh from its words, and returns
 * silently when all agree. The three public functions differ only in how many numbers they hand to
 * one shared routine. That routine hashes first, compares on the calling thread, and on a mismatch
 * logs, prints and throws, in that order.
 */
#include "kalvex/constants/series/modular_checks.h"

#include <algorithm>
#include <initializer_list>
#include <string>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"
#include "kalvex/runtime/base/shared_parts.h"

namespace {

// Code of the exception thrown by a failed check.
constexpr std::int32_t check_failed_code = 2;

// Takes at most four operands, since the residue arrays and the labels have four entries each.
void check(kxr_EventLog* log, km_u64 a, km_u64 b, std::initializer_list<const kob_cdi_EFPh*> operands,
           km_u64 threads) {
    const kob_cdi_EFPh* const* numbers = operands.begin();
    const std::size_t count = operands.size();
    // Each residue is one serial pass over its number: with threads to
    // spare they are recomputed side by side.
    km_u64 fresh[4] = {};
    kmb_THR_share(count, static_cast<unsigned>(std::min<km_u64>(threads, count)),
                  [&](unsigned, km_u64 first, km_u64 end) {
                      // Each index writes its own slot of fresh, so the workers need no lock.
                      for (km_u64 i = first; i < end; ++i) fresh[i] = numbers[i]->hash();
                  });

    km_u64 differences[4] = {};
    bool intact = true;
    for (std::size_t i = 0; i < count; ++i) {
        // Unsigned: a carried residue below the fresh one shows as a number
        // near 2^64.
        differences[i] = numbers[i]->stored_hash - fresh[i];
        // The loop goes on after a mismatch so that the report covers every operand. A stored 5
        // against a fresh 7 gives 2^64 - 2 = 18446744073709551614.
        intact = intact && differences[i] == 0;
    }
    if (intact) return;

    if (log != nullptr) log->log_hash_failure(a, b);
    std::string message = "Modular Redundancy Check Failed:";
    message += "\na = " + kmb_STR_commas_u64(a);
    message += "\nb = " + kmb_STR_commas_u64(b);
    static const char* const labels[4] = {"\nhashA = ", "\nhashB = ", "\nhashC = ", "\nhashD = "};
    // Labels follow the operand order of the call; a 0 marks a number that agreed, so the non-zero
    // lines tell which ones differ.
    for (std::size_t i = 0; i < count; ++i) message += labels[i] + std::to_string(differences[i]);
    message += "\n";

    kmb_CON_red(true);
    kmb_CON_print("\n");
    kmb_CON_print(message.c_str());
    kmb_CON_white();
    // The exception carries the printed text, so a handler has the report without the console.
    throw kx_BSRModularCheckFailed(check_failed_code, nullptr, message);
}

}  // namespace

void kx_BSR_check2(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   km_u64 threads) {
    check(log, a, b, {&X, &Y}, threads);
}

void kx_BSR_check3(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z, km_u64 threads) {
    check(log, a, b, {&X, &Y, &Z}, threads);
}

void kx_BSR_check4(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z, const kob_cdi_EFPh& W, km_u64 threads) {
    check(log, a, b, {&X, &Y, &Z, &W}, threads);
}
