#pragma once
#include <cstdint>
#include <optional>
#include <vector>

#include "json_values.h"
#include "object_model.h"
#include "payload_fields.h"

// The bytes the stand-in answers with, built from the document by byte offset:
// the library's information records and the payloads of the BMIC commands it
// knows. Each payload starts from values derived from the configuration, then
// takes the members that the domain's entry gives, then those of the
// controller entry, so a fixture can set any member it wants to test.
namespace StandIn::Replies {

// Information classes the stand-in answers.
namespace InfoClass {
constexpr std::uint32_t HOST_DEVICE = 1;
constexpr std::uint32_t FIBRE_DEVICE = 2;
constexpr std::uint32_t REMOTE_DEVICE = 6;
constexpr std::uint32_t LOGICAL_DRIVE = 7;
constexpr std::uint32_t DRIVER_CAPABILITY = 8;
constexpr std::uint32_t OBJECT_NUMBER = 11;
constexpr std::uint32_t CSMI_DEVICE = 17;
}  // namespace InfoClass

// The record of one information class for one object; nullopt when the
// object has no record of that class.
std::optional<std::vector<std::uint8_t>> infoRecord(const Json& document, const SimObject& object,
                                                    std::uint32_t infoClass);

std::vector<std::uint8_t> identifyController(const Json& domain, const Json& head);
std::vector<std::uint8_t> controllerParameters(const Json& domain, const Json& head);
std::vector<std::uint8_t> subsystemParameters(const Json& domain, const Json& head);
std::vector<std::uint8_t> redundantParameters(const Json& domain, const Json& head);
// A logical-drive number the configuration does not hold answers all zeros,
// as an unused unit does.
std::vector<std::uint8_t> logicalDriveConfig(const Json& domain, std::uint64_t number);
std::vector<std::uint8_t> identifyLogicalDrive(const Json& domain, std::uint64_t number);

// A controller-level payload: the derived members, then the domain's entry
// under `key`, then the head's.
std::vector<std::uint8_t> composePayload(const PayloadLayout& layout, const Json& derived, const Json& domain,
                                         const Json& head, const char* key);
// A drive-level payload: the derived members, then the drive entry's under `key`.
std::vector<std::uint8_t> drivePayload(const PayloadLayout& layout, const Json& derived, const Json& drive,
                                       const char* key);

// Payloads derived from the configuration.
std::vector<std::uint8_t> busParameters(const Json& domain, const Json& head);
std::vector<std::uint8_t> logicalDriveStatus(const Json& domain, const Json& logicalDrive);
std::vector<std::uint8_t> identifyPhysicalDrive(const Json& drive);
std::vector<std::uint8_t> specialInquiry(const Json& drive);
std::vector<std::uint8_t> mnpStatistics(const Json& drive);
// Payloads with a length member: the fixture's members, the lengths set.
std::vector<std::uint8_t> lengthStatedPayload(const PayloadLayout& layout, const Json& domain, const Json& head,
                                              const char* key);
// The controller's logical-drive limit as IDENTIFY CONTROLLER answers it.
std::uint64_t logicalDriveLimit(const Json& domain);
// CACHE_CONFIG_STATUS: the length-stated page, with the controller's
// logical-drive limit and, above 32 drives, where its extended map lies.
std::vector<std::uint8_t> cacheConfigStatus(const Json& domain, const Json& head);

}  // namespace StandIn::Replies
