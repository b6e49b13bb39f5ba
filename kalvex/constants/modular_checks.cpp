/*
 * Guards a summation's numbers by comparing the residue each one carries with a freshly computed
 * one. The entry points for two, three and four numbers hand their operands to one shared routine,
 * which returns silently when all agree and otherwise logs, prints and throws.
 */
#include "kalvex/constants/modular_checks.h"

#include <initializer_list>
#include <string>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/event_log.h"
#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

// Code of the exception thrown by a failed check.
constexpr std::int32_t check_failed_code = 2;

// a and b take no part in the test; they only identify the failure in the report. The arrays hold
// four entries, so a longer operand list would overrun them.
void check(kxr_EventLog* log, km_u64 a, km_u64 b, std::initializer_list<const kob_cdi_EFPh*> operands) {
    km_u64 differences[4] = {};
    bool intact = true;
    std::size_t count = 0;
    for (const kob_cdi_EFPh* x : operands) {
        // Unsigned: a carried residue below the fresh one shows as a number
        // near 2^64.
        differences[count] = x->stored_hash - x->hash();
        // No early exit, so the report covers every operand, with 0 for those that match. Stored 3
        // against fresh 5 gives 18446744073709551614.
        intact = intact && differences[count] == 0;
        ++count;
    }
    if (intact) return;

    // The log is optional; a null one skips just this entry.
    if (log != nullptr) log->log_hash_failure(a, b);
    std::string message = "Modular Redundancy Check Failed:";
    message += "\na = " + kmb_STR_commas_u64(a);
    message += "\nb = " + kmb_STR_commas_u64(b);
    static const char* const labels[4] = {"\nhashA = ", "\nhashB = ", "\nhashC = ", "\nhashD = "};
    for (std::size_t i = 0; i < count; ++i) message += labels[i] + std::to_string(differences[i]);
    message += "\n";

    kmb_CON_red(true);
    kmb_CON_print("\n");
    kmb_CON_print(message.c_str());
    kmb_CON_white();
    throw kx_BSRModularCheckFailed(check_failed_code, nullptr, message);
}

}  // namespace

// Argument order fixes the labels: X is reported as hashA, Y as hashB.
void kx_BSR_check2(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y) {
    check(log, a, b, {&X, &Y});
}

void kx_BSR_check3(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z) {
    check(log, a, b, {&X, &Y, &Z});
}

void kx_BSR_check4(kxr_EventLog* log, km_u64 a, km_u64 b, const kob_cdi_EFPh& X, const kob_cdi_EFPh& Y,
                   const kob_cdi_EFPh& Z, const kob_cdi_EFPh& W) {
    check(log, a, b, {&X, &Y, &Z, &W});
}
