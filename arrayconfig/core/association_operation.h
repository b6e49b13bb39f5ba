// The base of the association operations: each links the device it runs on
// with the devices of its partner type below a search root that a predicate
// accepts, under the predicate's association name, in one direction or both.
#ifndef ARRAYCONFIG_CORE_ASSOCIATION_OPERATION_H
#define ARRAYCONFIG_CORE_ASSOCIATION_OPERATION_H

#include "common/allocator.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/device.h"
#include "core/device_operation.h"

namespace Core {

// Marks the operations that publish associations.
class DeviceAssociationPublisher {
public:
    virtual ~DeviceAssociationPublisher() = default;
};

class DeviceAssociationOperation : public DeviceOperation, public DeviceAssociationPublisher {
public:
    // Link-mask bits of a predicate.
    static constexpr int LINK_CANDIDATE_LISTS_DEVICE = 1;
    static constexpr int LINK_DEVICE_LISTS_CANDIDATE = 2;
    static constexpr int LINK_BOTH = LINK_CANDIDATE_LISTS_DEVICE | LINK_DEVICE_LISTS_CANDIDATE;

    // Decides, for the device an operation runs on and one candidate, whether
    // the pair is linked under its association name. Concrete association
    // operations make their predicates as local objects for one run.
    class AssociationPredicate : public Common::GlobalStaticAllocator {
    public:
        AssociationPredicate(const Common::string& associationName, int linkMask)
            : m_associationName(associationName), m_linkMask(linkMask)
        {
        }
        virtual ~AssociationPredicate() = default;

        virtual bool test(Common::shared_ptr<Device> device, Common::shared_ptr<Device> candidate) = 0;

        Common::string getAssociationName() const { return m_associationName; }
        int getLinkMask() const { return m_linkMask; }

    private:
        Common::string m_associationName;
        int m_linkMask;
    };

    typedef Common::list<AssociationPredicate*> PredicateList;

    // Phase mask 7.
    explicit DeviceAssociationOperation(const Common::string& partnerType);
    ~DeviceAssociationOperation() override = default;

    int getKind() const override { return KIND_ASSOCIATION; }
    Common::string getPartnerType() const { return m_partnerType; }

    // `first` lists `second` under the name, once: a link already present is
    // not made again, and the association keeps its first-linked order.
    void associate(const Common::string& name, const Common::shared_ptr<Device>& first,
                   const Common::shared_ptr<Device>& second);

    // Links the device with every valid device of the partner type at or
    // below the root that the predicate accepts; returns the link steps taken
    // (those that found the link present included). An empty root is filled
    // with the mod root found upwards from the device; without one nothing is
    // linked.
    int associateByPredicate(const Common::shared_ptr<Device>& device, AssociationPredicate& predicate,
                             Common::shared_ptr<Device>& root);
    // associateByPredicate for each predicate in order, the mod root being
    // looked for at most once; the sum of their counts.
    unsigned int associateByPredicates(const Common::shared_ptr<Device>& device, const PredicateList& predicates,
                                       Common::shared_ptr<Device>& root);

private:
    // Fills an empty root with the mod root above the device; false when
    // there is none.
    static bool findSearchRoot(const Common::shared_ptr<Device>& device, Common::shared_ptr<Device>& root);

    Common::string m_partnerType;
};

}  // namespace Core

#endif
