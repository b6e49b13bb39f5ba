// Every numbered error and warning the program reports, in one table: the
// number, the one name the code knows it by, and the standard text the error
// file shows after "(number) ". The error collector takes its texts from here
// and every reporter its numbers, so that a number is written down once and
// cannot be known under two names.
#ifndef ARRAYCONFIG_COMMON_ERROR_CATALOGUE_H
#define ARRAYCONFIG_COMMON_ERROR_CATALOGUE_H

#include <cstddef>

namespace ErrorCatalogue {

inline constexpr int ERROR_TOO_MANY_TRANSFORMATIONS = 2053;
inline constexpr int ERROR_SSP_NOT_SUPPORTED = 2064;
inline constexpr int ERROR_INVALID_ACTION = 2817;
inline constexpr int ERROR_INVALID_METHOD = 2818;
inline constexpr int ERROR_INVALID_CONTROLLER = 2819;
inline constexpr int ERROR_NO_CONTROLLERS = 2821;
inline constexpr int ERROR_INVALID_REBUILD_PRIORITY = 2823;
inline constexpr int ERROR_INVALID_EXPAND_PRIORITY = 2824;
inline constexpr int ERROR_INVALID_ARRAY = 2825;
inline constexpr int ERROR_ARRAY_NOT_SPECIFIED = 2826;
inline constexpr int ERROR_NOT_NEXT_ARRAY = 2827;
inline constexpr int ERROR_ARRAY_EXISTS = 2828;
inline constexpr int ERROR_CANNOT_CREATE_ARRAY = 2829;
inline constexpr int ERROR_CANNOT_EXPAND = 2830;
inline constexpr int ERROR_CANNOT_CHANGE_SPARE = 2831;
inline constexpr int ERROR_INVALID_PHYSICAL_DRIVE = 2832;
inline constexpr int ERROR_INVALID_SPARE = 2833;
inline constexpr int ERROR_INVALID_LOGICAL_DRIVE = 2834;
inline constexpr int ERROR_NOT_NEXT_LOGICAL_DRIVE = 2836;
inline constexpr int ERROR_LOGICAL_DRIVE_EXISTS = 2837;
inline constexpr int ERROR_CANNOT_CREATE_LOGICAL_DRIVE = 2838;
inline constexpr int ERROR_CANNOT_MIGRATE = 2839;
inline constexpr int ERROR_CANNOT_EXTEND = 2841;
inline constexpr int ERROR_INVALID_RAID = 2842;
inline constexpr int ERROR_INVALID_SIZE = 2843;
inline constexpr int ERROR_INVALID_STRIP_SIZE = 2844;
inline constexpr int ERROR_INVALID_CLEAR_CONFIGURATION = 2849;
inline constexpr int ERROR_NO_CHASSIS_NAME = 2850;
inline constexpr int ERROR_INVALID_CHASSIS_NAME = 2851;
inline constexpr int ERROR_INVALID_SSP_STATE = 2852;
inline constexpr int ERROR_SSP_CHANGE_FAILED = 2853;
inline constexpr int ERROR_INVALID_SSP_ADAPTER = 2854;
inline constexpr int ERROR_SURFACE_SCAN_DELAY = 2857;
inline constexpr int ERROR_NO_REDUNDANCY_SETTINGS = 2861;
inline constexpr int ERROR_INVALID_PREFERRED_PATH_MODE = 2864;
inline constexpr int ERROR_INVALID_PREFERRED_PATH = 2865;
inline constexpr int ERROR_CAPTURE_FILE_OPEN = 2866;
inline constexpr int ERROR_INPUT_FILE_OPEN = 2867;
inline constexpr int ERROR_ERROR_FILE_OPEN = 2868;
// Has no standard text: its entry shows the number and the detail alone.
inline constexpr int ERROR_TOO_FEW_SPARES = 2877;
inline constexpr int ERROR_INVALID_DRIVE_TYPE = 2880;
inline constexpr int ERROR_MNP_DELAY = 2882;
inline constexpr int ERROR_INVALID_CACHING_LOGICAL_DRIVE = 2883;
inline constexpr int ERROR_INVALID_CACHING_ARRAY = 2884;
inline constexpr int ERROR_CANNOT_CREATE_CACHING_LOGICAL_DRIVE = 2885;
inline constexpr int ERROR_CANNOT_CREATE_CACHING_ARRAY = 2886;
inline constexpr int ERROR_CACHING_VOLUME = 2887;
inline constexpr int ERROR_CACHING_ARRAY = 2888;
inline constexpr int ERROR_INVALID_OPTION = 3000;
inline constexpr int ERROR_INVALID_COMMAND = 3001;
inline constexpr int ERROR_COMMAND_FAILED = 3002;
inline constexpr int ERROR_INVALID_SECTORS = 3004;
inline constexpr int ERROR_CANNOT_DELETE_ARRAY = 3005;
inline constexpr int ERROR_INVALID_PARITY_GROUPS = 3006;
inline constexpr int ERROR_CHASSIS_NAME_TOO_LONG = 3007;
inline constexpr int ERROR_CHASSIS_NAME_IN_USE = 3008;
inline constexpr int ERROR_AUTO_CONFIGURE_FAILED = 3009;
inline constexpr int ERROR_NOT_ENOUGH_SPACE = 3010;
inline constexpr int ERROR_SIZE_TOO_SMALL = 3011;
inline constexpr int ERROR_SIZE_CONFLICT = 3012;
inline constexpr int ERROR_CANNOT_SHRINK = 3013;
inline constexpr int ERROR_CANNOT_MOVE = 3014;
inline constexpr int ERROR_SPARE_COUNT = 3016;
inline constexpr int ERROR_DRIVE_COUNT = 3017;
inline constexpr int ERROR_DRIVE_STEP = 3018;
inline constexpr int ERROR_NO_DRIVES_SPECIFIED = 3019;
inline constexpr int ERROR_SSP_NOT_ENABLED = 3020;
inline constexpr int ERROR_INVALID_CONNECTION_NAME = 3021;
inline constexpr int ERROR_CONNECTION_NAME_IN_USE_BY_HOST_MODE = 3022;
inline constexpr int ERROR_INVALID_HOST_MODE = 3023;
inline constexpr int ERROR_INVALID_ADAPTER = 3024;
inline constexpr int ERROR_NO_HOST_MODE = 3025;
inline constexpr int ERROR_NOT_ROOT = 3026;
inline constexpr int ERROR_ALREADY_RUNNING = 3027;
inline constexpr int ERROR_INVALID_DRIVE_CACHE = 3028;
inline constexpr int ERROR_OUT_OF_ORDER = 3029;
inline constexpr int ERROR_MISSING_ARRAY = 3030;
inline constexpr int ERROR_FIRMWARE_FILE = 3031;
inline constexpr int ERROR_FIRMWARE_UPDATE = 3032;
// An error where a change is refused, a warning of a capture.
inline constexpr int ERROR_NEWER_CONFIGURATION = 3033;
inline constexpr int ERROR_ARRAY_TRANSFORMING = 3034;
inline constexpr int ERROR_INVALID_NO_BATTERY_WRITE_CACHE = 3035;
inline constexpr int ERROR_CANNOT_DELETE = 3036;
inline constexpr int ERROR_INVALID_SPLIT = 3037;
inline constexpr int ERROR_CANNOT_SPLIT = 3038;
inline constexpr int ERROR_INVALID_JOIN = 3039;
inline constexpr int ERROR_JOIN_TARGET = 3040;
inline constexpr int ERROR_JOIN_FAILED = 3041;
inline constexpr int ERROR_NO_JOIN = 3042;
inline constexpr int ERROR_INVALID_NEW_LOGICAL_DRIVE_NUMBER = 3043;
inline constexpr int ERROR_RENUMBER_FAILED = 3044;
inline constexpr int ERROR_RENUMBER_UNAVAILABLE = 3045;
inline constexpr int ERROR_OFFLINE_ONLY = 3046;
inline constexpr int ERROR_DATA_VOLUME = 3047;
inline constexpr int ERROR_SPARE_MODE = 3048;
inline constexpr int WARNING_ALREADY_CLEARED = 4001;
inline constexpr int WARNING_CHASSIS_NAME_UNCHANGED = 4002;
inline constexpr int WARNING_NOT_CONFIGURED = 4003;
inline constexpr int WARNING_REPEAT = 4004;
inline constexpr int WARNING_REBOOT_FOR_FLASH = 4005;
inline constexpr int WARNING_NO_CACHE_MODULE = 4006;
inline constexpr int WARNING_NO_BATTERY = 4007;
inline constexpr int WARNING_BATTERY_FAILED = 4008;
inline constexpr int ERROR_NOT_MODIFIABLE = 4009;
inline constexpr int WARNING_NO_RAPID_PARITY_INITIALIZATION = 4010;
inline constexpr int WARNING_FIRST_DRIVE_RESET_SETTINGS = 4011;
inline constexpr int WARNING_CLEAR_RESET_SETTINGS = 4012;
// A logical drive made with a number other than the script gives it: the
// controller numbers a new drive by the lowest number it holds none of.
inline constexpr int WARNING_OTHER_LOGICAL_DRIVE_NUMBER = 4013;

struct ErrorRow {
    int number;
    const char* name;
    const char* text;  // null for a number reported without a standard text
};

// One row per number, in ascending order of number.
inline constexpr std::size_t ERROR_ROW_COUNT = 108;
extern const ErrorRow ERROR_ROWS[ERROR_ROW_COUNT];

// The row of the number; null when the catalogue has none.
const ErrorRow* findError(int number);

}  // namespace ErrorCatalogue

#endif
