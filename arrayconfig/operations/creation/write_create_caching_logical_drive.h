// An SSD cache logical drive on the controller's caching array, linked to the
// data logical drive (the primary) whose hot data it keeps. Performed on the
// caching array (the primary named by unique id) or on the primary itself.
#ifndef ARRAYCONFIG_OPERATIONS_WRITE_CREATE_CACHING_LOGICAL_DRIVE_H
#define ARRAYCONFIG_OPERATIONS_WRITE_CREATE_CACHING_LOGICAL_DRIVE_H

#include <cstdint>

#include "common/containers.h"
#include "operations/creation/write_create_logical_drive.h"
#include "schema/logical_drive.h"

namespace Operations {

class WriteCreateCachingLogicalDrive : public WriteCreateLogicalDrive, public Schema::VisitorLogicalDrive {
public:
    // A primary must hold more blocks than this to be worth caching; the
    // smallest cache logical drive offered has one block more.
    static constexpr std::uint64_t MIN_PRIMARY_BLOCKS = 0x200000;
    // The default cache is this fraction of its primary.
    static constexpr std::uint64_t DEFAULT_CACHE_DIVISOR = 10;
    // A level whose largest size is not above this gets no size class.
    static constexpr std::uint64_t MIN_GEOMETRY_BLOCKS = 0x7F7F;
    // The smallest cache line an algorithm must allow to count.
    static constexpr std::uint16_t MIN_USEFUL_CACHE_LINE = 64;

    WriteCreateCachingLogicalDrive();
    ~WriteCreateCachingLogicalDrive() override;

    Core::OperationReturn visit(Schema::Array& array) override;
    Core::OperationReturn visit(Schema::LogicalDrive& primary) override;
    Common::shared_ptr<Core::Capability> buildCapabilities(Common::shared_ptr<Core::Device> device) override;
    Common::string getName() const override;
    Common::shared_ptr<Core::Filter> pFilterImpl() const override;

    // The algorithms offered: HASHING only, unless the debug switch adds
    // SIMPLE, ONELINE and REGIONAL.
    static Common::list<int> m_supportedAlgorithms;
    static void loadSupportedAlgorithms();
    // The largest primary, in blocks, any offered algorithm with a useful
    // cache line allows; 0 when none does.
    static std::uint64_t maxCacheableBlocks();
    // The data logical drives below the controller that an algorithm can
    // cache, in search order.
    static Common::list<Common::shared_ptr<Core::Device>> findCacheableLogicalDrives(
        int algorithm, const Common::shared_ptr<Core::Device>& controller);
    // A drive a cache can be made for, within the block bounds given.
    static bool isCacheable(const Core::Device& drive, std::uint64_t maximumBlocks);
    // The RAID class of a cache for one primary on the caching array, hung
    // below parent when it offers a level.
    static void buildRaidCapability(const Common::shared_ptr<Core::Capability>& raidSource,
                                    const Common::shared_ptr<Core::Device>& arrayController,
                                    const Common::shared_ptr<Core::Device>& cachingArray,
                                    const Common::shared_ptr<Core::Device>& primary,
                                    const Common::shared_ptr<Core::Capability>& parent);
};

}  // namespace Operations

#endif
