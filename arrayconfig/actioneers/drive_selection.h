// Turning a script's drive list (a count, "*", or a list of drive
// IDs) into physical-drive devices of the discovered tree; the selection
// itself is a member of CActioneer (drive_selection.cpp). These free helpers
// serve the selection and other steps.
#pragma once

#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"

// Whether the first physical drive at or below the device (search order)
// carries a port, and both a box and a bay.
bool hasPortAddressing(Common::shared_ptr<Core::Device> device);
bool hasBoxBayAddressing(Common::shared_ptr<Core::Device> device);
// Whether a drive of the interface is one a DriveType of wanted takes.
bool interfaceMatches(const std::string& driveInterface, const std::string& wanted);
// A script's count of drives (decimal digits only) of any length: a text
// beyond any real drive count reads as the largest value instead of wrapping.
unsigned long long driveCountValue(const std::string& digits);
// The first three parts joined with ":"; for error texts only.
std::string joinDriveIdParts(const std::vector<std::string>& parts);
// The raw reason value of the device's unavailable record for the operation;
// empty when it lists none.
std::string getUnavailableReason(Common::shared_ptr<Core::Device> device, const std::string& operationName);
// The text read as a floating-point number (strtod; 0 without a number), minus
// one, truncated toward zero, in decimal. Values beyond the 32-bit range
// saturate.
std::string decrementNumericText(const std::string& text);
// The text read as a floating-point number, plus one, truncated toward zero.
std::string incrementNumericText(const std::string& text);
