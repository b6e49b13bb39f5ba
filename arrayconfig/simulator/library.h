#pragma once
#include <cstdint>
#include <map>
#include <mutex>
#include <string>

#include "command_log.h"
#include "faults.h"
#include "json_values.h"
#include "object_model.h"

namespace StandIn {

// Control codes of the control entry.
namespace ControlCode {
constexpr std::uint32_t BMIC = 0x8001;
constexpr std::uint32_t SCSI = 0x8002;
constexpr std::uint32_t ROM_VARIABLE = 0x8003;
constexpr std::uint32_t ADDRESSED_SCSI = 0x8005;
}  // namespace ControlCode

// Sizes of the library's request records.
namespace RequestSize {
constexpr std::uint32_t BMIC = 56;
constexpr std::uint32_t SCSI = 56;
constexpr std::uint32_t ROM_VARIABLE = 24;
constexpr std::uint32_t ADDRESSED_SCSI = 64;
}  // namespace RequestSize

// Where the stand-in takes its machine from, where it writes, and what it is
// told to get wrong. The library reads them from the environment once, on the
// first call of any entry point.
struct Settings {
    std::string fixturePath;    // KRNVXM_FIXTURE
    std::string statePath;      // KRNVXM_STATE
    std::string logPath;        // KRNVXM_LOG
    std::string faults;         // KRNVXM_FAULTS: a JSON array of fault rules
    std::string initStatus;     // KRNVXM_INIT_STATUS: the answer of VexmarInitStatus
    bool crashBeforeRename = false;  // KRNVXM_TEST_CRASH_BEFORE_RENAME=1
    bool powerCycle = false;         // KRNVXM_POWER_CYCLE=1: the machine was restarted

    static Settings fromEnvironment();
};

// The simulated library: one per process, behind the exported entry points.
// Every call takes the one lock, so the program may call from any thread.
class Library {
public:
    explicit Library(Settings settings);
    Library(const Library&) = delete;
    Library& operator=(const Library&) = delete;

    static Library& instance();

    std::uint32_t initStatus();
    std::uint32_t openObject(void* parent, std::uint32_t type, void** handle);
    std::uint32_t closeObject(void* handle);
    std::uint32_t enumObject(void* parent, std::uint32_t type, std::uint32_t index, void** child);
    std::uint32_t getObjectInfo(void* handle, std::uint32_t infoClass, void* buffer, std::uint32_t* length);
    std::uint32_t setObjectInfo(void* handle, std::uint32_t infoClass, const void* buffer, std::uint32_t* length);
    std::uint32_t controlObject(void* handle, std::uint32_t code, std::uint32_t mode, void* request,
                                std::uint32_t* length);
    // Register, unregister, lock and unlock: accepted and logged, nothing more.
    std::uint32_t accept(const char* entry);
    std::uint32_t getVersion(char* buffer, std::uint32_t size);
    std::uint32_t option(std::uint32_t number, std::uint32_t* value, std::uint32_t set);
    std::uint32_t supportsEVs();

private:
    void start();
    bool ready(LogLine& line);
    std::optional<FaultAction> fault(const CallDescription& call, LogLine& line);
    std::uint32_t finish(LogLine& line, std::uint32_t status);
    // Saves the document after a change; on failure restores the snapshot.
    bool commit(Json snapshot);
    std::uint32_t controlBmic(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line);
    std::uint32_t controlScsi(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line);
    std::uint32_t controlAddressed(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line);
    std::uint32_t controlRomVariable(void* handle, std::uint32_t mode, std::uint8_t* request, LogLine& line);

    std::mutex m_mutex;
    Settings m_settings;
    bool m_started = false;
    std::uint32_t m_initStatus = 0;
    Json m_document;
    ObjectModel m_model;
    FaultPlan m_faults;
    CommandLog m_log;
    std::map<std::uint32_t, std::uint32_t> m_options;
};

}  // namespace StandIn
