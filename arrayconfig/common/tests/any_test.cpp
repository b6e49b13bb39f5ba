#include "common/any.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdio>
#include <string>

#include "common/containers.h"
#include "common/pointers.h"

namespace any_test {

namespace {

using Common::Any;
using Common::string;

template <typename T>
std::string textOf(const T& value)
{
    return Any::Value<T>(value).toString().c_str();
}

std::string printed(const char* format, auto value)
{
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, format, value);
    return buffer;
}

TEST(CommonAny, NumberTextsMatchPrintf)
{
    EXPECT_EQ(textOf<int>(-42), printed("%d", -42));
    EXPECT_EQ(textOf<int>(INT_MIN), printed("%d", INT_MIN));
    EXPECT_EQ(textOf<unsigned char>(255), printed("%u", 255u));
    EXPECT_EQ(textOf<unsigned short>(65535), printed("%u", 65535u));
    EXPECT_EQ(textOf<unsigned int>(UINT_MAX), printed("%u", UINT_MAX));
    EXPECT_EQ(textOf<unsigned long>(ULONG_MAX), printed("%lu", ULONG_MAX));
    EXPECT_EQ(textOf<unsigned long long>(0), "0");
    EXPECT_EQ(textOf<unsigned long long>(ULLONG_MAX), "18446744073709551615");
    EXPECT_EQ(textOf<double>(1.5), printed("%f", 1.5));
    EXPECT_EQ(textOf<double>(-0.125), printed("%f", -0.125));
}

TEST(CommonAny, TextsOfTexts)
{
    EXPECT_EQ(textOf<string>(string("held")), "held");
    const char* text = "c text";
    EXPECT_EQ(textOf<const char*>(text), "c text");
    Common::map<unsigned short, unsigned short> m;
    m[1] = 2;
    EXPECT_EQ(textOf(m), "");
    Any::Value<string> held{string("shared")};
    EXPECT_STREQ(held.toString().c_str(), "shared");
}

TEST(CommonAny, Equality)
{
    const char first[] = "same";
    const char second[] = "same";
    Any::Value<const char*> a(first), b(second), c(first);
    EXPECT_FALSE(a.equals(b));  // equal texts at different addresses
    EXPECT_TRUE(a.equals(c));

    EXPECT_TRUE(Any::Value<int>(3).equals(Any::Value<int>(3)));
    EXPECT_FALSE(Any::Value<int>(3).equals(Any::Value<int>(4)));
    EXPECT_FALSE(Any::Value<int>(3).equals(Any::Value<unsigned int>(3)));  // different held type
    EXPECT_TRUE(Any::Value<string>(string("x")).equals(Any::Value<string>(string("x"))));
    EXPECT_FALSE(Any::Value<string>(string("x")).equals(Any::Value<string>(string("X"))));

    Common::map<unsigned short, unsigned short> m;
    Any::Value<Common::map<unsigned short, unsigned short>> mapValue(m), twin(m);
    EXPECT_TRUE(mapValue.equals(mapValue));  // only the very same object
    EXPECT_FALSE(mapValue.equals(twin));
}

TEST(CommonAny, HoldsAndReadsBack)
{
    Any empty;
    EXPECT_TRUE(empty.empty());
    EXPECT_EQ(empty.type(), typeid(void));
    EXPECT_TRUE(empty.toString().empty());
    EXPECT_EQ(empty.get<int>(), nullptr);

    Any number(static_cast<unsigned short>(7));
    EXPECT_EQ(number.type(), typeid(unsigned short));
    ASSERT_NE(number.get<unsigned short>(), nullptr);
    EXPECT_EQ(*number.get<unsigned short>(), 7);
    EXPECT_EQ(number.get<int>(), nullptr);
    EXPECT_STREQ(number.toString().c_str(), "7");

    Any literal("flag");  // a literal is held as its pointer
    EXPECT_EQ(literal.type(), typeid(const char*));
}

TEST(CommonAny, CopiesCloneTheValue)
{
    Any original(string("text"));
    Any copy(original);
    ASSERT_NE(copy.content(), nullptr);
    EXPECT_NE(copy.content(), original.content());
    EXPECT_TRUE(copy.content()->equals(*original.content()));
    EXPECT_EQ(copy.get<string>()->c_str(), original.get<string>()->c_str());  // strings share

    Any number(5);
    Any assigned(1.0);
    assigned = number;
    EXPECT_EQ(assigned.type(), typeid(int));
    *assigned.get<int>() = 6;
    EXPECT_EQ(*number.get<int>(), 5);

    Any empty;
    assigned = empty;
    EXPECT_TRUE(assigned.empty());
    Any copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.empty());
}

// Deleting the held value before cloning it read freed memory.
TEST(CommonAny, SelfAssignmentKeepsTheValue)
{
    Any value(string("kept"));
    const Any::ValueInterface* before = value.content();
    Any& alias = value;
    value = alias;
    EXPECT_EQ(value.content(), before);
    EXPECT_STREQ(value.toString().c_str(), "kept");
}

struct Base {
    virtual ~Base() = default;
    virtual Common::shared_ptr<Base> clone() const = 0;
    virtual const char* kind() const { return "base"; }
    int number = 0;
};

struct Leaf : Common::CloneableInherit<Base, Common::shared_ptr<Base>, Leaf> {
    const char* kind() const override { return "leaf"; }
    string label;
};

TEST(CommonCloneable, CloneCopiesTheDerivedObject)
{
    Leaf leaf;
    leaf.number = 12;
    leaf.label = "L1";
    const Base& asBase = leaf;
    Common::shared_ptr<Base> copy = asBase.clone();
    EXPECT_EQ(copy.useCount(), 1);
    EXPECT_NE(copy.get(), &asBase);
    EXPECT_STREQ(copy->kind(), "leaf");
    EXPECT_EQ(copy->number, 12);
    EXPECT_STREQ(dynamic_cast<Leaf*>(copy.get())->label.c_str(), "L1");
}

}  // namespace

}  // namespace any_test
