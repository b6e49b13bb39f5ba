#include "core/module.h"

#include "common/streams.h"
#include "core/attributes.h"
#include "core/device_events.h"
#include "core/device_operation.h"
#include "core/event_threads.h"
#include "core/module_switches.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/event_source_tree_delta.h"

namespace Interface::QORLMod {

namespace {

// The module's version: 6.2.25.0.
constexpr int MAJOR_VERSION = 6;
constexpr int MINOR_VERSION = 2;
constexpr int BUILD_VERSION = 25;
constexpr int REVISION_VERSION = 0;

}  // namespace

void initialize(const bool& enableDebugXMLFile, const bool& enableProfiling)
{
    m_enableDebugXMLFile = enableDebugXMLFile;
    m_enableProfiling = enableProfiling;
    // The registry keeps the first creator of a name, so a second start-up
    // leaves the registration as it was.
    Core::EventSourceRegistry::registerCreator(
        Interface::QORLMod::EventSourceTreeDelta::EVENT_SOURCE_QORLMOD_TREE_DELTA,
        new EventSourceCreator<EventSourceQORLModTreeDelta>());
}

int getMajorVersion()
{
    return MAJOR_VERSION;
}

int getMinorVersion()
{
    return MINOR_VERSION;
}

int getBuildVersion()
{
    return BUILD_VERSION;
}

int getRevisionVersion()
{
    return REVISION_VERSION;
}

}  // namespace Interface::QORLMod

namespace {

constexpr char QUOTE[] = "\"";

}  // namespace

VisitorDebugXML::VisitorDebugXML(const Common::shared_ptr<Common::OutputStream>& stream) : m_stream(stream) {}

void VisitorDebugXML::write(const Common::string& text)
{
    if (!m_stream)
        return;
    const size_t length = text.length();
    m_stream->write(text.c_str(), length);
}

Core::OperationReturn VisitorDebugXML::visit(Core::Device& device)
{
    const Common::string type = device.getValueString(Interface::QORLMod::Device::ATTR_NAME_TYPE);
    write("<" + type + ">");

    for (Core::AttributeSource::const_iterator it = device.attributesBegin(); it != device.attributesEnd(); ++it)
        write("<Attribute " + it->first + "=" + QUOTE + it->second.getValue().toString() + QUOTE + " />");

    // The walk starts at the begin operation, which builds pending lists.
    const Common::shared_ptr<Core::Device> self = device.getSharedThis();
    for (Core::OperationList::iterator it = device.operationsBegin(); it != device.operationsEnd(); ++it) {
        const Common::shared_ptr<Core::Capability> capabilities = (*it)->buildCapabilities(self);
        write("<Operation Name=" + Common::string(QUOTE) + (*it)->getName() + QUOTE + ">");
        if (capabilities && capabilities->childrenBegin() != capabilities->childrenEnd())
            writeCapability(*capabilities);
        write("</Operation>");
    }

    for (Core::UnavailableOperationList::iterator it = device.unavailableOperationsBegin();
         it != device.unavailableOperationsEnd(); ++it) {
        write("<UnavailableOperation ");
        for (Core::AttributeSource::const_iterator attribute = (*it)->attributesBegin();
             attribute != (*it)->attributesEnd(); ++attribute)
            write(" " + attribute->first + "=" + QUOTE + attribute->second.getValue().toString() + QUOTE);
        write("/>");
    }

    for (Core::AssociationList::iterator it = device.associationsBegin(); it != device.associationsEnd(); ++it) {
        write("<Association name=" + Common::string(QUOTE) + (*it)->getName() + QUOTE + ">");
        for (Core::DeviceList::iterator linked = (*it)->devicesBegin(); linked != (*it)->devicesEnd(); ++linked)
            write(Common::string("<device ") + Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID + "=" + QUOTE +
                  (*linked)->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID) + QUOTE + " />");
        write("</Association>");
    }

    for (Core::DeviceList::iterator it = device.childrenBegin(); it != device.childrenEnd(); ++it)
        visit(**it);

    write("</" + type + ">");
    return Core::OperationReturn();
}

void VisitorDebugXML::writeCapability(Core::Capability& capability)
{
    const Common::string kind = capability.getKind();
    write("<" + kind);
    for (Core::AttributeSource::const_iterator it = capability.attributesBegin(); it != capability.attributesEnd();
         ++it)
        write(" " + it->first + "=" + QUOTE + it->second.getValue().toString() + QUOTE);
    write(">");
    for (Core::CapabilityList::iterator it = capability.childrenBegin(); it != capability.childrenEnd(); ++it)
        writeCapability(**it);
    write("</" + kind + ">");
}

namespace Core {

void writeDebugXmlFile(Device& device)
{
    // The dump covers the whole tree, not only the re-enumerated subtree.
    Device* top = &device;
    Common::shared_ptr<Device> holder;
    while (top->hasParent()) {
        Common::shared_ptr<Device> parent = top->getParent();
        if (!parent)
            break;
        holder = parent;
        top = holder.get();
    }
    const Common::string path = Common::applicationName() + ".xml";
    Common::shared_ptr<Common::OutputStream> file(new Common::OutputStreamToFile(path.c_str(), false));
    VisitorDebugXML visitor(file);
    visitor.visit(*top);
}

}  // namespace Core
