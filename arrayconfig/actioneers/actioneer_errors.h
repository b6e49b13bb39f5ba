// The numbers of the errors and warnings that more than one actioneer
// reports, so that each number is written down once.
#pragma once

namespace ActioneerErrors {

inline constexpr int ERROR_ARRAY_NOT_SPECIFIED = 2826;
inline constexpr int ERROR_CANNOT_CREATE_ARRAY = 2829;
inline constexpr int ERROR_INVALID_LOGICAL_DRIVE = 2834;
inline constexpr int ERROR_INVALID_RAID = 2842;
inline constexpr int ERROR_INVALID_SIZE = 2843;
inline constexpr int ERROR_INVALID_STRIP_SIZE = 2844;
inline constexpr int ERROR_INVALID_SSP_ADAPTER = 2854;
inline constexpr int ERROR_NO_REDUNDANCY_SETTINGS = 2861;
inline constexpr int ERROR_TOO_FEW_SPARES = 2877;
inline constexpr int ERROR_INVALID_OPTION = 3000;
inline constexpr int ERROR_INVALID_COMMAND = 3001;
inline constexpr int ERROR_COMMAND_FAILED = 3002;
inline constexpr int ERROR_INVALID_PARITY_GROUPS = 3006;
inline constexpr int ERROR_OUT_OF_ORDER = 3029;
inline constexpr int ERROR_MISSING_ARRAY = 3030;
inline constexpr int ERROR_OFFLINE_ONLY = 3046;
inline constexpr int WARNING_NO_CACHE_MODULE = 4006;
inline constexpr int ERROR_NOT_MODIFIABLE = 4009;
// The settings that a controller's first logical drive set to their defaults.
inline constexpr int WARNING_FIRST_DRIVE_RESET_SETTINGS = 4011;

}  // namespace ActioneerErrors
