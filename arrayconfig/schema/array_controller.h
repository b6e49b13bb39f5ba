// A RAID array controller driven directly through the driver-information
// library: its key, the capability flags of its IDENTIFY CONTROLLER reply,
// the child order that keeps its arrays last, and the code-to-text mappers of
// its parameters.
#ifndef ARRAYCONFIG_SCHEMA_ARRAY_CONTROLLER_H
#define ARRAYCONFIG_SCHEMA_ARRAY_CONTROLLER_H

#include <cstdint>

#include "commands/device_access.h"
#include "commands/payloads/controller_payloads.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class ArrayController : public DeviceBase<ArrayController, Core::DeviceComposite>,
                        public ConcreteBMICDevice,
                        public ConcreteSCSIDevice,
                        public DeviceOperationRegistry<ArrayController>,
                        public PoolMarker<ArrayController, 3> {
public:
    // RAID 5 starts allowed and every other capability off until
    // updateIdentifyFlags runs.
    ArrayController(void* handle, bool bigEndianDriveIndex, std::uint16_t maxLogicalDrives,
                    std::uint16_t maxPhysicalDrives, const Common::string& key);
    ArrayController(const ArrayController& other);
    ~ArrayController() override;

    bool isSameDevice(const Core::Device* other) const override;
    Common::string buildUniqueId() const override;
    // Empties the public store, so the twin's attributes replace the whole
    // set, and takes over every flag but RAID 1ADM, which only an identify of
    // this object refreshes.
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;
    // Arrays after every other child, each group in the order of adding.
    bool addChild(Common::shared_ptr<Core::Device> child) override;

    const Common::string& getKey() const { return m_key; }

    void updateIdentifyFlags(const IDENTIFY_CONTROLLER& identify);
    bool isRAID5Allowed() const { return m_raid5Allowed != 0; }
    bool isRAID1ADMSupported() const { return m_raid1ADMSupported != 0; }
    bool getIdentifyMoreFlagsBit6() const { return m_moreFlagsBit6 != 0; }
    bool isLargeLogicalDriveSupported() const { return m_largeLogicalDrivesSupported != 0; }
    bool isSASFeaturesSupported() const { return m_sasFeaturesSupported != 0; }
    bool isControllerFlagsBit7Clear() const { return m_controllerFlagsBit7Clear != 0; }
    bool isMirrorGroupInfoSupported() const { return m_mirrorGroupInfoSupported != 0; }

    // ATTR_NAME_STATUS = NOT_OK, then ATTR_NAME_CONTROLLER_STATE = state.
    void publishControllerState(const Common::string& state);

    static Common::string expandPriorityText(std::uint16_t logicalDriveCount, std::uint8_t priority);
    static Common::string rebuildPriorityText(std::uint16_t logicalDriveCount, std::uint8_t priority);
    static Common::string surfaceAnalysisPriorityText(std::uint16_t logicalDriveCount, std::uint32_t value,
                                                      std::uint16_t mode);
    static Common::string redundancyStateText(std::uint8_t failureReason);
    static Common::string driveSupportStatusText(std::uint8_t code);
    static Common::string cacheDisableCodeText(std::uint16_t code);
    static Common::string pathSelectionMethodText(std::uint8_t method);
    static Common::string forcedTransferModeText(std::uint8_t mode);
    static Common::string forcedTransferWidthText(std::uint8_t width);

private:
    Common::string m_key;
    std::uint8_t m_raid5Allowed;
    std::uint8_t m_raid1ADMSupported;
    std::uint8_t m_moreFlagsBit6;
    std::uint8_t m_largeLogicalDrivesSupported;
    std::uint8_t m_sasFeaturesSupported;
    std::uint8_t m_controllerFlagsBit7Clear;
    std::uint8_t m_mirrorGroupInfoSupported;
};

}  // namespace Schema

// True when the device is an array (its ATTR_NAME_TYPE is the array type
// value); the controller's child order rests on it.
bool isLogical(Common::shared_ptr<Core::Device> device);

#endif
