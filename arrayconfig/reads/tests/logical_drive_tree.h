// A logical drive below an array controller below a root, outside any
// driver library (no handles), for feeding the logical-drive publishers.
#ifndef ARRAYCONFIG_READS_TESTS_LOGICAL_DRIVE_TREE_H
#define ARRAYCONFIG_READS_TESTS_LOGICAL_DRIVE_TREE_H

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/mod_root.h"

namespace LogicalDriveTree {

// Attribute name and expected text; an empty text expects no attribute.
typedef std::vector<std::pair<std::string, std::string>> Expectations;

// A logical drive below a controller of the given limits, outside any
// driver library (no handle): nothing here sends a command.
struct Tree {
    Common::shared_ptr<Core::Device> root{(new Schema::ModRoot())->getSharedThis()};
    Common::shared_ptr<Core::Device> controller;
    Common::shared_ptr<Core::Device> drive;

    explicit Tree(std::uint16_t maxLogical = 32, std::uint16_t maxPhysical = 128, std::uint16_t number = 0)
        : controller(new Schema::ArrayController(nullptr, false, maxLogical, maxPhysical, "table")),
          drive(new Schema::LogicalDrive(number, "", "", "", "", nullptr, false, ""))
    {
        root->publishDevice(controller);
        controller->publishDevice(drive);
    }
    Schema::LogicalDrive& get() { return dynamic_cast<Schema::LogicalDrive&>(*drive); }

    void expect(const Expectations& expected, const std::string& row)
    {
        for (const auto& [name, value] : expected) {
            if (value.empty())
                EXPECT_FALSE(drive->hasAttribute(name.c_str())) << row << ": " << name;
            else
                EXPECT_EQ(drive->getValueString(name.c_str()).c_str(), value) << row << ": " << name;
        }
    }
};

}  // namespace LogicalDriveTree

#endif
