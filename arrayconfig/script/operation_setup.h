// The program's start-up lists: the (device class, operation) pairs that
// ConfigCapture::setupOperations and ConfigCapture::setupDiscoveryOperations
// enable, in run order within a class, and the hook through which a test
// build adds its own operations after them.
#pragma once

#include <span>

namespace StartUpList {

struct EnabledPair {
    const char* deviceType;
    const char* operationName;
};
// The pairs each set-up enables, in run order within a class. The set-ups
// enable from these, so a check that reads them reads what runs.
std::span<const EnabledPair> fullListPairs();
std::span<const EnabledPair> discoveryListPairs();

// A test build adds its own operations once the program's list is enabled
// (fullList: after the capture list, else after the first discovery's); the
// shipped program installs nothing here.
using ExtraSetup = void (*)(bool fullList);
void setExtraSetup(ExtraSetup extra);

}  // namespace StartUpList
