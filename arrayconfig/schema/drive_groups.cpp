#include "schema/drive_groups.h"

#include "interface/storage_mod/mirror_group.h"
#include "interface/storage_mod/parity_group.h"

namespace Schema {

namespace {

// The group's number lives only in its number attribute.
bool sameGroup(const Core::Device& self, const Core::Device* other, const char* typeValue, const char* numberName)
{
    return hasType(other, typeValue) && self.hasAttribute(numberName) && other->hasAttribute(numberName) &&
           self.getValueString(numberName) == other->getValueString(numberName);
}

}  // namespace

MirrorGroup::MirrorGroup(const unsigned char& groupNumber, const DriveIndexList& drives) : m_drives(drives)
{
    publishType(*this, Interface::StorageMod::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP);
    publishAttribute(Core::AttributePair(Interface::StorageMod::MirrorGroup::ATTR_NAME_MIRROR_GROUP_NUMBER,
                                         decimalText(groupNumber)));
}

MirrorGroup::MirrorGroup(const MirrorGroup& other)
    : DeviceBase<MirrorGroup, Core::Device>(other),
      DeviceOperationRegistry<MirrorGroup>(other),
      PoolMarker<MirrorGroup, 1>(other),
      m_drives(other.m_drives)
{
}

MirrorGroup::~MirrorGroup() = default;

bool MirrorGroup::isSameDevice(const Core::Device* other) const
{
    return sameGroup(*this, other, Interface::StorageMod::MirrorGroup::ATTR_VALUE_TYPE_MIRROR_GROUP,
                     Interface::StorageMod::MirrorGroup::ATTR_NAME_MIRROR_GROUP_NUMBER);
}

void MirrorGroup::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    const MirrorGroup* group = dynamic_cast<const MirrorGroup*>(twin.get());
    if (group != nullptr && group != this)
        m_drives = group->m_drives;
}

Common::string MirrorGroup::buildUniqueId() const
{
    return parentUniqueId(*this) +
           ",MG:" + getValueString(Interface::StorageMod::MirrorGroup::ATTR_NAME_MIRROR_GROUP_NUMBER);
}

Core::OperationReturn MirrorGroup::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorMirrorGroup>(*this, visitor);
}

ParityGroup::ParityGroup(const unsigned char& groupNumber, const DriveIndexList& drives) : m_drives(drives)
{
    publishType(*this, Interface::StorageMod::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP);
    publishAttribute(Core::AttributePair(Interface::StorageMod::ParityGroup::ATTR_NAME_PARITY_GROUP_NUMBER,
                                         decimalText(groupNumber)));
}

ParityGroup::ParityGroup(const ParityGroup& other)
    : DeviceBase<ParityGroup, Core::Device>(other),
      DeviceOperationRegistry<ParityGroup>(other),
      PoolMarker<ParityGroup, 1>(other),
      m_drives(other.m_drives)
{
}

ParityGroup::~ParityGroup() = default;

bool ParityGroup::isSameDevice(const Core::Device* other) const
{
    return sameGroup(*this, other, Interface::StorageMod::ParityGroup::ATTR_VALUE_TYPE_PARITY_GROUP,
                     Interface::StorageMod::ParityGroup::ATTR_NAME_PARITY_GROUP_NUMBER);
}

void ParityGroup::updateFrom(Common::shared_ptr<Core::Device> twin)
{
    const ParityGroup* group = dynamic_cast<const ParityGroup*>(twin.get());
    if (group != nullptr && group != this)
        m_drives = group->m_drives;
}

Common::string ParityGroup::buildUniqueId() const
{
    return parentUniqueId(*this) +
           ",PG:" + getValueString(Interface::StorageMod::ParityGroup::ATTR_NAME_PARITY_GROUP_NUMBER);
}

Core::OperationReturn ParityGroup::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorParityGroup>(*this, visitor);
}

}  // namespace Schema
