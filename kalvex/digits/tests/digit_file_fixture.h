// A fresh folder per test for the digit-file tests, removed afterwards, and
// small helpers to read whole files and build digit values.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include <unistd.h>

#include "kalvex/runtime/base/exceptions.h"

class DigitFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string name = "kalvex_digits_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                           std::to_string(::getpid());
        // A parameterised test's names hold "/": one folder, not a tree whose
        // top would stay behind.
        std::replace(name.begin(), name.end(), '/', '_');
        folder_ = std::filesystem::temp_directory_path() / name;
        std::filesystem::remove_all(folder_);
        std::filesystem::create_directories(folder_);
    }
    void TearDown() override { std::filesystem::remove_all(folder_); }

    std::wstring path(const std::string& name) const { return (folder_ / name).wstring(); }
    std::wstring folder() const { return folder_.wstring(); }
    std::string contents(const std::string& name) const { return read_all(folder_ / name); }

    static std::string read_all(const std::filesystem::path& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void write_file(const std::string& name, const std::string& bytes) const {
        std::ofstream out(folder_ / name, std::ios::binary);
        out << bytes;
    }

    std::filesystem::path folder_;
};

// Runs the action and returns the km_exception it threw (code -1 with message
// "none" when it threw nothing).
inline km_exception thrown_by(const std::function<void()>& action) {
    try {
        action();
    } catch (const km_exception& failure) {
        return failure;
    }
    return km_exception(-1, "none");
}

inline std::int32_t code_of(std::uint32_t code) { return static_cast<std::int32_t>(code); }
