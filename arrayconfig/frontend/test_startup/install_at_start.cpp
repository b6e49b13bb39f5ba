// Linked into the test build of the program only: puts the test start-up in
// place before main runs, so the program's own main and set-up stay unchanged.
#include <cstdlib>

#include "actioneers/configure.h"
#include "frontend/test_startup/test_startup.h"

namespace {

const bool g_installed = (TestStartup::install(), true);

// A test that compares a Configure run with the check before its first write
// to the same run without it asks the test build for the run without it.
const bool g_withoutFirstWriteCheck =
    std::getenv("VXWZRQ_TEST_WITHOUT_FIRST_WRITE_CHECK") != nullptr &&
    (CConfigActioneer::leaveOutCheckBeforeFirstWrite(), true);

}  // namespace
