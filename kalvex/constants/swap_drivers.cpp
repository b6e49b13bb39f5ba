// Swap-mode runs (slot 12). The swap-number layer and the checkpoints they
// stand on are not part of this build yet: every constant stops plainly
// instead of pretending to compute.
#include "kalvex/constants/constant.h"
#include "kalvex/runtime/base/exceptions.h"

namespace {

[[noreturn]] void swap_mode_unavailable() {
    kmb_ERR_fatal("Swap mode is not available in this build yet.");
}

}  // namespace

void kxr_Constant_Sqrt::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_GoldenRatio::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_E::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_Pi::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_ArcCoth::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_Log::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_Zeta3::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_Lemniscate::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_Catalan::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}

void kxr_Constant_BrentMcMillan::run_S(std::int32_t, kxr_Computation&) {
    swap_mode_unavailable();
}
