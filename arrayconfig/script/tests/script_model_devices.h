// Small device trees for the script-model tests: a composite device of any type with
// attributes, private values, children and associations set by hand, a display-text
// table installed for the duration of a test, and capture of what a writer prints.
#pragma once

#include <cstdio>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "common/any.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_association.h"
#include "core/operation_return.h"
#include "script/script_model_readers.h"

namespace ScriptModelTest {

typedef Common::shared_ptr<Core::Device> Ptr;
typedef std::vector<std::pair<std::string, std::string> > Attributes;

class TestDevice : public Core::DeviceComposite {
public:
    TestDevice() = default;
    TestDevice(const TestDevice& other) = default;

    Common::string buildUniqueId() const override { return Common::string("TEST"); }
    Common::shared_ptr<Core::Device> clone() const override
    {
        return Common::shared_ptr<Core::Device>(new TestDevice(*this));
    }
    Core::OperationReturn accept(Core::VisitorDevice*) override { return Core::OperationReturn(); }
    // Every test device is a device of its own, so publishing never merges two.
    bool isSameDevice(const Core::Device* other) const override { return other == this; }
};

inline void set(const Ptr& device, const std::string& name, const std::string& value)
{
    device->publishAttribute(Core::AttributePair(Common::string(name.c_str()), Core::AttributeValue(
                                                                                 Common::string(value.c_str()))));
}

inline void setPrivate(const Ptr& device, const std::string& name, const std::string& value)
{
    device->publishPrivateAttribute(
        Core::PrivateAttributePair(Common::string(name.c_str()), Common::Any(Common::string(value.c_str()))));
}

// A detached device of the type ("" for none) with the attributes.
inline Ptr makeDevice(const std::string& type, const Attributes& attributes = Attributes())
{
    Ptr device(new TestDevice());
    if (!type.empty())
        set(device, "ATTR_NAME_TYPE", type);
    for (const auto& attribute : attributes)
        set(device, attribute.first, attribute.second);
    return device;
}

// Makes the device and hangs it below parent.
inline Ptr addChild(const Ptr& parent, const std::string& type, const Attributes& attributes = Attributes())
{
    Ptr child = makeDevice(type, attributes);
    parent->publishDevice(child);
    return child;
}

inline void associate(const Ptr& device, const std::string& name, const std::vector<Ptr>& linked)
{
    Common::shared_ptr<Core::DeviceAssociation> association(new Core::DeviceAssociation(Common::string(name.c_str())));
    for (const Ptr& other : linked)
        association->addDevice(other);
    device->publishAssociation(association);
}

// Installs a display-text table for one test; values it lacks are shown as themselves.
class DisplayTexts {
public:
    DisplayTexts(std::initializer_list<std::pair<const std::string, std::string> > table)
    {
        table_() = table;
        ScriptModel::setDisplayTextFormatter(&format);
    }
    ~DisplayTexts()
    {
        ScriptModel::setDisplayTextFormatter(nullptr);
        table_().clear();
    }
    DisplayTexts(const DisplayTexts&) = delete;
    DisplayTexts& operator=(const DisplayTexts&) = delete;

private:
    static std::map<std::string, std::string>& table_()
    {
        static std::map<std::string, std::string> table;
        return table;
    }
    static std::string format(const std::string&, const std::string& value)
    {
        const auto found = table_().find(value);
        return found == table_().end() ? value : found->second;
    }
};

// What the writer prints to a C stream.
inline std::string printed(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

}  // namespace ScriptModelTest
