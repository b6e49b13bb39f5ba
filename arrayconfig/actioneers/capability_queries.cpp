#include "actioneers/capability_queries.h"

#include "actioneers/actioneer_support.h"
#include "actioneers/configure.h"
#include "core/attributes.h"
#include "interface/config_mod/logical_drive.h"
#include "interface/qorl_mod/capability.h"
#include "interface/storage_mod/logical_drive.h"
#include "schema/logical_drive.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageLogicalDrive = Interface::StorageMod::LogicalDrive;

namespace {

std::string capabilityQueriesValueText(const Core::AttributeSource& source, const std::string& name)
{
    const Common::string text = source.getValueString(name.c_str());
    return std::string(text.c_str(), text.length());
}

CapabilityNode firstMatch(const CapabilityNode& root, const std::string& name, const std::string& value)
{
    if (!root)
        return CapabilityNode();
    Core::CapabilityFinder finder(root);
    finder.addCriterion(Core::AttributePair(name.c_str(), Core::AttributeValue(Common::string(value.c_str(), value.size()))));
    return finder.findFirst();
}

CapabilityNode firstChild(const CapabilityNode& node)
{
    if (!node || node->childrenBegin() == node->childrenEnd())
        return CapabilityNode();
    return *node->childrenBegin();
}

CapabilityNode buildTree(const QueriedDevice& device, const OperationPointer& op)
{
    if (!device || !op)
        return CapabilityNode();
    return op->buildCapabilities(device->getSharedThis());
}

// The strip-size node below the parity-group node when one matches, else
// below the RAID node.
CapabilityNode stripeNodeOf(const CapabilityNode& raidNode, const std::string& parityGroups,
                            const std::string& stripeSize)
{
    const CapabilityNode parityNode =
        findCapabilityValue(raidNode, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
    return findCapabilityValue(parityNode ? parityNode : raidNode,
                               StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE, stripeSize);
}

std::vector<std::string> stripeSizesOf(const CapabilityNode& raidNode, const std::string& parityGroups)
{
    std::vector<std::string> sizes;
    if (!raidNode)
        return sizes;
    const CapabilityNode parityNode =
        findCapabilityValue(raidNode, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
    const CapabilityNode argument =
        firstMatch(parityNode ? parityNode : raidNode, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                   StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
    if (!argument)
        return sizes;
    for (auto child = argument->childrenBegin(); child != argument->childrenEnd(); ++child)
        if ((*child)->hasAttribute(StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE))
            sizes.push_back(capabilityQueriesValueText(**child, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE));
    return sizes;
}

void readRange(const CapabilityNode& node, std::string& minimum, std::string& maximum)
{
    if (!node)
        return;
    maximum = capabilityQueriesValueText(*node, QorlCapability::ATTR_NAME_MAXIMUM_VALUE);
    minimum = capabilityQueriesValueText(*node, QorlCapability::ATTR_NAME_MINIMUM_VALUE);
}

}  // namespace

CapabilityNode findCapabilityValue(const CapabilityNode& root, const std::string& attributeName,
                                   const std::string& value)
{
    const CapabilityNode argument =
        firstMatch(root, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME, attributeName);
    return argument ? firstMatch(argument, attributeName, value) : CapabilityNode();
}

CapabilityNode getRaidCapability(QueriedDevice device, OperationPointer op, const std::string& raid)
{
    return findCapabilityValue(buildTree(device, op), StorageLogicalDrive::ATTR_NAME_RAID, raid);
}

bool isRaidSupported(QueriedDevice device, OperationPointer op, const std::string& raid)
{
    return op && getRaidCapability(device, op, raid);
}

void substituteRaid10ForRaid1(QueriedDevice device, OperationPointer op, std::string& raid)
{
    if (op)
        substituteRaid10ForRaid1(CreationLevelOffer(device, op, 0), raid);
}

bool CreationLevelOffer::offersLevel(const std::string& raid) const
{
    return isRaidSupported(m_device, m_op, raid);
}

bool CreationLevelOffer::offersParityGroups(const std::string& raid, const std::string& parityGroups) const
{
    return isParityGroupCountSupported(m_device, m_op, raid, parityGroups);
}

bool CreationLevelOffer::offersStripSize(const std::string& raid, const std::string& parityGroups,
                                         const std::string& stripBlocks) const
{
    return isStripeSizeSupported(m_device, m_op, raid, parityGroups, stripBlocks);
}

std::vector<std::string> CreationLevelOffer::stripSizes(const std::string& raid,
                                                        const std::string& parityGroups) const
{
    return getStripeSizes(m_device, m_op, raid, parityGroups);
}

bool isParityGroupCountSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                                 const std::string& parityGroups)
{
    if (!Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())))
        return parityGroups == "1";
    const CapabilityNode raidNode = op ? getRaidCapability(device, op, raid) : CapabilityNode();
    return raidNode && findCapabilityValue(raidNode, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
}

CapabilityNode getStripeSizeCapability(QueriedDevice device, OperationPointer op, const std::string& raid,
                                       const std::string& parityGroups, const std::string& stripeSize)
{
    const CapabilityNode raidNode = getRaidCapability(device, op, raid);
    return raidNode ? stripeNodeOf(raidNode, parityGroups, stripeSize) : CapabilityNode();
}

bool isStripeSizeSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                           const std::string& parityGroups, const std::string& stripeSize)
{
    if (!isRaidSupported(device, op, raid))
        return false;
    return static_cast<bool>(getStripeSizeCapability(device, op, raid, parityGroups, stripeSize));
}

std::vector<std::string> getLevelStripeSizes(const CapabilityNode& raidNode, const std::string& parityGroups)
{
    return stripeSizesOf(raidNode, parityGroups);
}

std::vector<std::string> getStripeSizes(QueriedDevice device, OperationPointer op, const std::string& raid,
                                        const std::string& parityGroups)
{
    return stripeSizesOf(getRaidCapability(device, op, raid), parityGroups);
}

std::string allowedStripSizesDetail(const std::vector<std::string>& blocks)
{
    std::string detail;
    for (const std::string& size : blocks)
        detail += (detail.empty() ? ", Allowed: " : ", ") + blocksToStripSizeKilobytes(size);
    return detail;
}

bool isSectorsSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                        const std::string& parityGroups, const std::string& stripeSize, const std::string& sectors)
{
    if (!isRaidSupported(device, op, raid))
        return false;
    const CapabilityNode stripeNode = getStripeSizeCapability(device, op, raid, parityGroups, stripeSize);
    return stripeNode && findCapabilityValue(stripeNode, StorageLogicalDrive::ATTR_NAME_SECTORS, sectors);
}

std::string getDefaultRaid(QueriedDevice device, OperationPointer op)
{
    const CapabilityNode raidClass =
        firstMatch(buildTree(device, op), QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                   StorageLogicalDrive::ATTR_NAME_RAID);
    const CapabilityNode proposed = firstMatch(raidClass, QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                                               QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE);
    return proposed ? capabilityQueriesValueText(*proposed, StorageLogicalDrive::ATTR_NAME_RAID)
                    : std::string();
}

std::string getDefaultOfFirstChild(const CapabilityNode& node, const std::string& attributeName)
{
    const CapabilityNode proposed =
        firstMatch(firstChild(node), QorlCapability::ATTR_NAME_DEFAULT_VALUE,
                   QorlCapability::ATTR_VALUE_DEFAULT_VALUE_TRUE);
    if (!proposed || !proposed->hasAttribute(attributeName.c_str()))
        return std::string();
    return capabilityQueriesValueText(*proposed, attributeName);
}

std::string defaultStripeSizeOf(const CapabilityNode& raidNode, const std::string& parityGroups)
{
    if (!raidNode)
        return std::string();
    const CapabilityNode parityNode =
        findCapabilityValue(raidNode, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
    return getDefaultOfFirstChild(parityNode ? parityNode : raidNode, StorageLogicalDrive::ATTR_NAME_STRIPE_SIZE);
}

std::string getDefaultStripeSize(QueriedDevice device, OperationPointer op, const std::string& raid,
                                 const std::string& parityGroups)
{
    return defaultStripeSizeOf(getRaidCapability(device, op, raid), parityGroups);
}

std::string getDefaultSectors(QueriedDevice device, OperationPointer op, const std::string& raid,
                              const std::string& parityGroups, const std::string& stripeSize)
{
    const CapabilityNode stripeNode = getStripeSizeCapability(device, op, raid, parityGroups, stripeSize);
    return stripeNode ? getDefaultOfFirstChild(stripeNode, StorageLogicalDrive::ATTR_NAME_SECTORS)
                      : std::string();
}

void getRaidSizeRange(QueriedDevice device, OperationPointer op, const std::string& raid, std::string& minimum,
                      std::string& maximum)
{
    readRange(firstChild(getRaidCapability(device, op, raid)), minimum, maximum);
}

void getSizeRange(QueriedDevice device, OperationPointer op, const std::string& raid, const std::string& parityGroups,
                  const std::string& stripeSize, const std::string& sectors, std::string& minimum,
                  std::string& maximum)
{
    if (!isRaidSupported(device, op, raid))
        return;
    const CapabilityNode stripeNode = getStripeSizeCapability(device, op, raid, parityGroups, stripeSize);
    if (!stripeNode)
        return;
    const CapabilityNode sectorsNode = findCapabilityValue(stripeNode, StorageLogicalDrive::ATTR_NAME_SECTORS, sectors);
    readRange(firstChild(sectorsNode ? sectorsNode : stripeNode), minimum, maximum);
}

CapabilityNode getMigrateRaidCapability(QueriedDevice device, const std::string& raid)
{
    if (!device || !device->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE))
        return CapabilityNode();
    return findCapabilityValue(
        buildTree(device,
                  device->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_MIGRATE_LOGICAL_DRIVE)),
        StorageLogicalDrive::ATTR_NAME_RAID, raid);
}

bool isMigrateRaidSupported(QueriedDevice device, OperationPointer op, const std::string& raid)
{
    return op && getMigrateRaidCapability(device, raid);
}

bool isMigrateParityGroupCountValid(QueriedDevice device, OperationPointer op, const std::string& raid,
                                    std::string& parityGroups)
{
    if (!Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())))
        return parityGroups.empty() || parityGroups == "1";
    if (parityGroups.empty())
        parityGroups.assign(1, '2');
    const CapabilityNode raidNode = op ? getMigrateRaidCapability(device, raid) : CapabilityNode();
    return raidNode && findCapabilityValue(raidNode, StorageLogicalDrive::ATTR_NAME_PARITY_GROUP_COUNT, parityGroups);
}

bool isMigrateStripeSizeSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                                  std::string& parityGroups, const std::string& stripeSize)
{
    if (Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str())) && parityGroups.empty())
        parityGroups.assign(1, '2');
    if (!isMigrateRaidSupported(device, op, raid))
        return false;
    const CapabilityNode raidNode = getMigrateRaidCapability(device, raid);
    return raidNode && stripeNodeOf(raidNode, parityGroups, stripeSize);
}

std::vector<std::string> getMigrateStripeSizes(QueriedDevice device, const std::string& raid,
                                               const std::string& parityGroups)
{
    const bool defaultGroups =
        parityGroups.empty() && Schema::LogicalDrive::isMultiGroupLevel(Common::string(raid.c_str()));
    return stripeSizesOf(getMigrateRaidCapability(device, raid), defaultGroups ? std::string("2") : parityGroups);
}

std::string getMaxExtendBlocks(QueriedDevice logicalDrive)
{
    if (!logicalDrive ||
        !logicalDrive->hasOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE))
        return std::string();
    const CapabilityNode tree =
        buildTree(logicalDrive,
                  logicalDrive->getOperation(Interface::ConfigMod::LogicalDrive::OPERATION_WRITE_EXTEND_LOGICAL_DRIVE));
    const CapabilityNode range = firstMatch(tree, QorlCapability::ATTR_NAME_ATTRIBUTE_NAME,
                                            StorageLogicalDrive::ATTR_NAME_USEABLE_BLOCKS);
    if (!range || !range->hasAttribute(QorlCapability::ATTR_NAME_MAXIMUM_VALUE))
        return std::string();
    return capabilityQueriesValueText(*range, QorlCapability::ATTR_NAME_MAXIMUM_VALUE);
}
