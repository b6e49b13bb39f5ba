#include "schema/mod_root.h"

#include "core/attributes.h"
#include "core/device_factory.h"
#include "core/module.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/mod_root.h"

namespace Schema {

namespace {

// Roots made so far in this process; copies do not count.
unsigned int sm_instanceCount = 0;

Common::string versionText()
{
    using namespace Interface::QORLMod;
    // Each part is one byte of the library version.
    const unsigned int parts[] = {static_cast<unsigned char>(getMajorVersion()),
                                  static_cast<unsigned char>(getMinorVersion()),
                                  static_cast<unsigned char>(getBuildVersion()),
                                  static_cast<unsigned char>(getRevisionVersion())};
    Common::string text;
    for (unsigned int i = 0; i < 4; ++i) {
        if (i != 0)
            text += ".";
        text += decimalText(parts[i]);
    }
    return text;
}

Core::Device* makeRoot()
{
    return new ModRoot();
}

}  // namespace

ModRoot::ModRoot() : m_uniqueId(Common::string("MR:") + decimalText(sm_instanceCount++))
{
    publishType(*this, Interface::QORLMod::ModRoot::ATTR_VALUE_TYPE_MOD_ROOT);
    publishAttribute(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID, m_uniqueId));
    publishAttribute(Core::AttributePair(Interface::QORLMod::ModRoot::ATTR_NAME_QORLMOD_VERSION, versionText()));
}

ModRoot::ModRoot(const ModRoot& other)
    : DeviceBase<ModRoot, Core::DeviceComposite>(other), DeviceOperationRegistry<ModRoot>(other),
      PoolMarker<ModRoot, 1>(other), m_uniqueId(other.m_uniqueId)
{
}

ModRoot::~ModRoot() = default;

bool ModRoot::isSameDevice(const Core::Device* other) const
{
    const ModRoot* root = dynamic_cast<const ModRoot*>(other);
    return root != nullptr && root->m_uniqueId == m_uniqueId;
}

Common::string ModRoot::buildUniqueId() const
{
    return m_uniqueId;
}

Common::shared_ptr<Core::Device> ModRoot::getSharedThis() const
{
    // The root has no parent list entry to share a count with: the first
    // call makes the owning count, every later one shares it, and the last
    // release deletes the root. A self-owning pointer would never let go.
    if (Common::shared_ptr<Core::Device> owner = m_self.lock())
        return owner;
    Common::shared_ptr<Core::Device> owner(static_cast<Core::Device*>(const_cast<ModRoot*>(this)));
    m_self = Common::weak_ref<Core::Device>(owner);
    return owner;
}

Common::shared_ptr<Core::Device> ModRoot::clone() const
{
    ModRoot* copy = new ModRoot(*this);
    return copy->getSharedThis();
}

Core::OperationReturn ModRoot::accept(Core::VisitorDevice* visitor)
{
    return acceptVisitor<VisitorModRoot>(*this, visitor);
}

void installRootMaker()
{
    Core::DeviceFactory::setRootMaker(&makeRoot);
}

}  // namespace Schema
