/*
 * Checks the error table as data: three tests walk ERROR_ROWS and hold every row to the same
 * rules, and the last looks up chosen numbers through findError. Numbers and names must be unique,
 * numbers must rise from above zero, and names must begin with ERROR_ or WARNING_. A row without
 * text also needs its number in NUMBERS_WITHOUT_TEXT.
 */
#include "common/error_catalogue.h"

#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

namespace error_catalogue_test {

namespace {

using ErrorCatalogue::ERROR_ROWS;
using ErrorCatalogue::ErrorRow;

// The numbers that are reported without a standard text, on purpose: the
// error file shows the number and the detail alone.
const std::set<int> NUMBERS_WITHOUT_TEXT = {2877};

}  // namespace

TEST(ErrorCatalogue, GivesEveryNumberOneNameAndEveryNameOneNumber)
{
    std::map<int, std::string> nameOfNumber;
    std::map<std::string, int> numberOfName;
    for (const ErrorRow& row : ERROR_ROWS) {
        // Stops the test here, because building a std::string from a null name below is undefined.
        ASSERT_NE(row.name, nullptr) << row.number;
        // emplace leaves an existing entry in place and returns it, so the message can show the
        // earlier holder of the number.
        const auto number = nameOfNumber.emplace(row.number, row.name);
        EXPECT_TRUE(number.second) << row.number << " is both " << number.first->second << " and " << row.name;
        const auto name = numberOfName.emplace(row.name, row.number);
        EXPECT_TRUE(name.second) << row.name << " is both " << name.first->second << " and " << row.number;
    }
}

TEST(ErrorCatalogue, GivesEveryNumberItsTextButThoseReportedWithoutOne)
{
    std::set<int> withoutText;
    for (const ErrorRow& row : ERROR_ROWS) {
        if (row.text == nullptr) {
            withoutText.insert(row.number);
            continue;
        }
        EXPECT_GT(std::strlen(row.text), 0u) << row.name << " has an empty text; null marks a number without one";
    }
    // Comparing whole sets works both ways: a row that loses its text fails, and so does a listed
    // number that gains one or leaves the table.
    EXPECT_EQ(withoutText, NUMBERS_WITHOUT_TEXT);
}

TEST(ErrorCatalogue, NamesSayErrorOrWarningAndRowsAscend)
{
    // Starting at 0 makes the first number positive, and the strict comparison below also rejects
    // repeats.
    int previous = 0;
    for (const ErrorRow& row : ERROR_ROWS) {
        const std::string name = row.name;
        // With a start position of 0, rfind can match only at the beginning, which makes this a
        // prefix test.
        EXPECT_TRUE(name.rfind("ERROR_", 0) == 0 || name.rfind("WARNING_", 0) == 0) << name;
        EXPECT_GT(row.number, previous) << name;
        previous = row.number;
    }
}

TEST(ErrorCatalogue, FindsTheRowOfANumber)
{
    const struct {
        int number;
        const char* name;
        const char* text;
    } cases[] = {
        {2817, "ERROR_INVALID_ACTION", "Invalid Action"},
        {3012, "ERROR_SIZE_CONFLICT", "Cannot specify more than one volume size parameter"},
        {3036, "ERROR_CANNOT_DELETE", "Cannot delete Logical Drive"},
        {3018, "ERROR_DRIVE_STEP", "Invalid number of physical disks"},
        {4011, "WARNING_FIRST_DRIVE_RESET_SETTINGS",
         "The first logical drive of the controller set these controller settings to their defaults"},
        {4012, "WARNING_CLEAR_RESET_SETTINGS",
         "Clearing the configuration set these controller settings to their defaults"},
    };
    for (const auto& c : cases) {
        const ErrorRow* row = ErrorCatalogue::findError(c.number);
        ASSERT_NE(row, nullptr) << c.number;
        EXPECT_STREQ(row->name, c.name);
        EXPECT_STREQ(row->text, c.text);
    }
    // A null row means an unknown number, while a row with null text is a known number without
    // one; callers must tell the two apart.
    ASSERT_NE(ErrorCatalogue::findError(ErrorCatalogue::ERROR_TOO_FEW_SPARES), nullptr);
    EXPECT_EQ(ErrorCatalogue::findError(ErrorCatalogue::ERROR_TOO_FEW_SPARES)->text, nullptr);
    // 2822 falls in a gap between known numbers and 0 lies below them all; both give null.
    EXPECT_EQ(ErrorCatalogue::findError(2822), nullptr);
    EXPECT_EQ(ErrorCatalogue::findError(0), nullptr);
}

}  // namespace error_catalogue_test
