// Questions about an operation's capability tree for one device: which RAID
// levels, parity-group counts, strip sizes and sectors values the creation or
// migration operation accepts, which it proposes, and which size range and
// extension maximum it offers. Every query builds the tree afresh; none runs
// an operation or reports anything.
#pragma once

#include <string>
#include <vector>

#include "actioneers/creation_level_rules.h"
#include "common/pointers.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"

typedef Common::shared_ptr<Core::Capability> CapabilityNode;
typedef Common::shared_ptr<Core::DeviceOperation> OperationPointer;
typedef Common::shared_ptr<Core::Device> QueriedDevice;

// The value node of attributeName = value below the class node of
// attributeName among the root's children; empty when either is missing.
CapabilityNode findCapabilityValue(const CapabilityNode& root, const std::string& attributeName,
                                   const std::string& value);

// The strip sizes (in blocks, in the tree's order) below a level's node of a
// capability tree: those of the parity-group count when the node lists it.
std::vector<std::string> getLevelStripeSizes(const CapabilityNode& raidNode, const std::string& parityGroups);

// Creation queries (device: the array, or the primary drive of a caching
// logical drive; op: the creation operation taken from it).
CapabilityNode getRaidCapability(QueriedDevice device, OperationPointer op, const std::string& raid);
bool isRaidSupported(QueriedDevice device, OperationPointer op, const std::string& raid);
// The level rule of the same name on what op offers on the device.
void substituteRaid10ForRaid1(QueriedDevice device, OperationPointer op, std::string& raid);
bool isParityGroupCountSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                                 const std::string& parityGroups);
CapabilityNode getStripeSizeCapability(QueriedDevice device, OperationPointer op, const std::string& raid,
                                       const std::string& parityGroups, const std::string& stripeSize);
bool isStripeSizeSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                           const std::string& parityGroups, const std::string& stripeSize);
// The strip sizes (in blocks, in the tree's order) that the creation offers
// for the level and parity-group count; empty when it offers none.
std::vector<std::string> getStripeSizes(QueriedDevice device, OperationPointer op, const std::string& raid,
                                        const std::string& parityGroups);
// ", Allowed: 8, 16, 32" for strip sizes given in blocks, in kilobytes as the
// script writes them: what the controller offers, so that a refused strip size
// says what to write instead; empty when it offers none.
std::string allowedStripSizesDetail(const std::vector<std::string>& blocks);
// What the creation operation offers on the array of driveCount data drives.
class CreationLevelOffer : public LevelOffer {
public:
    CreationLevelOffer(QueriedDevice device, OperationPointer op, unsigned long long driveCount)
        : m_device(device), m_op(op), m_driveCount(driveCount)
    {
    }
    bool offersLevel(const std::string& raid) const override;
    bool offersParityGroups(const std::string& raid, const std::string& parityGroups) const override;
    bool offersStripSize(const std::string& raid, const std::string& parityGroups,
                         const std::string& stripBlocks) const override;
    std::vector<std::string> stripSizes(const std::string& raid, const std::string& parityGroups) const override;
    unsigned long long driveCount() const override { return m_driveCount; }

private:
    QueriedDevice m_device;
    OperationPointer m_op;
    unsigned long long m_driveCount;
};
bool isSectorsSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                        const std::string& parityGroups, const std::string& stripeSize, const std::string& sectors);
std::string getDefaultRaid(QueriedDevice device, OperationPointer op);
// The default strip size below a level's node of a capability tree (the
// creation's, or the controller's description of its levels), below the
// parity-group count's node where there is one.
std::string defaultStripeSizeOf(const CapabilityNode& raidNode, const std::string& parityGroups);
std::string getDefaultStripeSize(QueriedDevice device, OperationPointer op, const std::string& raid,
                                 const std::string& parityGroups);
std::string getDefaultSectors(QueriedDevice device, OperationPointer op, const std::string& raid,
                              const std::string& parityGroups, const std::string& stripeSize);
void getRaidSizeRange(QueriedDevice device, OperationPointer op, const std::string& raid, std::string& minimum,
                      std::string& maximum);
void getSizeRange(QueriedDevice device, OperationPointer op, const std::string& raid, const std::string& parityGroups,
                  const std::string& stripeSize, const std::string& sectors, std::string& minimum,
                  std::string& maximum);
std::string getDefaultOfFirstChild(const CapabilityNode& node, const std::string& attributeName);

// Migration queries (device: the logical drive).
CapabilityNode getMigrateRaidCapability(QueriedDevice device, const std::string& raid);
bool isMigrateRaidSupported(QueriedDevice device, OperationPointer op, const std::string& raid);
bool isMigrateParityGroupCountValid(QueriedDevice device, OperationPointer op, const std::string& raid,
                                    std::string& parityGroups);
bool isMigrateStripeSizeSupported(QueriedDevice device, OperationPointer op, const std::string& raid,
                                  std::string& parityGroups, const std::string& stripeSize);
// The strip sizes the migration to raid offers, as getStripeSizes.
std::vector<std::string> getMigrateStripeSizes(QueriedDevice device, const std::string& raid,
                                               const std::string& parityGroups);

// The largest usable block count the drive's extension offers; empty when none.
std::string getMaxExtendBlocks(QueriedDevice logicalDrive);
