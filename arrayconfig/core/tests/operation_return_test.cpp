/*
 * Checks how an OperationReturn carries its outcome: a status attribute decides isSuccess, and
 * detail attributes travel with it through copying and assignment. Lists of results are then held
 * in Common::Any to check their text and equality, and one list is stored in another result's
 * attribute and taken out again. The results are built directly, without a device or a registry.
 */
#include "core/attributes.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/operation_return.h"

#include <gtest/gtest.h>

namespace operation_return_test {

namespace {

using Core::AttributePair;
using Core::OperationReturn;

TEST(OperationReturn, SuccessOnlyForTheSuccessStatus)
{
    struct Row {
        const char* name;
        OperationReturn result;
        bool success;
    };
    // Success is an exact match on the status text. A status the core does not define counts as
    // failure, and so does the success text in lower case.
    const Row rows[] = {
        {"new result", OperationReturn(), true},
        {"explicit success", OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS), true},
        {"failure", OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE), false},
        {"deleted device",
         OperationReturn(Common::string(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_DEVICE_DELETED)), false},
        {"a module's own status", OperationReturn("ATTR_VALUE_STATUS_DEVICE_FLASH_ERROR"), false},
        {"success in other case", OperationReturn("attr_value_status_success"), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.result.isSuccess(), row.success) << row.name;

    OperationReturn fresh;
    EXPECT_STREQ(fresh.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS).c_str(),
                 "ATTR_VALUE_STATUS_SUCCESS");
    // The status is itself stored as an attribute, so a new result counts 1 although its text is
    // empty.
    EXPECT_EQ(fresh.attributeCount(), 1u);
    EXPECT_TRUE(fresh.toString().empty());
}

TEST(OperationReturn, StatusIsOverwrittenAndDetailsCopied)
{
    OperationReturn result;
    result.publishAttribute(AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                          Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_ARGUMENT_MISSING));
    OperationReturn::publishAttribute(
        result, AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME, "ATTR_NAME_X"));
    // An empty value is not stored on this path, so the attribute is absent afterwards rather than
    // present and blank.
    OperationReturn::publishAttribute(
        result, AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_LOW_LEVEL_STATUS, ""));
    EXPECT_FALSE(result.isSuccess());
    EXPECT_FALSE(result.hasAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_LOW_LEVEL_STATUS));

    OperationReturn copy(result);
    OperationReturn assigned;
    assigned = result;
    // Self-assignment must keep the attributes; an assignment that cleared its target before
    // copying would lose them here.
    assigned = assigned;
    for (const OperationReturn* same : {&copy, &assigned}) {
        EXPECT_FALSE(same->isSuccess());
        EXPECT_TRUE(
            same->hasAttributeWithValue(Interface::QORLMod::OperationReturn::ATTR_NAME_ARGUMENT_NAME, "ATTR_NAME_X"));
    }
    // Turning the copy into a success must leave the original failed, which shows that the two do
    // not share their attributes.
    copy.publishAttribute(AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_STATUS,
                                        Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_SUCCESS));
    EXPECT_FALSE(result.isSuccess());
}

TEST(OperationReturnLists, TextAndEqualityBySuccessState)
{
    Common::list<OperationReturn> mixed;
    mixed.push_back(OperationReturn());
    mixed.push_back(OperationReturn(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_FAILURE));
    Common::list<OperationReturn> reversed;
    reversed.push_back(OperationReturn("ATTR_VALUE_STATUS_NOT_SUPPORTED"));
    reversed.push_back(OperationReturn());
    Common::list<OperationReturn> allGood;
    allGood.push_back(OperationReturn());
    allGood.push_back(OperationReturn());

    Common::Any held(mixed);
    // Both results have an empty text, so what remains is the separator between them: "" + " " +
    // "".
    EXPECT_STREQ(held.toString().c_str(), " ");
    // Neither position nor the exact failure status counts: {success, failure} equals {not
    // supported, success}. A list of two successes differs, since it holds no failure.
    EXPECT_TRUE(held.content()->equals(*Common::Any(reversed).content()));
    EXPECT_FALSE(held.content()->equals(*Common::Any(allGood).content()));

    // A result list travels as an attribute value.
    OperationReturn many(Interface::QORLMod::OperationReturn::ATTR_VALUE_STATUS_OPERATION_RETURN_LIST);
    many.publishAttribute(AttributePair(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_RETURN_LIST,
                                        Core::AttributeValue(mixed)));
    // The list comes back under its own type with both results in it, the failed one included.
    Core::AttributeValue stored =
        many.getAttribute(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_RETURN_LIST);
    const Common::list<OperationReturn>* back = stored.getValue().get<Common::list<OperationReturn> >();
    ASSERT_NE(back, nullptr);
    EXPECT_EQ(back->size(), 2u);
}

}  // namespace

}  // namespace operation_return_test
