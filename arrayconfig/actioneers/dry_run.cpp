#include "actioneers/dry_run.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <utility>

#include "core/attribute_text.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array.h"
#include "interface/storage_mod/initiator.h"
#include "interface/storage_mod/logical_drive.h"
#include "interface/storage_mod/physical_drive.h"
#include "interface/storage_mod/storage_system.h"
#include "common/error_catalogue.h"
#include "schema/array.h"
#include "schema/logical_drive.h"
#include "schema/physical_drive.h"
#include "schema/filters/controller_feature_filters.h"

namespace QorlDevice = Interface::QORLMod::Device;

namespace {

typedef Common::shared_ptr<Core::Device> DevicePtr;

Common::list<DevicePtr> devicesOfType(const DevicePtr& root, const char* type)
{
    Core::DeviceFinder finder(root);
    finder.addCriterion(Core::AttributePair(QorlDevice::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    Common::list<DevicePtr> found;
    finder.findAll(found, Core::DeviceFinder::SEARCH_DOWN);
    return found;
}

unsigned long long logicalDrivesListed(const DevicePtr& root)
{
    return devicesOfType(root, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE).size();
}

}  // namespace

ActioneerDevice stageRoot(const ActioneerDevice& section)
{
    const DevicePtr parent = section->getParent();
    if (parent && Core::attributeText(parent, QorlDevice::ATTR_NAME_TYPE) ==
                      Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM)
        return parent;
    return section;
}

std::vector<KeptArray> arraysTheClearKeeps(const ActioneerDevice& section)
{
    const DevicePtr root = stageRoot(section);
    std::vector<KeptArray> kept;
    for (const DevicePtr& device : devicesOfType(root, Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY))
        if (const auto* array = dynamic_cast<const Schema::Array*>(device.get()))
            if (std::vector<std::uint16_t> units = Schema::LogicalDrive::unitsLeftAfterDeletion(root, *array);
                !units.empty())
            {
                KeptArray keeps{device, 0, std::move(units), {}};
                for (const DevicePtr& drive :
                     devicesOfType(root, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE))
                    if (const auto* physical = dynamic_cast<const Schema::PhysicalDrive*>(drive.get());
                        physical != nullptr && (array->getDataDriveMap().isSet(physical->getDriveIndex()) ||
                                                array->getSpareDriveMap().isSet(physical->getDriveIndex())))
                        keeps.drives.push_back(drive);
                kept.push_back(std::move(keeps));
            }
    // The controller numbers the arrays it holds in the order of their first
    // logical drives.
    std::stable_sort(kept.begin(), kept.end(),
                     [](const KeptArray& a, const KeptArray& b) { return a.units.front() < b.units.front(); });
    for (std::size_t i = 0; i < kept.size(); ++i)
        kept[i].number = static_cast<std::uint16_t>(i);
    return kept;
}

ControllerStage::ControllerStage(ActioneerDevice section, StageStart start)
    : m_section(std::move(section)), m_root(stageRoot(m_section))
{
    for (const char* type : {Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                             Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY})
        for (const DevicePtr& device : devicesOfType(m_root, type))
            m_held.push_back(Core::attributeText(device, QorlDevice::ATTR_NAME_UNIQUE_ID));
    for (const DevicePtr& holder : {m_section, m_root})
        for (const char* name : {Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT,
                                 Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE})
            if (holder->hasAttribute(name))
                m_published.push_back({holder, {name, Core::attributeText(holder, name)}});
    // The controller counts a remote logical drive among its own, which the
    // tree lists as a remote volume: the stage's count keeps it.
    const unsigned long long listed = logicalDrivesListed(m_root);
    for (const DevicePtr& holder : {m_section, m_root})
        if (holder->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT)) {
            const unsigned long long counted = std::strtoull(
                Core::attributeText(holder, Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT)
                    .c_str(),
                nullptr, 10);
            m_countedBeyondTree.push_back({holder, counted > listed ? counted - listed : 0});
        }
    if (start == StageStart::CLEARED)
        unhangConfiguration();
    // The clear resets the controller's settings, which turns presentation
    // off. A storage system that presents its drives keeps the state, also
    // one that holds no logical drive and so publishes none yet.
    for (const DevicePtr& holder : {m_section, m_root})
        if ((holder->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE) ||
             (Core::attributeText(holder, QorlDevice::ATTR_NAME_TYPE) ==
                  Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
              FilterIsSSP2Controller().apply(holder).isAvailable())) &&
            (m_presentationHolders.empty() || m_presentationHolders.front().get() != holder.get()))
            m_presentationHolders.push_back(holder);
    if (!m_presentationHolders.empty())
        m_presentation = Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED;
    // A box that presents its drives and lists no host yet: also one whose
    // state the stage as it is cannot know, which holds no logical drive.
    m_hostsUnseen = !m_presentationHolders.empty() &&
                    devicesOfType(m_root, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR).empty();
    // As it is, the state stays the one the controller holds.
    if (start == StageStart::AS_IT_IS) {
        m_presentationKnown = m_presentationHolders.empty();
        for (const DevicePtr& holder : m_presentationHolders)
            if (!m_presentationKnown &&
                holder->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE)) {
                m_presentation = Core::attributeText(holder, Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE);
                m_presentationKnown = true;
            }
        // Unknown, the stage publishes none: the steps that go by it leave
        // it to the run.
        if (!m_presentationKnown)
            m_presentationHolders.clear();
    }
    refresh();
    // The steps, and an operation that configures the controller by itself,
    // read it again as they go: on the stage their re-reads are this
    // listing.
    m_mark.emplace(m_root, [this] { refresh(); });
}

void ControllerStage::clear()
{
    unhangConfiguration();
    if (!m_presentationHolders.empty())
        m_presentation = Interface::StorageMod::StorageSystem::ATTR_VALUE_SSP_STATE_DISABLED;
    refresh();
}

void ControllerStage::unhangConfiguration()
{
    // What the clear keeps stays on the stage as the clear leaves it: an
    // array that holds a logical drive the clear does not delete, with its
    // drives, numbered again, and only that drive's unit in its map.
    const std::vector<KeptArray> kept = arraysTheClearKeeps(m_section);
    const auto keptArray = [&kept](const DevicePtr& device) {
        return std::any_of(kept.begin(), kept.end(),
                           [&device](const KeptArray& array) { return array.array.get() == device.get(); });
    };
    for (const char* type : {Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                             Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY})
        for (const DevicePtr& device : devicesOfType(m_root, type))
            if (const DevicePtr holder = device->getParent(); holder && !keptArray(device))
                holder->unpublishDevice(device);
    for (const KeptArray& array : kept) {
        auto& staged = dynamic_cast<Schema::Array&>(*array.array);
        const LogicalDriveMap units = staged.getLogicalDriveMap();
        for (std::uint64_t unit = 0; unit < units.byteSize() * 8 && unit <= 0xFFFF; ++unit)
            if (units.isSet(unit) &&
                std::find(array.units.begin(), array.units.end(), static_cast<std::uint16_t>(unit)) == array.units.end())
                staged.removeLogicalDrive(static_cast<std::uint16_t>(unit));
        staged.setArrayNumber(array.number);
    }
    const auto inKeptArray = [&kept](const DevicePtr& drive) {
        return std::any_of(kept.begin(), kept.end(), [&drive](const KeptArray& array) {
            return std::any_of(array.drives.begin(), array.drives.end(),
                               [&drive](const DevicePtr& kept) { return kept.get() == drive.get(); });
        });
    };
    for (const DevicePtr& drive :
         devicesOfType(m_root, Interface::StorageMod::PhysicalDrive::ATTR_VALUE_TYPE_PHYSICAL_DRIVE)) {
        const std::string role =
            Core::attributeText(drive, Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE);
        if ((role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_DATA &&
             role != Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_SPARE) ||
            inKeptArray(drive))
            continue;
        drive->publishAttribute(Core::AttributePair(
            Interface::StorageMod::PhysicalDrive::ATTR_NAME_DRIVE_TYPE,
            Core::AttributeValue(Interface::StorageMod::PhysicalDrive::ATTR_VALUE_DRIVE_TYPE_UNASSIGNED)));
        drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_DATA_DRIVE);
        drive->removeAssociation(Interface::StorageMod::Array::ASSOCIATION_SPARE_DRIVE);
    }
}

ControllerStage::~ControllerStage()
{
    m_mark.reset();
    for (const auto& [holder, host] : m_unsoughtHosts)
        holder->publishDevice(host);
    for (const auto& [holder, attribute] : m_published)
        holder->publishAttribute(Core::AttributePair(
            attribute.first.c_str(),
            Core::AttributeValue(Common::string(attribute.second.c_str(), attribute.second.size()))));
    Core::Device::ReenumeratePredicate everything;
    m_section->reenumerate(everything);
    for (const char* type : {Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE,
                             Interface::StorageMod::Array::ATTR_VALUE_TYPE_ARRAY})
        for (const DevicePtr& device : devicesOfType(m_root, type))
            if (std::find(m_held.begin(), m_held.end(),
                          Core::attributeText(device, QorlDevice::ATTR_NAME_UNIQUE_ID)) == m_held.end())
                if (const DevicePtr holder = device->getParent())
                    holder->unpublishDevice(device);
}

bool ControllerStage::followHostDiscovery()
{
    // A box that holds no logical drive refuses the discovery of its hosts,
    // and the run's readings after its clear list none: the stage's neither,
    // until a logical drive made on it has the box seek them again.
    m_hostsSought =
        !m_root->hasUnavailableOperation(Interface::StorageMod::StorageSystem::OPERATION_DISCOVER_INITIATORS);
    if (m_hostsSought == m_unsoughtHosts.empty())
        return false;
    if (m_hostsSought) {
        for (const auto& [holder, host] : m_unsoughtHosts)
            holder->publishDevice(host);
        m_unsoughtHosts.clear();
        return true;
    }
    for (const DevicePtr& host : devicesOfType(m_root, Interface::StorageMod::Initiator::ATTR_VALUE_TYPE_INITIATOR))
        if (const DevicePtr holder = host->getParent()) {
            holder->unpublishDevice(host);
            m_unsoughtHosts.push_back({holder, host});
        }
    return !m_unsoughtHosts.empty();
}

void ControllerStage::refresh()
{
    // The count first: the operations' filters read it as they list the
    // operations the staged tree offers. Nothing is read from the
    // controller: its attributes are the stage's (presentation off, say).
    const unsigned long long listed = logicalDrivesListed(m_root);
    for (const DevicePtr& holder : {m_section, m_root}) {
        if (!holder->hasAttribute(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT))
            continue;
        unsigned long long count = listed;
        for (const auto& [counter, beyond] : m_countedBeyondTree)
            if (counter.get() == holder.get())
                count = listed + beyond;
        holder->publishAttribute(
            Core::AttributePair(Interface::StorageMod::StorageSystem::ATTR_NAME_LOGICAL_DRIVE_COUNT,
                                Core::AttributeValue(Common::string(std::to_string(count).c_str()))));
    }
    // The operations are listed as they are next asked for, once the
    // presentation state is the stage's again: a discovery's filter takes
    // it away as the listing passes.
    class DeferredListing : public Schema::Array::StagedListing {
    public:
        bool deferOperationLists() override { return true; }
        // Every array on the stage is one the run made. Until its first
        // logical drive is written, the run's reading of the controller
        // reads such an array from what the tree holds of its drives (its
        // free space among them), and the stage's must too: unread, a new
        // array offers no room for a logical drive, and the steps after it
        // meet a controller with none. Once it holds one, the stage keeps
        // what its creation in the tree alone published, which a read would
        // ask of the controller.
        bool includeReadOperation(DevicePtr device, const Common::string&) override
        {
            return dynamic_cast<const Schema::Array*>(device.get()) != nullptr &&
                   devicesOfType(device, Interface::StorageMod::LogicalDrive::ATTR_VALUE_TYPE_LOGICAL_DRIVE).empty();
        }
    } listing;
    m_root->reenumerate(listing);
    for (const DevicePtr& holder : m_presentationHolders)
        holder->publishAttribute(
            Core::AttributePair(Interface::StorageMod::StorageSystem::ATTR_NAME_SSP_STATE,
                                Core::AttributeValue(Common::string(m_presentation.c_str(), m_presentation.size()))));
    // Hosts taken out or put back change the tree, which is listed again.
    if (followHostDiscovery())
        refresh();
}

void ControllerStage::setPresentation(const std::string& state)
{
    if (m_presentationHolders.empty())
        return;
    m_presentation = state;
    refresh();
}

DryRun::DryRun(CActioneer& actioneer, const ScriptControllerSection& record, StageStart start)
    : m_actioneer(actioneer),
      m_runErrors(actioneer.m_error),
      m_createdArrays(actioneer.m_createdArrays),
      m_errors(""),
      m_start(start),
      m_fuse(std::in_place),
      m_stage(record.device(), start)
{
    // The run's own context: its entries name the controller or not as the
    // run's do.
    m_errors.shareControllerContext(*m_runErrors);
    m_actioneer.m_error = &m_errors;
    m_actioneer.m_dryRun = this;
}

DryRun::~DryRun()
{
    m_fuse.reset();
    m_runErrors->takeErrorsFrom(m_errors);
    m_actioneer.m_error = m_runErrors;
    m_actioneer.m_dryRun = nullptr;
    m_actioneer.m_createdArrays = m_createdArrays;
}

bool DryRun::sentNothing()
{
    const auto times = [](std::size_t count) { return std::to_string(count) + (count == 1 ? " time" : " times"); };
    const std::string check = m_start == StageStart::CLEARED ? "the check before the clear"
                                                             : "the check before the first write";
    const std::size_t refused = m_fuse->refusals() + m_refusedSends;
    if (refused != 0)
        m_errors.addError(ErrorCatalogue::ERROR_COMMAND_FAILED,
                          ", internal error: " + check + " tried to write to the controller " +
                              times(refused) + "; the write was refused and nothing was written");
    if (m_refusedReads != 0)
        m_errors.addError(ErrorCatalogue::ERROR_COMMAND_FAILED,
                          ", internal error: " + check + " tried to read again a device it does not stage " +
                              times(m_refusedReads) + "; the read was refused and nothing was read");
    if (m_refusedControllerReads != 0)
        m_errors.addError(ErrorCatalogue::ERROR_COMMAND_FAILED,
                          ", internal error: " + check + " tried to read the controller it stages from the hardware " +
                              times(m_refusedControllerReads) + "; the read was refused and nothing was read");
    return refused == 0 && m_refusedReads == 0 && m_refusedControllerReads == 0;
}

bool CActioneer::judgeOnStage(const std::vector<ScriptControllerSection*>& sections,
                                  const std::function<bool(ScriptControllerSection*)>& applySection,
                                  const std::function<bool(bool, CError&)>& whileStaged, StageStart start)
{
    const ActioneerDevice controller = sections.front()->device();
    DryRun dry(*this, *sections.front(), start);
    bool ok = true;
    // Each section reads the controller as the one before left it.
    for (size_t i = 0; i < sections.size() && ok; ++i) {
        if (i > 0)
            readAgain(controller);
        ok = applySection(sections[i]);
    }
    if (whileStaged)
        ok = whileStaged(ok, dry.errors());
    return dry.sentNothing() && ok && !dry.errors().hasErrors();
}
