/*
 * Builds operation results whose outcome lives entirely in the status attribute, and lets lists of
 * them be held as generic values. The constructors publish that attribute and isSuccess compares
 * it with the success text. The list traits rely on isSuccess alone for equality, so other details
 * never influence it.
 */
#include "core/attributes.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/operation_return.h"

namespace QorlReturn = Interface::QORLMod::OperationReturn;

namespace Core {

OperationReturn::OperationReturn()
{
    AttributeSource::publishAttribute(AttributePair(QorlReturn::ATTR_NAME_STATUS,
                                                    QorlReturn::ATTR_VALUE_STATUS_SUCCESS));
}

// The text is stored as given, with no check against known statuses.
OperationReturn::OperationReturn(const Common::string& status)
{
    AttributeSource::publishAttribute(AttributePair(QorlReturn::ATTR_NAME_STATUS, AttributeValue(status)));
}

OperationReturn::OperationReturn(const char* status)
{
    AttributeSource::publishAttribute(AttributePair(QorlReturn::ATTR_NAME_STATUS, AttributeValue(status)));
}

bool OperationReturn::isSuccess() const
{
    return getValueString(QorlReturn::ATTR_NAME_STATUS) == QorlReturn::ATTR_VALUE_STATUS_SUCCESS;
}

}  // namespace Core

namespace Common {

string AnyValueTraits<Common::list<Core::OperationReturn> >::toString(const Common::list<Core::OperationReturn>& value)
{
    string text;
    bool first = true;
    for (const Core::OperationReturn& element : value) {
        // The separator goes before every element but the first, so three elements with empty
        // texts give two spaces.
        if (!first)
            text += " ";
        text += element.toString();
        first = false;
    }
    return text;
}

// Order does not matter: success, failure equals failure, success. Two failures with different
// statuses also match.
bool AnyValueTraits<Common::list<Core::OperationReturn> >::equals(const Common::list<Core::OperationReturn>& left,
                                                                  const Common::list<Core::OperationReturn>& right)
{
    // Two empty lists pass this test, skip the loop and compare equal.
    if (left.size() != right.size())
        return false;
    for (const Core::OperationReturn& element : left) {
        bool found = false;
        for (const Core::OperationReturn& candidate : right) {
            if (candidate.isSuccess() == element.isSuccess()) {
                found = true;
                break;
            }
        }
        if (!found)
            return false;
    }
    return true;
}

}  // namespace Common
