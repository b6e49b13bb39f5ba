// The detail texts of refused and failed operations. Nothing here adds an
// entry to the error collector: the caller puts the text into its own
// numbered entry.
#pragma once

#include <string>
#include <vector>

#include "common/pointers.h"
#include "core/device.h"
#include "core/operation_return.h"

// The first sentence of a code's standard text, for an entry where the rest
// of it advises what does not apply: 2836's advice to make the numbers
// consecutive is for a script whose numbers alone are wrong, 2832's reasons
// for a drive that is no drive of the controller.
std::string firstSentenceOf(int code);

// The collector's text for an unavailable reason of device, or "" when it has
// none; a controller without room for transformations is told apart by its
// battery status (no battery-backed cache, or a battery not charged or failed).
std::string deviceReasonText(Common::shared_ptr<Core::Device> device, const std::string& reason);

// The same for the deletion of a logical drive: one that is not the last of
// its array moves the drives after it, which the controller refuses for the
// reason it refuses an extension, but the extension's words would not say so.
std::string deletionReasonText(Common::shared_ptr<Core::Device> logicalDrive, const std::string& reason);

// prefix + the reason text of the device's unavailable record for the
// operation + suffix; fallback when the device lists no such record.
std::string formatUnavailableReason(const std::string& prefix, const std::string& suffix,
                                    const std::string& fallback, Common::shared_ptr<Core::Device> device,
                                    const std::string& operationName);
// prefix + the result's failure reason + suffix; fallback without one.
std::string formatFailureReason(const std::string& prefix, const std::string& suffix, const std::string& fallback,
                                const Core::OperationReturn& result);
// The same with the reason in words: "ATTR_VALUE_OPERATION_FAILURE_REASON_UNKNOWN_ERROR"
// reads "unknown error"; a value of another form is shown as it is.
std::string formatFailureReasonWords(const std::string& prefix, const std::string& suffix,
                                     const std::string& fallback, const Core::OperationReturn& result);

// The 1-based numbers of a list of 0-based ones separated by blanks ("1 3"),
// each as "Logical Drive <n>", joined by ", ": "Logical Drive 2, Logical Drive 4".
std::string logicalDriveNumberList(const std::string& numbers);

// ", changed: Logical Drive 2; not changed: Logical Drive 3" for a change that
// wrote some of an array's logical drives, one command each, before the
// controller refused one; empty when the result names no such drives. The
// other items (an array a clear took with its last logical drive) follow
// the logical drives of their list.
std::string partlyWrittenDetail(const Core::OperationReturn& outcome, const std::vector<std::string>& alsoChanged = {},
                                const std::vector<std::string>& alsoNotChanged = {});

// What a controller that refused a request says: subject (what was asked,
// ", Volume = 3"), then its failure reason in words, or without one the
// result's status in words (", status: failure"), so a refusal is never bare.
std::string formatRefusal(const std::string& subject, const Core::OperationReturn& result);
// The creation's refusal where every logical drive number the controller of
// device takes holds a logical drive, some of them drives of another
// controller the tree does not list, in words: "the controller has no free
// logical drive number: ..."; empty for any other result.
std::string noFreeNumberText(const Core::OperationReturn& result, const Common::shared_ptr<Core::Device>& device);
// A device status in words: "ATTR_VALUE_STATUS_EXPANDING" reads "expanding";
// a value of another form is shown as it is.
std::string statusWords(const std::string& status);

// What the controller answered a command it refused, in the one wording every
// entry uses: "the controller answered sense key 5 (illegal request), ASC
// 0x26, ASCQ 0x00", or for a request the driver did not deliver "the request
// did not reach the controller (driver status 0x80000001)", or for a
// completion without sense "the controller answered command status 4"; empty
// when the result carries none of them.
std::string controllerAnswer(const Core::OperationReturn& result);

// Why an operation failed, in words: its failure reason ("no online host");
// else the controller's answer (controllerAnswer); else "the controller
// refused it" or the status in words.
std::string refusalReason(const Core::OperationReturn& result);

// Why the spares asked for cannot be had: the array, the spare list and how
// many drives could serve (its current spares, unassigned drives and other
// arrays' spares).
// The entry has no text of its own, so the detail stands first and opens with
// the array, not with a separator.
std::string tooFewSparesDetail(const std::string& label, const std::string& spareList, unsigned long long available);

// Why a listed spare is refused: it is a data drive, of the array itself
// (ofThisArray) or of another one; after the spare list as written.
std::string spareIsDataDriveDetail(const std::string& spareList, const std::string& driveId, bool ofThisArray);
