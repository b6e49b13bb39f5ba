// Linked into the test build of the program only: puts the test start-up in
// place before main runs, so the program's own main and set-up stay unchanged.
#include "frontend/test_startup/test_startup.h"

namespace {

const bool g_installed = (TestStartup::install(), true);

}  // namespace
