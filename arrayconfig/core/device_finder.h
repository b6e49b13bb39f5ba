// Searches of the device tree from one device: upwards through the parents
// (SEARCH_UP) or down through the subtree in depth-first pre-order
// (SEARCH_DOWN), for devices that carry given attribute texts, offer given
// operations, pass given filters and hold given associations.
#ifndef ARRAYCONFIG_CORE_DEVICE_FINDER_H
#define ARRAYCONFIG_CORE_DEVICE_FINDER_H

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace Core {

class DeviceFinder {
public:
    // Search directions; any other value examines the start device alone.
    static constexpr int SEARCH_UP = 1;
    static constexpr int SEARCH_DOWN = 2;

    explicit DeviceFinder(const Common::shared_ptr<Device>& start);
    virtual ~DeviceFinder() = default;

    // The device must carry the attribute with this text; a criterion of the
    // same name is replaced.
    void addCriterion(const Common::pair<Common::string, AttributeValue>& criterion);
    void addRequiredOperation(const Common::string& operationName);
    void addRequiredAssociation(const Common::string& associationName);
    void addFilter(const Common::shared_ptr<Filter>& filter);

    // The first match in search order, or an empty pointer. Devices that are
    // not valid are never examined nor searched through, whatever the finder.
    Common::shared_ptr<Device> findFirst(int direction);
    // Appends every match in search order; the list is not emptied first.
    void findAll(Common::list<Common::shared_ptr<Device> >& results, int direction);
    // The recursive step of findAll.
    virtual void find(const Common::shared_ptr<Device>& device, Common::list<Common::shared_ptr<Device> >& results,
                      int direction);

    bool matches(const Common::shared_ptr<Device>& device);

private:
    Common::shared_ptr<Device> findFirstFrom(const Common::shared_ptr<Device>& device, int direction);

    Common::shared_ptr<Device> m_start;
    AttributeMap m_criteria;
    Common::list<Common::string> m_requiredOperations;
    Common::list<Common::string> m_requiredAssociations;
    Common::list<Common::shared_ptr<Filter> > m_filters;
};

// The same searches, except that findAll also reports and searches through
// devices that are no longer valid.
class DeletedDeviceFinder : public DeviceFinder {
public:
    explicit DeletedDeviceFinder(const Common::shared_ptr<Device>& start);

    void find(const Common::shared_ptr<Device>& device, Common::list<Common::shared_ptr<Device> >& results,
              int direction) override;
};

}  // namespace Core

#endif
