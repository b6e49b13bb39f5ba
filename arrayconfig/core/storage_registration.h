// The storage module's declaration of its operations: per device class, the
// discover operations that build the tree below the root, the association
// operations that link devices, the information reads, the root's discovery
// switches, the re-enumerate-on-request operation and the raw BMIC and SCSI
// commands. It also registers the driver event source and adds the status
// mappings of four command results.
#ifndef ARRAYCONFIG_CORE_STORAGE_REGISTRATION_H
#define ARRAYCONFIG_CORE_STORAGE_REGISTRATION_H

#include <cstddef>
#include <cstdint>

#include "core/registration_steps.h"

namespace Interface::StorageMod {

// Where the module's status mappings go: the command layer's process-wide
// status lists. That layer sits above the device model, so it plugs itself in
// at start-up; until it has, registering adds no mapping.
class StatusMappingTarget {
public:
    virtual ~StatusMappingTarget() = default;
    // A delivered command matching the pattern takes the status value;
    // 0xFFFF (command status) and 0xFF (the others) match any value.
    virtual void addStatusMapping(std::uint16_t commandStatus, std::uint8_t scsiStatus, std::uint8_t senseKey,
                                  std::uint8_t additionalSenseCode, std::uint8_t qualifier,
                                  const char* statusValue) = 0;
    // A command that was not delivered takes the status value of its
    // low-level status.
    virtual void addLowLevelStatusMapping(std::uint32_t lowLevelStatus, const char* statusValue) = 0;
};

// The target stays the caller's; null unplugs it.
void setStatusMappingTarget(StatusMappingTarget* target);

// In this order: registers the driver event source under
// "EVENT_SOURCE_VEXMAR", runs the module's 69 registration steps (one per
// device class and operation, each with a new creator from the operation's
// slot), then adds the four status mappings. A second run changes nothing in
// the registries; the mappings replace their equal predecessors.
void registerOperations();

// The steps registerOperations runs, in order.
const Core::RegistrationStep* registrationSteps();
std::size_t registrationStepCount();

}  // namespace Interface::StorageMod

#endif
