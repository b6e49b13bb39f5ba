// The mirror groups and parity groups of a logical drive: each device is one
// numbered group with the drive indexes of the physical drives in it. The two
// classes are built alike and differ only in their names, type value, number
// attribute and unique-id tag.
#ifndef ARRAYCONFIG_SCHEMA_DRIVE_GROUPS_H
#define ARRAYCONFIG_SCHEMA_DRIVE_GROUPS_H

#include "common/containers.h"
#include "core/attributes.h"
#include "schema/device_class.h"

namespace Schema {

// Drive indexes in the order the creator gave them, duplicates included.
typedef Common::list<unsigned short> DriveIndexList;

class MirrorGroup : public DeviceBase<MirrorGroup, Core::Device>,
                    public DeviceOperationRegistry<MirrorGroup>,
                    public PoolMarker<MirrorGroup, 1> {
public:
    MirrorGroup(const unsigned char& groupNumber, const DriveIndexList& drives);
    MirrorGroup(const MirrorGroup& other);
    ~MirrorGroup() override;

    DriveIndexList& getDriveMap() { return m_drives; }

    // Same type value and equal number texts; the drive lists do not count.
    bool isSameDevice(const Core::Device* other) const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    DriveIndexList m_drives;
};

class ParityGroup : public DeviceBase<ParityGroup, Core::Device>,
                    public DeviceOperationRegistry<ParityGroup>,
                    public PoolMarker<ParityGroup, 1> {
public:
    ParityGroup(const unsigned char& groupNumber, const DriveIndexList& drives);
    ParityGroup(const ParityGroup& other);
    ~ParityGroup() override;

    DriveIndexList& getDriveMap() { return m_drives; }

    bool isSameDevice(const Core::Device* other) const override;
    void updateFrom(Common::shared_ptr<Core::Device> twin) override;
    Common::string buildUniqueId() const override;
    Core::OperationReturn accept(Core::VisitorDevice* visitor) override;

private:
    DriveIndexList m_drives;
};

}  // namespace Schema

#endif
