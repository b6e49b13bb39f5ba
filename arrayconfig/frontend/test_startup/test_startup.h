// The test build's start-up: the program's own set-up, then the operations the
// program registers but never enables, so that tests reach them by name,
// in-process or through the test build of the program. The shipped program never
// links this.
#ifndef ARRAYCONFIG_FRONTEND_TEST_STARTUP_H
#define ARRAYCONFIG_FRONTEND_TEST_STARTUP_H

#include <vector>

#include "script/operation_setup.h"

namespace TestStartup {

using EnabledPair = StartUpList::EnabledPair;

// Every (device class, operation) pair the test build enables beyond the
// program's lists, in run order within a class.
const std::vector<EnabledPair>& testOnlyPairs();

// Makes every later set-up of the process add the test-only pairs.
void install();

// install(), then the program's capture set-up: what an in-process test calls
// instead of ConfigCapture::setupOperations().
void setupOperations();

}  // namespace TestStartup

#endif
