#include "core/association_operation.h"

#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"

namespace Core {

namespace {

// The text of Interface::QORLMod::ModRoot's type, ATTR_VALUE_TYPE_MOD_ROOT.
constexpr auto& MOD_ROOT_TYPE = Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT;

// The mask every association operation is built with. Only its bit 4
// matters: the association pass is the only pass that runs them.
constexpr int ASSOCIATION_PHASE_MASK = 7;

}  // namespace

DeviceAssociationOperation::DeviceAssociationOperation(const Common::string& partnerType)
    : DeviceOperation(ASSOCIATION_PHASE_MASK), m_partnerType(partnerType)
{
}

void DeviceAssociationOperation::associate(const Common::string& name, const Common::shared_ptr<Device>& first,
                                           const Common::shared_ptr<Device>& second)
{
    if (first->hasAssociation(name)) {
        Common::shared_ptr<DeviceAssociation> association = first->getAssociation(name);
        for (DeviceList::iterator it = association->devicesBegin(); it != association->devicesEnd(); ++it)
            if (it->get() == second.get())
                return;
        association->publishDevice(second);
        return;
    }
    Common::shared_ptr<DeviceAssociation> association(new DeviceAssociation(name));
    association->publishDevice(second);
    first->publishAssociation(association);
}

bool DeviceAssociationOperation::findSearchRoot(const Common::shared_ptr<Device>& device,
                                                Common::shared_ptr<Device>& root)
{
    if (root)
        return true;
    DeviceFinder finder(device);
    finder.addCriterion(AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, MOD_ROOT_TYPE));
    root = finder.findFirst(DeviceFinder::SEARCH_UP);
    return !root.isNull();
}

int DeviceAssociationOperation::associateByPredicate(const Common::shared_ptr<Device>& device,
                                                     AssociationPredicate& predicate, Common::shared_ptr<Device>& root)
{
    if (!findSearchRoot(device, root))
        return 0;

    DeviceFinder finder(root);
    finder.addCriterion(AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, m_partnerType));
    Common::list<Common::shared_ptr<Device> > candidates;
    finder.findAll(candidates, DeviceFinder::SEARCH_DOWN);

    const Common::string name = predicate.getAssociationName();
    const int linkMask = predicate.getLinkMask();
    int count = 0;
    for (const Common::shared_ptr<Device>& candidate : candidates) {
        if (!predicate.test(device, candidate))
            continue;
        if ((linkMask & LINK_DEVICE_LISTS_CANDIDATE) != 0) {
            associate(name, device, candidate);
            ++count;
        }
        if ((linkMask & LINK_CANDIDATE_LISTS_DEVICE) != 0) {
            associate(name, candidate, device);
            ++count;
        }
    }
    return count;
}

unsigned int DeviceAssociationOperation::associateByPredicates(const Common::shared_ptr<Device>& device,
                                                               const PredicateList& predicates,
                                                               Common::shared_ptr<Device>& root)
{
    if (!findSearchRoot(device, root))
        return 0;
    unsigned int count = 0;
    for (AssociationPredicate* predicate : predicates)
        if (predicate != nullptr)
            count += static_cast<unsigned int>(associateByPredicate(device, *predicate, root));
    return count;
}

}  // namespace Core
