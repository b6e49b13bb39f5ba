// Process-wide capability switches that the set-capability-mask operation
// turns on and off; false at start-up. Read on every use, never cached.
#ifndef ARRAYCONFIG_SCHEMA_GLOBAL_CAPABILITY_MASK_H
#define ARRAYCONFIG_SCHEMA_GLOBAL_CAPABILITY_MASK_H

namespace Interface::StorageMod {

class GlobalCapabilityMaskClass {
public:
    // Lets split-mirror operations through on controllers without online
    // split-mirror support.
    static inline bool m_EnableOfflineSupport = false;
    // Lets logical drives carry an alignment (configuration format 15).
    static inline bool m_EnableLDAlignmentSupport = false;
    // Lets the reads publish what the controller reports only for evaluation
    // (the volume spare-status flags).
    static inline bool m_EnableExperimental = false;
};

}  // namespace Interface::StorageMod

namespace Operations {

// The bus-rescan setting: whether a deletion ends with a rescan of the
// owning controller's bus. Off until the setting operation stores it.
class WriteBusRescanType {
public:
    static bool getBusRescanType() { return sm_busRescanType; }
    static void setBusRescanType(bool rescan) { sm_busRescanType = rescan; }

private:
    static inline bool sm_busRescanType = false;
};

}  // namespace Operations

#endif
