// Device reads shared by the capture's script model (controllers, arrays, logical
// drives, initiators): attribute texts in their raw, private and display forms, drive
// identification texts, the drives hanging at a device through its associations, and a
// few number and value texts.
//
// Display texts come from the string mapper of the presentation layer. That layer is
// installed into this module at start-up (setDisplayTextFormatter); until it is, a value
// is shown as itself, which is also what the mapper answers for a value it lacks.
#pragma once

#include <string>
#include <vector>

#include "common/containers.h"
#include "common/pointers.h"
#include "core/attributes.h"
#include "core/device.h"

namespace ScriptModel {

typedef Common::shared_ptr<Core::Device> DevicePtr;

// attributeName and value text to display text.
typedef std::string (*DisplayTextFormatter)(const std::string& attributeName, const std::string& valueText);

// Null restores the default (the value itself).
void setDisplayTextFormatter(DisplayTextFormatter formatter);
std::string formatAttributeValueText(const std::string& attributeName, const std::string& valueText);

// An empty device pointer answers false and leaves out as it was; otherwise out is the
// text (empty when absent) and the answer tells whether the attribute is present.
bool getAttributeText(const DevicePtr& device, const std::string& name, std::string& out);
bool getPrivateAttributeText(const DevicePtr& device, const std::string& name, std::string& out);
bool getAttributeDisplayText(const DevicePtr& device, const std::string& name, std::string& out);
// The display text of a private value, as getAttributeDisplayText.
bool getPrivateAttributeDisplayText(const DevicePtr& device, const std::string& name, std::string& out);

// The leading signed decimal number of text (0 when none) plus one, in decimal.
std::string incrementNumberText(const std::string& text);
// The leading signed decimal number of text (0 without digits) minus one.
std::string decrementNumberText(const std::string& text);
// The decimal value of text's leading digits; 0 when it starts with none. Saturates
// instead of overflowing.
long long leadingNumber(const std::string& text);
// The RAID value without its "ATTR_VALUE_RAID_" prefix; empty when it lacks the prefix.
std::string stripRaidValuePrefix(const std::string& value);
// "ATTR_VALUE_CACHE_RATIO_<read>_<write>" into its two shares; an empty value (or one
// no longer than the prefix) gives two empty texts.
void splitCacheRatioValue(const std::string& value, std::string& read, std::string& write);
// "ATTR_VALUE_CACHE_RATIO_<read>_<write>" from one share in percent (the read share
// when isReadShare); a share that is not a multiple of 5 gives the 50/50 value.
std::string buildCacheRatioValue(const std::string& percentText, bool isReadShare);
// The one-based number of the logical drive below device whose volume unique
// identifier equals id; empty when there is none or id is empty.
std::string getLogicalDriveNumberById(const DevicePtr& device, const std::string& id);
// Whether the file opens for reading.
bool fileExists(const std::string& name);

// "port:box:bay", "box:bay", "bus+1:id" or "Unknown", by what the drive publishes.
std::string getDriveId(const DevicePtr& drive);
// The drive's decimal capacity text, ", ", its interface display text.
std::string getDriveSizeText(const DevicePtr& drive);

// How many drives of the association the last read could not identify: their IDs and
// sizes come from no reply, so a capture must not write them.
size_t countUnidentifiedDrives(const DevicePtr& device, const std::string& associationName);

// One drive-ID text per device of the association, in its order; with details each is
// followed by " (" + size text + ")" and, for a drive in predictive failure,
// " Predictive Fail State". Empty when the device lacks the association.
std::vector<std::string> getAssociatedDriveIds(const DevicePtr& device, const std::string& associationName,
                                               bool withDetails);
// The drive IDs of the association's devices joined with ","; empty without it.
std::string formatArrayDriveList(const DevicePtr& device, const std::string& associationName);
// The spare-drive IDs of every array below the controller whose label differs from
// arrayLabel, array after array in tree order.
std::vector<std::string> getSpareDriveIds(const DevicePtr& controller, const std::string& arrayLabel);
// The drive IDs of the unassigned physical drives below the controller, in search
// order.
std::vector<std::string> getUnassignedDriveIds(const DevicePtr& controller);
// The interface display text of the first associated device that has a non-empty one.
std::string getAssociatedDriveInterface(const DevicePtr& device, const std::string& associationName);
// One comment line per data drive, then per spare drive, that failed carrier
// authentication.
std::vector<std::string> getDriveAuthenticationWarnings(const DevicePtr& array);
// The drives linked to the device as an array's data or spare drives or a controller's
// or storage system's unassigned drives, then every child.
Common::list<DevicePtr> collectAssociations(const DevicePtr& device);

// The attribute constants used here. The type name and values are the
// device's and the device classes' own; the status name is read across every
// class that publishes one. Each constant's text is its own name.

}  // namespace ScriptModel
