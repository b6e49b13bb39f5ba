#include "kalvex/bignum/mulb_info.h"

#include <gtest/gtest.h>

#include <string>

#include "kalvex/bignum/tests/reference.h"

namespace {

// The code-path lines of the modules screen, as this (baseline) build prints them.
TEST(ModuleInfo, BasecaseKernelLines) {
    testing::internal::CaptureStdout();
    kmi_MULB_print_info();
    const std::string output = testing::internal::GetCapturedStdout();
    EXPECT_EQ(reference::without_colours(output),
              "MULB_ci:\tx64 Native\n"
              "    kmi_MULB_c32i_umul:\tDefault\n"
              "    kmi_MULB_c64i_umul:\tGCC Inline Assembly\n"
              "    kmb_MULB_c64i_sqrB:\tkmh_MULB_c64i_v0_sqrB_Default_mul64_u0\n"
              "    kmb_MULB_c64i_elmB:\tkmh_MULB_c64i_v0_elmB_Default_mul64_u0\n"
              "    kmb_MULB_c64i_mulB:\tkmh_MULB_c64i_v0_mulB_Default_mul64_u0\n"
              "    kmb_MULB_c64i_sqr:\tkmh_MULB_c64i_v0_sqrK_Default_u0\n"
              "    kmb_MULB_c64i_elm:\tkmh_MULB_c64i_v0_elmK_Default_u0\n"
              "    kmb_MULB_c64i_mul:\tkmh_MULB_c64i_v0_mulK_Default_u0\n"
              "\n");
    // Values in bright green, except the 32-bit word product in white.
    EXPECT_NE(output.find("\x1b[01;32mx64 Native"), std::string::npos);
    EXPECT_EQ(output.find("\x1b[01;32mDefault"), std::string::npos);
}

}  // namespace
