#include "script/script_commands.h"

#include <gtest/gtest.h>

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "script/error_collector.h"

namespace script_commands_test {

namespace {

// Each test gets a collector whose error file lands in a private directory.
class ScriptCommandTableTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/fe2-commands-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        m_directory = pattern;
        m_errors = std::make_unique<CError>(m_directory + "/error.ini");
    }
    void TearDown() override
    {
        m_errors.reset();
        std::filesystem::remove_all(m_directory);
    }

    // As the reader hands a line over: key and value upper-cased, raw value as written.
    bool add(const std::string& key, const std::string& written, int line = 1)
    {
        std::string value = upper(written);
        return m_table.addLine(upper(key), value, written, line, *m_errors);
    }
    static std::string upper(const std::string& text) { return upperCaseAscii(text); }

    const ScriptCommand* lastCommand()
    {
        if (m_table.getSectionCount() == 0)
            return nullptr;
        ScriptSection* section = m_table.getSection(m_table.getSectionCount() - 1);
        return section->empty() ? nullptr : section->back();
    }

    std::string m_directory;
    std::unique_ptr<CError> m_errors;
    ScriptCommandTable m_table;
};

struct ValueCase {
    const char* name;
    const char* key;
    const char* written;
    int errorCode;             // 0: accepted
    CommandType::Value kind;   // accepted lines only
    int scope;
    const char* stored;        // the command's value (or the global's)
};

constexpr int OK = 0;
using K = CommandType;

// Expected values are read off the grammar by hand.
const ValueCase VALUE_CASES[] = {
    {"action_configure", "Action", "configure", OK, K::ACTION, 1, "CONFIGURE"},
    {"action_reconfigure", "ACTION", "Reconfigure", OK, K::ACTION, 1, "RECONFIGURE"},
    {"action_empty", "Action", "", 3000, K::ACTION, 1, ""},
    {"action_unknown", "Action", "delete", 3000, K::ACTION, 1, ""},
    {"method_auto", "method", "auto", OK, K::METHOD, 1, "AUTO"},
    {"method_unknown", "Method", "manual", 3000, K::METHOD, 1, ""},

    {"controller_text", "Controller", "Slot 3", OK, K::CONTROLLER, 2, "SLOT 3"},
    {"controller_empty", "Controller", "", OK, K::CONTROLLER, 2, ""},
    {"firmware_keeps_case", "Firmware", "/Images/Ctrl.BIN", OK, K::FLASH_FIRMWARE, 2, "/Images/Ctrl.BIN"},
    {"chassis_name_keeps_case", "ChassisName", "Rack Two", OK, K::CHASSIS_NAME, 2, "Rack Two"},
    {"expand_priority", "ExpandPriority", "high", OK, K::EXPAND_PRIORITY, 2, "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
    {"expand_priority_bad", "ExpandPriority", "urgent", 2824, K::EXPAND_PRIORITY, 2, ""},
    {"rebuild_priority", "RebuildPriority", "Low", OK, K::REBUILD_PRIORITY, 2, "ATTR_VALUE_REBUILD_PRIORITY_LOW"},
    {"rebuild_priority_bad", "RebuildPriority", "lowest", 2823, K::REBUILD_PRIORITY, 2, ""},
    {"read_cache", "ReadCache", "25", OK, K::READ_CACHE, 2, "25"},
    {"read_cache_percent", "ReadCache", "25%", 3000, K::READ_CACHE, 2, ""},
    {"write_cache_empty", "WriteCache", "", 3000, K::WRITE_CACHE, 2, ""},
    {"surface_delay_bound", "SurfaceScanDelay", "30", OK, K::SURFACE_SCAN_DELAY, 2, "30"},
    {"surface_delay_leading_zero", "SurfaceScanDelay", "030", OK, K::SURFACE_SCAN_DELAY, 2, "030"},
    {"surface_delay_zero", "SurfaceScanDelay", "0", OK, K::SURFACE_SCAN_DELAY, 2, "0"},
    {"surface_delay_31", "SurfaceScanDelay", "31", 3000, K::SURFACE_SCAN_DELAY, 2, ""},
    {"surface_delay_100", "SurfaceScanDelay", "100", 3000, K::SURFACE_SCAN_DELAY, 2, ""},
    {"surface_delay_2_pow_32", "SurfaceScanDelay", "4294967296", 3000, K::SURFACE_SCAN_DELAY, 2, ""},
    {"surface_delay_huge", "SurfaceScanDelay", "99999999999999999999999", 3000, K::SURFACE_SCAN_DELAY, 2, ""},
    {"surface_delay_negative", "SurfaceScanDelay", "-1", 3000, K::SURFACE_SCAN_DELAY, 2, ""},
    {"surface_mode_idle", "SurfaceScanMode", "idle", OK, K::SURFACE_SCAN_MODE, 2, "IDLE"},
    {"surface_mode_disabled", "SurfaceScanMode", "Disabled", OK, K::SURFACE_SCAN_MODE, 2, "DISABLED"},
    {"surface_mode_bad", "SurfaceScanMode", "fast", 2857, K::SURFACE_SCAN_MODE, 2, ""},
    {"no_battery_cache", "NoBatteryWriteCache", "enabled", OK, K::NO_BATTERY_WRITE_CACHE, 2,
     "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED"},
    {"no_battery_cache_bad", "NoBatteryWriteCache", "on", 3035, K::NO_BATTERY_WRITE_CACHE, 2, ""},
    {"ssp_state", "SSPState", "disable", OK, K::SSP_STATE, 2, "ATTR_VALUE_SSP_STATE_DISABLED"},
    {"ssp_state_bad", "SSPState", "off", 2852, K::SSP_STATE, 2, ""},
    {"path_mode_auto", "PreferredPathMode", "Auto", OK, K::PREF_PATHMODE, 2,
     "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT"},
    {"path_mode_manual", "PreferredPathMode", "manual", OK, K::PREF_PATHMODE, 2,
     "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT"},
    {"path_mode_bad", "PreferredPathMode", "automatic", 2864, K::PREF_PATHMODE, 2, ""},
    {"clear_config", "ClearConfigurationWithDataLoss", "yes", OK, K::CLEAR_CONFIG, 2, "YES"},
    {"clear_config_bad", "ClearConfigurationWithDataLoss", "maybe", 2849, K::CLEAR_CONFIG, 2, ""},
    {"drive_write_cache", "DriveWriteCache", "Enable", OK, K::DRIVE_CACHE, 2,
     "ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"},
    {"drive_write_cache_bad", "DriveWriteCache", "yes", 3028, K::DRIVE_CACHE, 2, ""},
    {"boot_primary", "BootVolumePrimary", "2", OK, K::BOOT_VOLUME_PRIMARY, 2, "2"},
    {"boot_secondary_bad", "BootVolumeSecondary", "two", 3000, K::BOOT_VOLUME_SECONDARY, 2, ""},
    {"mnp_delay", "MNPDelay", "60", OK, K::MNP_DELAY, 2, "60"},
    {"irp_yes", "IRPEnable", "yes", OK, K::IRP_ENABLE, 2, "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED"},
    {"irp_disabled", "IRPEnable", "disabled", OK, K::IRP_ENABLE, 2,
     "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED"},
    {"dpo_no", "DPOEnable", "No", OK, K::DPO_ENABLE, 2, "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
    {"elevator_enable", "ElevatorSortEnable", "enable", OK, K::ELEV_SORT_ENABLE, 2,
     "ATTR_VALUE_ELEVATOR_SORT_ENABLED"},
    {"elevator_bad", "ElevatorSortEnable", "true", 3000, K::ELEV_SORT_ENABLE, 2, ""},
    {"queue_depth_16", "QueueDepth", "16", OK, K::QUEUE_DEPTH, 2, "ATTR_VALUE_QUEUE_DEPTH_16"},
    {"queue_depth_automatic", "QueueDepth", "automatic", OK, K::QUEUE_DEPTH, 2, "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
    {"queue_depth_auto", "QueueDepth", "Auto", OK, K::QUEUE_DEPTH, 2, "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
    {"queue_depth_64", "QueueDepth", "64", 3000, K::QUEUE_DEPTH, 2, ""},
    {"spare_activation", "PredictiveSpareActivation", "Enable", OK, K::PREDICTIVE_SPARE_ACTIVATION, 2,
     "ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD"},
    {"spare_activation_off", "PredictiveSpareActivation", "disabled", OK, K::PREDICTIVE_SPARE_ACTIVATION, 2,
     "ATTR_VALUE_SPARE_MODE_LEGACY"},
    {"cache_state", "CacheState", "FlushEnable", OK, K::FLUSH_MODIFY_CACHE, 2, "ATTR_VALUE_CACHE_FLAG_FLUSH"},
    {"cache_state_off", "CacheState", "flushdisable", OK, K::FLUSH_MODIFY_CACHE, 2, "ATTR_VALUE_CACHE_FLAG_DISABLE"},
    {"split_read_cache", "SplitReadCache", "64", OK, K::SET_SPLIT_CACHE, 2, "ATTR_VALUE_KRHRAC_64MB"},
    {"split_read_cache_off", "SplitReadCache", "0", OK, K::SET_SPLIT_CACHE, 2, "ATTR_VALUE_KRHRAC_DISABLED"},
    {"split_read_cache_bad", "SplitReadCache", "32", 3000, K::SET_SPLIT_CACHE, 2, ""},

    {"array", "Array", "a", OK, K::ARRAY, 3, "A"},
    {"caching_array", "CachingArray", "B", OK, K::CACHING_ARRAY, 3, "B"},
    {"drive_list", "Drive", "1i:1:1, 1I:1:2", OK, K::DRIVE, 3, "1I:1:1, 1I:1:2"},
    {"online_spare", "OnlineSpare", "no", OK, K::ONLINE_SPARE, 3, "NO"},
    {"spare_mode_lower", "OnlineSpareMode", "dedicated", OK, K::ONLINE_SPARE_MODE, 3,
     "ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED"},
    {"spare_mode_upper", "OnlineSpareMode", "DEDICATED", OK, K::ONLINE_SPARE_MODE, 3,
     "ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED"},
    {"spare_mode_auto", "OnlineSpareMode", "AutoReplace", OK, K::ONLINE_SPARE_MODE, 3,
     "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING"},
    {"spare_mode_bad", "OnlineSpareMode", "roaming", 3048, K::ONLINE_SPARE_MODE, 3, ""},
    {"split", "Split", "true", OK, K::SPLIT, 3, "TRUE"},
    {"split_hidden", "Split", "Hidden", OK, K::SPLIT, 3, "HIDDEN"},
    {"split_bad", "Split", "yes", 3037, K::SPLIT, 3, ""},
    {"join", "Join", "b", OK, K::JOIN, 3, "B"},
    {"drive_type_sata", "DriveType", "sata", OK, K::DRIVETYPE, 3, "ATTR_VALUE_INTERFACE_SATA"},
    {"drive_type_scsi", "DriveType", "SCSI", OK, K::DRIVETYPE, 3, "ATTR_VALUE_INTERFACE_PARALLEL"},
    {"drive_type_sas_ssd", "DriveType", "SasSsd", OK, K::DRIVETYPE, 3, "ATTR_VALUE_INTERFACE_SAS_SSD"},
    {"drive_type_bad", "DriveType", "nvme", 2880, K::DRIVETYPE, 3, ""},

    {"repeat", "Repeat", "2", OK, K::REPEAT, 4, "2"},
    {"logical_drive", "LogicalDrive", "3", OK, K::LOGICAL_DRIVE, 4, "3"},
    {"logical_drive_next", "LogicalDrive", "next", OK, K::LOGICAL_DRIVE, 4, "NEXT"},
    {"logical_drive_sign", "LogicalDrive", "+3", 2834, K::LOGICAL_DRIVE, 4, ""},
    {"logical_drive_blank", "LogicalDrive", "3 4", 2834, K::LOGICAL_DRIVE, 4, ""},
    {"logical_drive_nexts", "LogicalDrive", "nexts", 2834, K::LOGICAL_DRIVE, 4, ""},
    {"caching_ld_next", "CachingLogicalDrive", "NEXT", 2883, K::CACHING_LOGICAL_DRIVE, 4, ""},
    {"caching_ld", "CachingLogicalDrive", "2", OK, K::CACHING_LOGICAL_DRIVE, 4, "2"},
    {"cached_ld_next", "CachedLogicalDrive", "next", 2834, K::CACHED_DRIVE, 4, ""},
    {"cached_ld", "CachedLogicalDrive", "1", OK, K::CACHED_DRIVE, 4, "1"},
    {"size_text", "Size", "10GB", OK, K::SIZE, 4, "10GB"},
    {"size_max", "Size", "max", OK, K::SIZE, 4, "MAX"},
    {"size_blocks_text", "SizeBlocks", "10GB", 2843, K::SIZEBLOCKS, 4, ""},
    {"size_blocks", "SizeBlocks", "409600", OK, K::SIZEBLOCKS, 4, "409600"},
    {"shrink_size_bad", "ShrinkSize", "1.5", 2843, K::SHRINKSIZE, 4, ""},
    {"raid_adg", "raid", "adg", OK, K::RAID, 4, "ATTR_VALUE_RAID_6"},
    {"raid_6", "RAID", "6", OK, K::RAID, 4, "ATTR_VALUE_RAID_6"},
    {"raid_1adm", "RAID", "1adm", OK, K::RAID, 4, "ATTR_VALUE_RAID_1ADM"},
    {"raid_50", "RAID", "50", OK, K::RAID, 4, "ATTR_VALUE_RAID_50"},
    {"raid_1e", "RAID", "1e", OK, K::RAID, 4, "ATTR_VALUE_RAID_1E"},
    {"raid_51", "RAID", "51", OK, K::RAID, 4, "ATTR_VALUE_RAID_51"},
    {"raid_61", "RAID", "61", OK, K::RAID, 4, "ATTR_VALUE_RAID_61"},
    {"raid_3", "RAID", "3", 2842, K::RAID, 4, ""},
    {"parity_groups", "NumberOfParityGroups", "2", OK, K::NPG, 4, "2"},
    {"npg_bad", "NPG", "two", 3006, K::NPG, 4, ""},
    {"sectors_63", "Sectors", "63", OK, K::SECTORS, 4, "63"},
    {"sectors_64", "Sectors", "64", 3004, K::SECTORS, 4, ""},
    {"stripe_1024", "StripeSize", "1024", OK, K::STRIPESIZE, 4, "1024"},
    {"stripe_48", "StripeSize", "48", 2844, K::STRIPESIZE, 4, ""},
    {"strip_256", "StripSize", "256", OK, K::STRIPSIZE, 4, "256"},
    {"accelerator", "ArrayAccelerator", "enable", OK, K::ARRAY_ACCELERATOR, 4,
     "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"},
    {"caching_disabled", "Caching", "Disabled", OK, K::CACHING, 4, "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
    {"caching_io_bypass", "Caching", "IOBypass", OK, K::CACHING, 4, "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS"},
    {"caching_io_accel", "Caching", "ioaccel", OK, K::CACHING, 4, "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS"},
    {"caching_bad", "Caching", "maybe", 3000, K::CACHING, 4, ""},
    {"accelerator_io_bypass_bad", "ArrayAccelerator", "IOBypass", 3000, K::ARRAY_ACCELERATOR, 4, ""},
    {"rpi", "RPI", "enable", OK, K::RPI, 4, "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID"},
    {"resource_owner", "ResourceVolumeOwner", "1", OK, K::RES_VOL_OWNER, 4, "1"},
    {"ld_ssp_state", "LogicalDriveSSPState", "enabled", OK, K::LDRIVE_SSP_STATE, 4, "ATTR_VALUE_SSP_STATE_ENABLED"},
    {"ld_ssp_state_bad", "LogicalDriveSSPState", "maybe", 2852, K::LDRIVE_SSP_STATE, 4, ""},
    {"ssp_adapters", "SSPAdaptersWithAccess", "host1, host2", OK, K::SSP_ADAPT_ACCESS, 4, "HOST1, HOST2"},
    {"preferred_path", "PreferredPath", "2", OK, K::PREF_PATH, 4, "2"},
    {"preferred_path_bad", "PreferredPath", "3", 3000, K::PREF_PATH, 4, ""},

    {"hba_id", "HBA_WW_ID", "50014380abcd", OK, K::HBA_WW_ID, 5, "50014380abcd"},
    {"connection_name", "ConnectionName", "Host One", OK, K::CONNECTION_NAME, 5, "Host One"},
    {"host_mode", "HostMode", "Windows", OK, K::HOST_MODE, 5, "Windows"},
};

TEST_F(ScriptCommandTableTest, ValueFormsRangesAndAcceptedWords)
{
    for (const ValueCase& c : VALUE_CASES) {
        SCOPED_TRACE(c.name);
        ScriptCommandTable table;
        // The capture's question gets the answer the line itself gets.
        EXPECT_EQ(table.acceptsValue(c.key, c.written), c.errorCode == OK);
        CError errors(m_directory + "/" + c.name + ".ini");
        std::string value = upper(c.written);
        const bool accepted = table.addLine(upper(c.key), value, c.written, 7, errors);

        if (c.errorCode != OK) {
            EXPECT_FALSE(accepted);
            ASSERT_EQ(errors.entries().size(), 1u);
            EXPECT_TRUE(errors.entries()[0].isError);
            EXPECT_EQ(errors.entries()[0].code, c.errorCode);
            EXPECT_EQ(errors.entries()[0].detail,
                      ", line 7: \"" + upper(c.key) + "= " + upper(c.written) + "\"");
            EXPECT_EQ(table.getSectionCount(), 0u);
            EXPECT_EQ(table.action, "");
            EXPECT_EQ(table.method, "");
            continue;
        }
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(errors.entries().empty());
        if (c.scope == SCOPE_GLOBAL) {
            EXPECT_EQ(c.kind == K::ACTION ? table.action : table.method, c.stored);
            EXPECT_EQ(table.getSectionCount(), 0u);
            continue;
        }
        ASSERT_EQ(table.getSectionCount(), 1u);
        ScriptSection* section = table.getSection(0);
        ASSERT_EQ(section->size(), 1u);
        const ScriptCommand& command = *section->front();
        EXPECT_EQ(command.kind, c.kind);
        EXPECT_EQ(command.scope, c.scope);
        EXPECT_EQ(command.value, c.stored);
        EXPECT_EQ(command.rawValue, c.written);
        EXPECT_EQ(command.lineNumber, 7);
        EXPECT_STREQ(command.keyword, upper(c.key).c_str());
        ASSERT_NE(command.valueSet, nullptr);
        if (command.form == FORM_RAW_TEXT) {
            EXPECT_EQ(command.value, command.rawValue);
        }
    }
}

TEST_F(ScriptCommandTableTest, KeywordsMatchWhateverTheirCase)
{
    std::string value = "ATTR";
    EXPECT_TRUE(m_table.addLine("raid", value = "ADG", "adg", 1, *m_errors));
    EXPECT_TRUE(m_table.addLine("Raid", value = "5", "5", 2, *m_errors));
    const ScriptSection& section = *m_table.getSection(0);
    ASSERT_EQ(section.size(), 2u);
    EXPECT_EQ(section[0]->value, "ATTR_VALUE_RAID_6");
    EXPECT_EQ(section[0]->toString(), "RAID = adg");
    EXPECT_EQ(section[1]->value, "ATTR_VALUE_RAID_5");
}

TEST_F(ScriptCommandTableTest, CommentsAndUnknownKeys)
{
    EXPECT_TRUE(add("; SizeBlocks", "409600"));
    EXPECT_TRUE(add("/ note", "x"));
    EXPECT_TRUE(add("   ", "x"));
    EXPECT_TRUE(add("", "x"));
    EXPECT_TRUE(m_errors->entries().empty());

    EXPECT_FALSE(add("COLOR", "blue", 4));
    EXPECT_TRUE(add("Array", "A", 5));
    ASSERT_EQ(m_errors->entries().size(), 1u);
    EXPECT_EQ(m_errors->entries()[0].code, 3001);
    EXPECT_EQ(m_errors->entries()[0].detail, ", line 4: \"COLOR= BLUE\"");
    EXPECT_EQ(m_table.getSectionCount(), 1u);
}

TEST_F(ScriptCommandTableTest, EmptyTableHasNoSections)
{
    EXPECT_EQ(m_table.getSectionCount(), 0u);
    EXPECT_EQ(m_table.getSection(0), nullptr);
    EXPECT_EQ(m_table.getControllerText(0), "");
    EXPECT_EQ(m_table.getKeywords().size(), 58u);
}

TEST_F(ScriptCommandTableTest, ControllerLinesOpenSections)
{
    EXPECT_TRUE(add("Array", "A", 1));  // before any controller: a section of its own
    EXPECT_TRUE(add("Controller", "Slot 1", 2));
    EXPECT_TRUE(add("Action", "Configure", 3));  // globals never open or end a section
    EXPECT_TRUE(add("RAID", "5", 4));
    EXPECT_TRUE(add("Controller", "Slot 1", 5));
    EXPECT_TRUE(add("RAID", "1", 6));
    EXPECT_TRUE(add("RAID", "0", 7));

    ASSERT_EQ(m_table.getSectionCount(), 3u);
    EXPECT_EQ(m_table.getControllerText(0), "");
    EXPECT_EQ(m_table.getControllerText(1), "SLOT 1");
    EXPECT_EQ(m_table.getControllerText(2), "SLOT 1");
    EXPECT_EQ(m_table.getSection(0)->size(), 1u);
    EXPECT_EQ(m_table.getSection(1)->size(), 2u);
    ASSERT_EQ(m_table.getSection(2)->size(), 3u);
    EXPECT_EQ((*m_table.getSection(2))[2]->value, "ATTR_VALUE_RAID_0");
    EXPECT_EQ(m_table.getSection(3), nullptr);
    EXPECT_EQ(m_table.action, "CONFIGURE");
}

TEST_F(ScriptCommandTableTest, PointersStayValidWhileLinesAreAdded)
{
    EXPECT_TRUE(add("Controller", "first"));
    const ScriptCommand* first = m_table.getSection(0)->front();
    ScriptSection* firstSection = m_table.getSection(0);
    for (int i = 0; i < 2000; ++i) {
        EXPECT_TRUE(add("Controller", std::to_string(i)));
        EXPECT_TRUE(add("Array", "A"));
    }
    EXPECT_EQ(first->value, "FIRST");
    EXPECT_EQ(firstSection->front(), first);
}

TEST_F(ScriptCommandTableTest, LastValidGlobalWins)
{
    EXPECT_TRUE(add("Action", "Configure"));
    EXPECT_FALSE(add("Action", "Destroy"));
    EXPECT_EQ(m_table.action, "CONFIGURE");
    EXPECT_TRUE(add("Action", "Reconfigure"));
    EXPECT_EQ(m_table.action, "RECONFIGURE");
    EXPECT_EQ(m_errors->entries().size(), 1u);
    EXPECT_EQ(m_errors->lastErrorCode(), 3000);
}

TEST_F(ScriptCommandTableTest, ParityGroupKeywordsShareOneKind)
{
    EXPECT_TRUE(add("NumberOfParityGroups", "2"));
    EXPECT_TRUE(add("NPG", "3"));
    const ScriptSection& section = *m_table.getSection(0);
    EXPECT_EQ(section[0]->kind, CommandType::NPG);
    EXPECT_EQ(section[1]->kind, CommandType::NPG);
    EXPECT_STREQ(section[0]->keyword, "NUMBEROFPARITYGROUPS");
    EXPECT_STREQ(section[1]->keyword, "NPG");
}

std::string captured(const std::function<void(std::FILE*)>& write)
{
    std::FILE* file = std::tmpfile();
    write(file);
    std::rewind(file);
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file))
        text.push_back(static_cast<char>(c));
    std::fclose(file);
    return text;
}

TEST_F(ScriptCommandTableTest, PrintLineAndDump)
{
    EXPECT_TRUE(add("Action", "Configure"));
    EXPECT_TRUE(add("Controller", "Slot 0"));
    EXPECT_TRUE(add("PredictiveSpareActivation", "enable"));

    const ScriptCommand* spare = (*m_table.getSection(0))[1];
    EXPECT_EQ(captured([&](std::FILE* f) { spare->printLine(f); }),
              "PREDICTIVE_SPARE_ACTIVATION   \"ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD\"\n");

    const std::string separator = "\n------ Controller -----------------------------------------------\n";
    EXPECT_EQ(captured([&](std::FILE* f) { m_table.dump(f); }),
              "--- Command:: ----\nAction = CONFIGURE\nMethod = \nControllers defined in input file=1\n" + separator +
                  "CONTROLLER                    \"SLOT 0\"\n"
                  "PREDICTIVE_SPARE_ACTIVATION   \"ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD\"\n" +
                  separator);
}

}  // namespace

}  // namespace script_commands_test
