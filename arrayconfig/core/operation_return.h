// The outcome of every operation, re-enumeration step and device visit.
// Failures are data: ATTR_NAME_STATUS says what happened, the other
// attributes carry the details (constants in Interface::QORLMod::OperationReturn).
#ifndef ARRAYCONFIG_CORE_OPERATION_RETURN_H
#define ARRAYCONFIG_CORE_OPERATION_RETURN_H

#include "common/any.h"
#include "common/containers.h"
#include "common/string.h"
#include "core/attributes.h"

namespace Core {

class OperationReturn : public AttributePublisher, public AttributeSource, public Common::Convertible {
public:
    using AttributePublisher::publishAttribute;
    using AttributeSource::publishAttribute;

    // Status ATTR_VALUE_STATUS_SUCCESS.
    OperationReturn();
    // Status = the given text (modules add status values of their own).
    explicit OperationReturn(const Common::string& status);
    explicit OperationReturn(const char* status);
    OperationReturn(const OperationReturn& other) = default;
    OperationReturn& operator=(const OperationReturn& other) = default;
    ~OperationReturn() override = default;

    // Only ATTR_VALUE_STATUS_SUCCESS is success; every other status,
    // a module's own included, is not.
    bool isSuccess() const;
};

}  // namespace Core

namespace Common {

// A list of results: the elements' Convertible texts (each empty) joined by
// single spaces; equal when of the same length and every result of the left
// list has one of the same success state in the right list.
template <>
struct AnyValueTraits<Common::list<Core::OperationReturn> > {
    static string toString(const Common::list<Core::OperationReturn>& value);
    static bool equals(const Common::list<Core::OperationReturn>& left, const Common::list<Core::OperationReturn>& right);
};

}  // namespace Common

#endif
