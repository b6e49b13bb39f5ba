// The root device's capability-mask switches: seven process-wide yes/no
// switches, all off at start, which only the set-capability-mask operation
// changes. Readers elsewhere test them directly, without locks.
#ifndef ARRAYCONFIG_DISCOVERY_CAPABILITY_MASK_H
#define ARRAYCONFIG_DISCOVERY_CAPABILITY_MASK_H

#include "core/capability.h"
#include "core/device_operation.h"
#include "schema/device_class.h"
#include "schema/global_capability_mask.h"

namespace Interface::StorageMod {

// The four switches the device classes' own switch set does not hold yet;
// the offline, logical-drive alignment and experimental switches live there
// (GlobalCapabilityMaskClass), where the shared filters and reads read them.
struct CapabilityMaskSwitches {
    // The same switch the reads test: it lives with the device classes.
    static inline bool& m_EnableExperimental = GlobalCapabilityMaskClass::m_EnableExperimental;
    static inline bool m_EnableZRQMasking = false;
    static inline bool m_EnableGenericControllerSupport = false;
    static inline bool m_EnableAcousticDebug = false;
    static inline bool m_EnableSornikDebug = false;
};

} // namespace Interface::StorageMod

namespace Operations {

class WriteSetCapabilityMask : public Schema::VisitorModRoot,
                               public Core::DeviceOperation,
                               public Core::CapabilityPublisher {
public:
    WriteSetCapabilityMask();
    ~WriteSetCapabilityMask() override;

    Core::OperationReturn visit(Schema::ModRoot& root) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    int getKind() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // One mask: its argument name with the ENABLE and DISABLE texts and the
    // switch it sets (the experimental mask sets a second one as well).
    struct Mask {
        const char* argumentName;
        const char* enableValue;
        const char* disableValue;
        bool* primarySwitch;
        bool* secondarySwitch;
    };
    static constexpr int MASK_COUNT = 7;
    // In the order the run tests them and the capabilities list them.
    static const Mask* masks();
};

} // namespace Operations

#endif
