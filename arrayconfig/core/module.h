// The device-model module's start-up call, its version, and the diagnostic
// dump of the whole device tree that a re-enumeration writes when the debug
// switch is on.
#ifndef ARRAYCONFIG_CORE_MODULE_H
#define ARRAYCONFIG_CORE_MODULE_H

#include "common/pointers.h"
#include "common/streams.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/operation_return.h"

namespace Interface::QORLMod {

// Sets both diagnostic switches and registers the tree-delta event source
// (a second call sets the switches again; the registration stays).
void initialize(const bool& enableDebugXMLFile, const bool& enableProfiling);

// The module version the root publishes, "6.2.25.0".
int getMajorVersion();
int getMinorVersion();
int getBuildVersion();
int getRevisionVersion();

}  // namespace Interface::QORLMod

// Writes a device and its subtree as XML-like markup: the device's type as
// the element, its attributes, available operations with their capability
// trees, unavailable-operation records, associations, then its children.
// Texts are written as they are, without escaping and without line breaks.
class VisitorDebugXML : public Core::VisitorDevice {
public:
    explicit VisitorDebugXML(const Common::shared_ptr<Common::OutputStream>& stream);
    ~VisitorDebugXML() override = default;

    // Always a success.
    Core::OperationReturn visit(Core::Device& device) override;
    void writeCapability(Core::Capability& capability);

private:
    void write(const Common::string& text);

    Common::shared_ptr<Common::OutputStream> m_stream;
};

namespace Core {

// Replaces the file Common::applicationName() + ".xml" with the dump of the
// whole tree that holds the device, from its top. A file that cannot be
// opened makes the dump write nothing.
void writeDebugXmlFile(Device& device);

}  // namespace Core

#endif
