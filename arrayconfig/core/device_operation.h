// The base of every operation, its arguments and re-enumeration context, the
// check of its arguments against its capability tree, and the filters that
// tell whether an operation is available on a device.
#ifndef ARRAYCONFIG_CORE_DEVICE_OPERATION_H
#define ARRAYCONFIG_CORE_DEVICE_OPERATION_H

#include "common/allocator.h"
#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"
#include "core/attributes.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_association.h"
#include "core/operation_return.h"

namespace Core {

// What an operation may consult while a re-enumeration runs it: the phase
// (1 in the first passes, 2 in the late read pass) and text values.
class OperationContext {
public:
    // Key of the unique identifier of the device a re-enumeration started at.
    static const Common::string ATTR_NAME_REENUMERATE_SOURCE_DEVICE_ID;

    explicit OperationContext(int phase);

    void setPhase(int phase) { m_phase = phase; }
    int getPhase() const { return m_phase; }
    bool isLatePass() const { return m_phase == 2; }

    void setValue(const Common::string& key, const Common::string& value);
    // The empty text when absent.
    Common::string getValue(const Common::string& key) const;
    bool hasValue(const Common::string& key) const;

private:
    int m_phase;
    Common::map<Common::string, Common::string> m_values;
};

// The answer of a filter: available (new results are), or not with
// ATTR_NAME_UNAVAILABLE_REASON in the attributes. A composite filter takes
// over a sub-filter's answer by assigning the sub-result to its own.
class FilterReturn : public AttributePublisher, public AttributeSource {
public:
    using AttributePublisher::publishAttribute;
    using AttributeSource::publishAttribute;

    FilterReturn();
    FilterReturn(const FilterReturn& other) = default;
    FilterReturn& operator=(const FilterReturn& other) = default;
    ~FilterReturn() override = default;

    bool isAvailable() const { return m_available; }
    // A filter that turns a refusal back into availability sets the flag and
    // withdraws the reason itself.
    void setAvailable(bool available) { m_available = available; }
    // Clears the flag and publishes the reason, replacing an earlier one.
    FilterReturn& setUnavailableReason(const char* reason);

private:
    bool m_available;
};

// Filters come from the global pool. An operation's own filter combines the
// shared filters by applying them in turn inside its own apply.
class Filter : public Common::GlobalStaticAllocator {
public:
    Filter() = default;
    virtual ~Filter();

    virtual FilterReturn apply(Common::shared_ptr<Device> device) = 0;
    // apply with a copy of the pointer.
    FilterReturn evaluate(const Common::shared_ptr<Device>& device);

protected:
    // Sub-filters, released with the filter.
    Common::list<Common::shared_ptr<Filter> > m_filters;
};

// The default filter: available everywhere, no attributes.
class NullFilter : public Filter {
public:
    FilterReturn apply(Common::shared_ptr<Device> device) override;
};

class DeviceOperation : public VisitorDevice, public AttributePublisher, public DevicePublisher {
public:
    // The action code of an argument entry. Operations that walk their
    // arguments consider only eActionApply entries.
    enum EnAction {
        // The argument check's entry for the default value of a relative class.
        eActionRelativeDefault = 1,
        // The argument check's entry for every other value of a relative class.
        eActionRelativeOther = 4,
        // The value is to be used: every caller sets this, and so does the
        // argument check for the defaults it fills in.
        eActionApply = 8,
    };

    typedef Common::pair<EnAction, AttributePair> Argument;
    typedef Common::list<Argument> ArgumentList;

    // Results of validateArguments, in rising severity.
    static constexpr int ARGUMENTS_VALID = 0;
    static constexpr int ARGUMENT_MISSING = 1;
    static constexpr int ARGUMENT_INVALID = 2;

    // Phase mask bits: the passes of a re-enumeration that run the operation.
    // An operation of mask PHASES_ON_REQUEST runs only when asked for.
    static constexpr int PHASES_ON_REQUEST = 0;
    static constexpr int PHASE_DISCOVERY_PASS = 1 | 2;
    static constexpr int PHASE_ASSOCIATION_PASS = 4;
    static constexpr int PHASE_LATE_READ_PASS = 8;
    // The mask of nearly every operation: the discovery-and-read and the
    // association passes, not the late read pass.
    static constexpr int PHASES_FIRST_PASSES = PHASE_DISCOVERY_PASS | PHASE_ASSOCIATION_PASS;

    // The kinds getKind answers.
    static constexpr int KIND_READ = 0;
    static constexpr int KIND_WRITE = 1;
    static constexpr int KIND_DISCOVER = 2;
    static constexpr int KIND_ASSOCIATION = 3;

    explicit DeviceOperation(int phaseMask);
    ~DeviceOperation() override = 0;

    // visit (from VisitorDevice) is not overridden here: it dispatches
    // through the device's accept to the visit of the device's class.

    // The default is an empty plain node.
    virtual Common::shared_ptr<Capability> buildCapabilities(Common::shared_ptr<Device> device);
    // The operation's OPERATION_ constant text.
    virtual Common::string getName() const = 0;
    // One of the KIND_ values.
    virtual int getKind() const = 0;
    // A new filter object; the default is a NullFilter.
    virtual Common::shared_ptr<Filter> pFilterImpl() const;

    // Removes the earliest entry equal to the given one (same action, same
    // name, same held type and equal value), then appends a copy.
    void setArgument(const Argument& argument);
    bool hasArgument(const Common::string& name) const;
    // The first entry of that name, whatever its action; the empty text when
    // there is none.
    AttributeValue getArgument(const Common::string& name) const;
    Common::string getArgumentString(const Common::string& name) const;
    bool hasArgumentWithValue(const Common::string& name, const Common::string& text) const;
    ArgumentList::iterator argumentsBegin() { return m_arguments.begin(); }
    ArgumentList::iterator argumentsEnd() { return m_arguments.end(); }
    ArgumentList::const_iterator argumentsBegin() const { return m_arguments.begin(); }
    ArgumentList::const_iterator argumentsEnd() const { return m_arguments.end(); }
    // Operation objects are shared by every device of a class and keep their
    // arguments until cleared: performing clears them after every run,
    // successful or not, and a caller that sets arguments and then does not
    // perform must clear them, or they would reach the next device.
    void clearArguments();

    Common::shared_ptr<OperationContext> getContext() const { return m_context; }
    void setContext(const Common::shared_ptr<OperationContext>& context) { m_context = context; }
    int getPhaseMask() const { return m_phaseMask; }
    Common::shared_ptr<Filter> getFilter() const { return pFilterImpl(); }

    // Checks the arguments against buildCapabilities(device) and fills in the
    // defaults of arguments not given. ARGUMENT_INVALID when a given value
    // matches no listed value of a closed class, or lies outside the bounds
    // of an open class; else ARGUMENT_MISSING when an argument without a
    // default is not given; else ARGUMENTS_VALID.
    int validateArguments(const Common::shared_ptr<Device>& device);
    // The same check, with the name of the argument behind a non-zero result
    // (the first one of that severity) in offendingArgument.
    int validateArguments(const Common::shared_ptr<Device>& device, Common::string& offendingArgument);
    // The check as a result callers can return as it is: success, or
    // ATTR_VALUE_STATUS_ARGUMENT_INVALID / ATTR_VALUE_STATUS_ARGUMENT_MISSING
    // with ATTR_NAME_ARGUMENT_NAME.
    OperationReturn checkArguments(const Common::shared_ptr<Device>& device);

private:
    int m_phaseMask;
    ArgumentList m_arguments;
    Common::shared_ptr<OperationContext> m_context;
};

}  // namespace Core

#endif
