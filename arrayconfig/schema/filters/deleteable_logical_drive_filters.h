// Whether a logical drive may be deleted, and whether a device is anything
// but the backup half of a split mirror.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_DELETEABLE_LOGICAL_DRIVE_FILTERS_H
#define ARRAYCONFIG_SCHEMA_FILTERS_DELETEABLE_LOGICAL_DRIVE_FILTERS_H

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// The array's last deletable logical drive is spared the controller, array,
// move and failed-drive checks, since deleting it moves no other drive: only
// the caching-pair, configured and in-use checks apply to it.
class FilterDeleteableLogicalDrive : public Core::Filter {
public:
    FilterDeleteableLogicalDrive() : m_forCacheDrive(false) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> logicalDrive) override;

private:
    // The instance that judges the cache drive of a primary. It skips the
    // cache-drive check of its own: a cache drive has no cache drive, and two
    // primaries naming each other as their cache would otherwise recurse
    // without end.
    explicit FilterDeleteableLogicalDrive(bool forCacheDrive) : m_forCacheDrive(forCacheDrive) {}

    // The cache drive of a primary must be deletable too, or be the last
    // deletable drive of its own cache array.
    static void checkCacheLogicalDrive(Core::FilterReturn& result, const Common::shared_ptr<Core::Device>& primary);

    const bool m_forCacheDrive;
};

// Refuses arrays and logical drives that are (orphaned) split-mirror backups.
class FilterIsNotBackupLogicalDevice : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
