// One cage of drive bays in an enclosure: the (box, port) position the
// controller reaches it through, the port's name and the map of the drives
// that sit in it.
#ifndef ARRAYCONFIG_SCHEMA_DRIVE_CAGE_H
#define ARRAYCONFIG_SCHEMA_DRIVE_CAGE_H

#include "commands/drive_maps.h"
#include "commands/forward_devices.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

class DriveCage : public DeviceBase<DriveCage, Core::DeviceComposite>,
                  public BMICForwardDevice,
                  public DeviceOperationRegistry<DriveCage>,
                  public PoolMarker<DriveCage, 9> {
public:
    // Keeps its own copy of the map's bytes, place and width.
    DriveCage(unsigned char boxIndex, unsigned char portIndex, const Common::string& portName,
              const DriveMap& driveMap);
    DriveCage(const DriveCage& other);
    ~DriveCage() override;

    unsigned char getBoxIndex() const { return m_boxIndex; }
    unsigned char getPortIndex() const { return m_portIndex; }
    const DriveMap& getDriveMap() const { return m_driveMap; }

    // Position and port name decide; the maps are not compared.
    bool isSameDevice(const Core::Device* other) const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    unsigned char m_boxIndex;
    unsigned char m_portIndex;
    Common::string m_portName;
    DriveMap m_driveMap;
};

}  // namespace Schema

#endif
