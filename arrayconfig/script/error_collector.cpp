#include "script/error_collector.h"

#include <cstdio>

#include "script/replacement_file.h"

namespace {

// Length of the prefix ATTR_VALUE_UNAVAILABLE_REASON that every reason value
// starts with; the fallback text begins right after it (at its "_").
constexpr std::size_t UNAVAILABLE_REASON_PREFIX_LENGTH = 29;

// The status the system keeps of a process's exit value.
constexpr int EXIT_STATUS_MASK = 0xFF;

const std::map<int, std::string> STANDARD_ERROR_TEXTS = {
    {2053, "Too many coinciding expansion,migration, or extension operations"},
    {2064, "Controller does not support SSP"},
    {2817, "Invalid Action"},
    {2818, "Invalid Method"},
    {2819, "Invalid Controller"},
    {2821, "No controllers detected"},
    {2823, "Invalid Rebuild Priority"},
    {2824, "Invalid Expand Priority"},
    {2825, "Invalid Array"},
    {2826, "Array not specified"},
    {2827, "New Array ID does not match the next available Array ID"},
    {2828, "New Array ID already exists"},
    {2829, "Cannot create Array"},
    {2830, "Cannot expand Array"},
    {2831, "Cannot change Array Spare"},
    {2832,
     "Invalid Physical Drive.  Possible reasons for this include: a typing error, the drive already "
     "exists in an Array, the drive type does not match, or it is a failed drive."},
    {2833, "Invalid Spare"},
    {2834, "Invalid Logical Drive"},
    {2836,
     "New Logical Drive ID does not match the next available Logical Drive ID. If you are trying to "
     "replicate a configuration that has non-consecutive logical drive numbers, then you must change the "
     "scriptfile so that the logical drive numbers are consecutive."},
    {2837, "New Logical Drive ID already exists"},
    {2838, "Cannot create Logical Drive"},
    {2839, "Cannot migrate Logical Drive Raid"},
    {2841, "Cannot extend Logical Drive"},
    {2842, "Invalid Raid"},
    {2843, "Invalid Size"},
    {2844, "Invalid Strip Size"},
    {2849, "Invalid ClearConfigurationWithDataLoss parameter"},
    {2850, "Controller does not support Chassis Name"},
    {2851, "Invalid Chassis Name"},
    {2852, "Invalid SSP State"},
    {2853, "Cannot change SSP settings"},
    {2854, "Invalid SSP Adapter Id"},
    {2857, "Invalid Surface Scan Delay"},
    {2861, "Controller does not support redundancy settings"},
    {2864, "Invalid Preferred Path Mode"},
    {2865, "Invalid Preferred Path"},
    {2866, "Failure opening capture file"},
    {2867, "Failure opening input file"},
    {2868, "Failure opening error file"},
    {2880, "Invalid Physical Disk Type Specified"},
    {2882, "Invalid MNP Delay"},
    {2883, "Invalid Caching Logical Drive"},
    {2884, "Invalid Caching Array"},
    {2885, "Cannot create Caching Logical Drive"},
    {2886, "Cannot create Caching Array"},
    {2887, "Unable to modify the Caching Volume"},
    {2888, "Unable to modify Caching Arrays"},
    {3000, "Invalid Option"},
    {3001, "Invalid Command"},
    {3002, "Command Failed"},
    {3004, "Invalid Sector Size"},
    {3005, "Cannot delete Array"},
    {3006, "Invalid Number of Parity Groups"},
    {3007, "Chassis name is too long"},
    {3008, "Chassis name is already in use"},
    {3009, "Auto Configure failed"},
    {3010, "Cannot extend logical drive, not enough free space for the requested size"},
    {3011, "Cannot extend logical drive, requested size is too small"},
    {3012, "Cannot specify more than one volume size parameter"},
    {3013, "Cannot shrink Array"},
    {3014, "Cannot move Array"},
    {3016, "Spare drives cannot be specified by a count in Reconfigure mode"},
    {3017, "Disk drives cannot be specified by a count in Reconfigure mode"},
    {3018, "Invalid number of physical disks"},
    {3019, "Cannot create Array - no physical disks specified"},
    {3020, "SSP must be enabled in order to perform this operation."},
    {3021, "Invalid connection name. "},
    {3022, "The connectionname cannot be removed when the hostmode has a non-default value."},
    {3023, "Invalid Host Mode"},
    {3024, "Invalid Adapter ID"},
    {3025, "This controller does not have host mode modification capability"},
    {3026, "You need to have administrator rights to continue."},
    {3027,
     "Another instance of ZRQ is already running (possibly a service). Please terminate the ZRQ "
     "application before running the ZRQ scripting. "},
    {3028, "Invalid Drive Cache setting. Valid options are ENABLE and DISABLE."},
    {3029, "Invalid or out of order Command."},
    {3030, "Invalid or missing Array for Reconfigure"},
    {3031, "Invalid or missing Filename for Firmware Update"},
    {3032, "Firmware Update Failed"},
    {3033,
     "This controller has been configured with a more recent version of software.\nTo prevent data loss, "
     "configuration changes to this controller are not allowed.\nPlease upgrade to the latest version to "
     "be able to continue to configure this controller."},
    {3034, "Operations on this Array are temporarily unavailable while the Array is transforming."},
    {3035, "Invalid value for No Battery Write Cache"},
    {3036, "Cannot delete Logical Drive"},
    {3037, "The SPLIT keyword only accepts TRUE as an argument"},
    {3038, "The specified Array Cannot be SPLIT "},
    {3039, "Invalid JOIN argument"},
    {3040, "Invalid JOIN target"},
    {3041, "The JOIN operation failed"},
    {3042, "There are no valid arrays to JOIN to "},
    {3043, "There new logical drive number is invalid"},
    {3044, "The RENUMBER command failed"},
    {3045, "The RENUMBER command is not availalbe for this volume"},
    {3046, "This command is only available when running offline"},
    {3047, "Caching Volume parameters are not valid for a data Volume"},
    {3048, "Invalid Spare Mode"},
    {4001, "Clear configuration command warning - configuration is already cleared"},
    {4002, "Chassis name is already set to this value"},
    {4003, "One or more controller commands were skipped because the controller is not configured"},
    {4004, "Using Repeat function"},
    {4005, "The system must be rebooted for the firmware flash to complete."},
    {4006,
     "Unable to set the Cache Module for this volume. The Cache Module may be missing or have a bad "
     "status, or the controller may not support a cache"},
    {4007, "The controller does not have a battery attached"},
    {4008, "The controller battery status is Failed"},
    {4009, "This parameter cannot be modified"},
    {4010, "Rapid Parity Initialization is not available"},
    {4011, "The first logical drive of the controller set these controller settings to their defaults"},
};

// Reason value to message fragment. A constant table: every run and every
// test reads the same texts, whether or not a collector was made first.
struct UnavailableReasonText {
    const char* value;
    const char* text;
};
constexpr UnavailableReasonText UNAVAILABLE_REASON_TEXTS[] = {
    {"ATTR_VALUE_UNAVAILABLE_REASON_TRANSFORMATION_SIZE_ZERO",
     ". You cannot extend or migrate logical drives on this controller because the controller does not "
     "contain a battery backed cache. Without a battery backed cache, a loss of power or other interruption "
     "during extension or migration would cause data loss. "},
    {"ATTR_VALUE_UNAVAILABLE_REASON_ASSIGNABLE_SPARES_NOT_AVAILABLE",
     ". There are no disks available to assign as spares, or no disks of the appropriate type."},
    {"ATTR_VALUE_UNAVAILABLE_REASON_UNASSIGNED_DRIVES_FOR_CREATION_NOT_AVAILABLE",
     ". There are no disks available to assign to this array."},
    {"ATTR_VALUE_UNAVAILABLE_REASON_CONTROLLER_NOT_CONFIGURED",
     ". The Array Controller is not configured."},
    {"ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_HAS_INITIALIZING_LOGICAL_DRIVE",
     ". The Array has one or more Logical Drives Parity Initializing."},
    {"ATTR_VALUE_UNAVAILABLE_REASON_SPACE_FOR_CREATION_NOT_AVAILABLE",
     ". There is no space available on the array."},
    {"ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_TRANSFORMING",
     ". The array is transforming."},
    {"ATTR_VALUE_OPERATION_FAILURE_REASON_VOLUME_COUNT_TOO_BIG",
     ". The maximum volume count for this controller has been reached."},
};

}  // namespace

const std::map<int, std::string>& standardErrorTexts()
{
    return STANDARD_ERROR_TEXTS;
}

int exitStatusForErrorCode(int code)
{
    const int status = code & EXIT_STATUS_MASK;
    return (code != 0 && status == 0) ? 1 : status;
}

CError::CError(const std::string& fileName) : m_fileName(fileName), m_codeTexts(STANDARD_ERROR_TEXTS)
{
}

CError::~CError()
{
    writeErrorFile();
}

void CError::add(bool isError, int code, const std::string& detail)
{
    const auto text = m_codeTexts.find(code);
    m_entries.push_back(Entry{isError, code, text == m_codeTexts.end() ? std::string() : text->second, detail,
                              m_context});
    if (isError) {
        m_hasErrors = true;
        m_lastErrorCode = code;
    } else {
        m_hasWarnings = true;
    }
}

void CError::addError(int code, const std::string& detail)
{
    add(true, code, detail);
}

void CError::addWarning(int code, const std::string& detail)
{
    add(false, code, detail);
}

void CError::addWarningAtLine(int code, int line, const std::string& detail)
{
    add(false, code, " Line = " + std::to_string(line) + detail);
}

void CError::setControllerContext(const std::string& identifier, const std::string& name)
{
    m_controllerIdentifier = identifier;
    m_controllerName = name;
    m_context = identifier.empty() ? std::string() : "\tController VXW " + name + ", " + identifier;
}

std::string CError::getUnavailableReasonText(const std::string& value)
{
    for (const UnavailableReasonText& known : UNAVAILABLE_REASON_TEXTS)
        if (value == known.value)
            return known.text;
    // A value no longer than the prefix has no words to show.
    std::string words = value.size() > UNAVAILABLE_REASON_PREFIX_LENGTH
                            ? value.substr(UNAVAILABLE_REASON_PREFIX_LENGTH)
                            : std::string();
    for (char& c : words)
        if (c == '_')
            c = ' ';
    return " " + words;
}

std::string CError::formatEntry(const Entry& entry)
{
    return std::string(entry.isError ? "ERROR" : "Warning") + ": (" + std::to_string(entry.code) + ") " +
           entry.text + entry.detail + entry.context + "\n";
}

void CError::writeErrorFile() const
{
    if (!m_hasErrors && !m_hasWarnings)
        return;
    ReplacementFile file(m_fileName);
    if (file.open()) {
        for (const Entry& entry : m_entries)
            std::fputs(formatEntry(entry).c_str(), file.stream());
        if (file.commit())
            return;
    }
    for (const Entry& entry : m_entries)
        std::fputs(formatEntry(entry).c_str(), stderr);
}
