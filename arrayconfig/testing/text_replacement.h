// Scripts of a test table written as one base script with a small change.
#pragma once

#include <cstddef>
#include <string>

#include <gtest/gtest.h>

namespace program_test {

// The text with the first occurrence of from replaced by to. A from the text
// does not hold fails the test: the row would otherwise run the base script
// unchanged and pass or fail for a reason it does not name.
inline std::string replaced(const std::string& text, const std::string& from, const std::string& to)
{
    std::string result = text;
    const std::size_t at = result.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        result.replace(at, from.size(), to);
    return result;
}

}  // namespace program_test
