// Whether the configuration can grow on a device: a data device at all, no
// controller in HBA mode, a new array from unassigned drives, a new logical
// drive on an array, unused space or unassigned drives below a controller.
#ifndef ARRAYCONFIG_SCHEMA_FILTERS_CREATION_FILTERS_H
#define ARRAYCONFIG_SCHEMA_FILTERS_CREATION_FILTERS_H

#include <cstdint>

#include "common/pointers.h"
#include "core/device.h"
#include "core/device_operation.h"

// The most logical drives the controller's BMIC access allows; a device
// without that access allows none.
std::uint64_t maxLogicalDrivesOf(const Common::shared_ptr<Core::Device>& controller);

// An array or logical drive passes only as the data kind; with m_caching an
// array passes only as a cache array. Every other device passes.
class FilterIsDataLogicalDevice : public Core::Filter {
public:
    explicit FilterIsDataLogicalDevice(bool caching = false) : m_caching(caching) {}

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;

private:
    const bool m_caching;
};

// The array controllers of the owning controller are discovered and none runs
// in HBA mode. Their status is FilterControllerStatus's business.
class FilterControllerStatusHBAMode : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// A new array can be made on a storage system or array controller: its
// controllers discovered and in order, none in HBA mode, the controller not
// remote, below its logical-drive limit, with unassigned drives to build from
// and its encryption configuration not locked.
class FilterCreateArray : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// A new logical drive fits on the array: a data array (or a cache array when
// caching) of controllers in order, the array in order, the logical-drive
// limit not reached, the next data offset addressable and room for at least
// two cylinders.
class FilterCreateLogicalDrive : public Core::Filter {
public:
    // Fewer usable blocks than two whole cylinders of 255 heads and 63
    // sectors leave no room worth a logical drive.
    static constexpr std::uint64_t MIN_CREATABLE_BLOCKS = 2ull * 255 * 63;
    // Without drives beyond 2 TiB a logical drive cannot start past a 32-bit
    // block number.
    static constexpr std::uint64_t SMALL_DRIVE_OFFSET_LIMIT = 0xFFFFFFFFull;
    // The stripe unit asked for when the controller reports none.
    static constexpr std::uint16_t DEFAULT_STRIPE_SIZE = 16;

    explicit FilterCreateLogicalDrive(bool ignoreLogicalDriveLimit = false, bool caching = false)
        : m_ignoreLogicalDriveLimit(ignoreLogicalDriveLimit), m_caching(caching)
    {
    }

    Core::FilterReturn apply(Common::shared_ptr<Core::Device> array) override;

private:
    const bool m_ignoreLogicalDriveLimit;
    const bool m_caching;
};

// Some array at or below the device can take a new logical drive.
class FilterConfigureUnusedSpace : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

// A new array can be made from unassigned drives of the owning controller.
class FilterConfigureUnassignedPhysicalDrive : public Core::Filter {
public:
    Core::FilterReturn apply(Common::shared_ptr<Core::Device> device) override;
};

#endif
