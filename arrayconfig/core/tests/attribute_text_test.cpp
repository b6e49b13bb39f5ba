#include <gtest/gtest.h>

#include <string>

#include "core/attribute_text.h"
#include "core/device.h"
#include "testing/test_schema.h"

namespace attribute_text_test {

namespace {

const char* const STATE = "TEST_NAME_STATE";

TEST(AttributeTextTest, AnEmptyPointerGivesTheEmptyText)
{
    EXPECT_EQ(Core::attributeText(Common::shared_ptr<Core::Device>(), STATE), "");
}

TEST(AttributeTextTest, TheValueTextOrEmptyWhenAbsent)
{
    const Common::shared_ptr<Core::Device> drive(new TestSchema::Drive(0));
    drive->publishAttribute(Core::AttributePair(STATE, Core::AttributeValue(2u)));
    drive->publishAttribute(Core::AttributePair("TEST_NAME_EMBEDDED", Common::string("a\0b", 3)));

    struct Row {
        const char* label;
        std::string name;
        std::string expected;
    };
    const Row rows[] = {
        {"a number's text", STATE, "2"},
        {"an embedded zero kept", "TEST_NAME_EMBEDDED", std::string("a\0b", 3)},
        {"an absent attribute", "TEST_NAME_ABSENT", ""},
    };
    for (const Row& row : rows)
        EXPECT_EQ(Core::attributeText(drive, row.name), row.expected) << row.label;
}

}  // namespace

}  // namespace attribute_text_test
