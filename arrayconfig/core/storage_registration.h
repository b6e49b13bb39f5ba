// The storage module's own start-up: it registers the driver event source and
// adds the status mappings of four command results. Its operations (discovery,
// associations, information reads, raw commands) are declared by the discovery
// and read layers that hold them.
#ifndef ARRAYCONFIG_CORE_STORAGE_REGISTRATION_H
#define ARRAYCONFIG_CORE_STORAGE_REGISTRATION_H

#include <cstdint>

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
// "EVENT_SOURCE_VEXMAR", then adds the four status mappings. A second run
// changes nothing in the registries; the mappings replace their equal
// predecessors.
void registerOperations();

}  // namespace Interface::StorageMod

#endif
