// Small readings of devices and values that steps of every run share: kept
// below the runs' own headers, so that a rule or a check of one run reaches
// them without including another run.
#pragma once

#include <string>

#include "actioneers/actioneer.h"

// How many of the device's children are logical drives.
int countLogicalDrives(const ActioneerDevice& device);
// A strip size given in blocks as its kilobytes; empty for no size.
std::string blocksToStripSizeKilobytes(const std::string& text);
