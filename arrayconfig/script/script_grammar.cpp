/*
 * Holds the constant script vocabulary as static tables and turns a written word into the text
 * that gets stored for it. Each grammar row ties an upper-case keyword to a kind, a scope, a value
 * form, an error code and, for listed values, one word or pair table from above it. The installer
 * walks the rows by pointer and count; the factories turn a row's table into a value set, and
 * normalise then checks and rewrites a value against that set. The tables are never modified, so
 * the only changing state is the caller's string.
 */
#include "script/script_grammar.h"

#include "common/error_catalogue.h"

// Indexed directly by the enumerator's number, so this order must match CommandType::Value entry
// for entry: kind 0 gives "ACTION", kind 4 gives "FLASH_FIRMWARE". A new kind needs its name at
// the same position here. A name left out moves the later ones down by one and leaves the last
// slot null, and the compiler does not complain. These are display names and can differ from the
// keyword a script uses, such as FIRMWARE for FLASH_FIRMWARE.
const char* const CommandType::eCommandString[CommandType::KIND_COUNT] = {
    "ACTION",
    "METHOD",
    "XMLHEADER",
    "CONTROLLER",
    "FLASH_FIRMWARE",
    "CHASSIS_NAME",
    "EXPAND_PRIORITY",
    "REBUILD_PRIORITY",
    "READ_CACHE",
    "WRITE_CACHE",
    "SURFACE_SCAN_DELAY",
    "SURFACE_SCAN_MODE",
    "NO_BATTERY_WRITE_CACHE",
    "SSP_STATE",
    "PREF_PATHMODE",
    "DRIVE_CACHE",
    "MNP_DELAY",
    "IRP_ENABLE",
    "DPO_ENABLE",
    "ELEV_SORT_ENABLE",
    "QUEUE_DEPTH",
    "CLEAR_CONFIG",
    "PREDICTIVE_SPARE_ACTIVATION",
    "FLUSH_MODIFY_CACHE",
    "SET_SPLIT_CACHE",
    "BOOT_VOLUME_PRIMARY",
    "BOOT_VOLUME_SECONDARY",
    "ARRAY",
    "CACHING_ARRAY",
    "DRIVE",
    "ONLINE_SPARE",
    "DRIVETYPE",
    "SPLIT",
    "JOIN",
    "ONLINE_SPARE_MODE",
    "REPEAT",
    "LOGICAL_DRIVE",
    "CACHING_LOGICAL_DRIVE",
    "RAID",
    "NPG",
    "SIZE",
    "SIZEBLOCKS",
    "SHRINKSIZE",
    "SECTORS",
    "STRIPSIZE",
    "STRIPESIZE",
    "ARRAY_ACCELERATOR",
    "CACHING",
    "RES_VOL_OWNER",
    "LDRIVE_SSP_STATE",
    "SSP_ADAPT_ACCESS",
    "PREF_PATH",
    "RENUMBER",
    "RPI",
    "HBA_WW_ID",
    "CONNECTION_NAME",
    "HOST_MODE",
    "CACHE_ALGORITHM",
    "CACHE_LINE_SIZE",
    "CACHE_WRITE_POLICY",
    "CACHE_WARM_DEPTH",
    "CACHED_DRIVE",
};

// Works on a copy, so the argument stays as it was. Digits, punctuation and bytes outside ASCII
// pass through unchanged, and the length never changes.
std::string upperCaseAscii(const std::string& text)
{
    std::string upper(text);
    for (char& c : upper) {
        // An explicit range test instead of toupper keeps the result independent of the locale and
        // avoids passing a negative char to a library function. For 'e' the sum is 101 - 97 + 65 =
        // 69, which is 'E'.
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    }
    return upper;
}

// Copies the words into strings, so the set does not depend on the source array afterwards. A null
// list, as in a grammar row that takes pairs, yields an empty set rather than an error.
ScriptValueSet ScriptValueSet::fromWords(const char* const* words)
{
    ScriptValueSet set;
    // The order of the tests matters: the list pointer, then the entry, then its first character,
    // each making the next dereference valid.
    for (; words != nullptr && *words != nullptr && **words != '\0'; ++words)
        set.m_words.emplace_back(*words);
    return set;
}

// Copies only the two pointers of each pair, not the texts, so the texts must outlive the set; the
// string literals in the tables below do. Every pair with a word also needs a non-null attribute
// value, because normalise assigns it to a std::string.
ScriptValueSet ScriptValueSet::fromPairs(const ScriptValuePair* pairs)
{
    ScriptValueSet set;
    // Only the word is tested for the end, so {nullptr, nullptr} closes a table and is not copied.
    // Without that closing row the loop would run past the array.
    for (; pairs != nullptr && pairs->word != nullptr; ++pairs)
        set.m_pairs.push_back(*pairs);
    return set;
}

// Searches the plain words first, then the pairs, and the first match wins. With the RAID pairs
// "adg" becomes "ADG" and then "ATTR_VALUE_RAID_6". Usually this cannot be repeated on its own
// result: the attribute value is not itself a word, so a second call would return false. A set
// with neither words nor pairs accepts nothing.
bool ScriptValueSet::normalise(std::string& value) const
{
    // Happens before the search, so a rejected value also comes back upper-cased; a caller that
    // needs the original spelling must keep its own copy.
    value = upperCaseAscii(value);
    for (const std::string& word : m_words) {
        // The table word is upper-cased as well, which lets tables hold mixed case such as
        // "AutoReplace". The comparison is of whole text, so "1" does not match "1ADM".
        if (upperCaseAscii(word) == value)
            return true;
    }
    for (const ScriptValuePair& pair : m_pairs) {
        if (upperCaseAscii(pair.word) == value) {
            // The loop returns straight after this assignment; value no longer holds the script
            // word and could not be compared with further pairs.
            value = pair.attributeValue;
            return true;
        }
    }
    return false;
}

namespace {

// The numbers of rejected values.
using namespace ErrorCatalogue;

// Word tables store the matched word itself. The closing nullptr is what ends the loop in
// fromWords, so new words go before it.
const char* const ACTION_WORDS[] = {"CONFIGURE", "RECONFIGURE", nullptr};
// AUTO is stored here as "AUTO", whereas the same word under PREFERREDPATHMODE or QUEUEDEPTH is
// replaced by an attribute value. Meaning depends on the row's table, not on the word.
const char* const METHOD_WORDS[] = {"CUSTOM", "AUTO", nullptr};
// Code that reads CLEARCONFIGURATIONWITHDATALOSS gets "YES" or "NO", unlike IRPENABLE, whose YES
// is replaced by an attribute value.
const char* const YES_NO_WORDS[] = {"YES", "NO", nullptr};
// Numbers in word tables are matched as text, so "63" is accepted but "063" is not.
const char* const SECTOR_WORDS[] = {"32", "63", nullptr};
// Shared by STRIPESIZE and STRIPSIZE, so a size added here becomes valid for both keywords.
const char* const STRIPE_WORDS[] = {"8", "16", "32", "64", "128", "256", "512", "1024", nullptr};
const char* const PREFERRED_PATH_WORDS[] = {"1", "2", nullptr};
// A split either leaves the backup visible or hides it.
const char* const SPLIT_WORDS[] = {"TRUE", "HIDDEN", nullptr};

// The closing null pair ends the loop in fromPairs; every pair table needs one as its last entry.
const ScriptValuePair EXPAND_PRIORITY_PAIRS[] = {
    {"HIGH", "ATTR_VALUE_EXPAND_PRIORITY_HIGH"},
    {"MEDIUM", "ATTR_VALUE_EXPAND_PRIORITY_MEDIUM"},
    {"LOW", "ATTR_VALUE_EXPAND_PRIORITY_LOW"},
    {nullptr, nullptr},
};
// Takes the same words as the expand priority but needs its own table, since HIGH must be stored
// as a different attribute value here.
const ScriptValuePair REBUILD_PRIORITY_PAIRS[] = {
    {"HIGH", "ATTR_VALUE_REBUILD_PRIORITY_HIGH"},
    {"MEDIUM", "ATTR_VALUE_REBUILD_PRIORITY_MEDIUM"},
    {"LOW", "ATTR_VALUE_REBUILD_PRIORITY_LOW"},
    {nullptr, nullptr},
};
// The surface-scan modes are pairs that store each word as itself.
const ScriptValuePair SURFACE_SCAN_MODE_PAIRS[] = {
    {"DISABLED", "DISABLED"},
    {"IDLE", "IDLE"},
    {"HIGH", "HIGH"},
    {nullptr, nullptr},
};
// ENABLE and ENABLED are synonyms that store one value, so later code needs to test only that
// value and cannot tell which was written.
const ScriptValuePair NO_BATTERY_WRITE_CACHE_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED"},
    {"ENABLED", "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_ENABLED"},
    {"DISABLE", "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_DISABLED"},
    {"DISABLED", "ATTR_VALUE_NO_BATTERY_WRITE_CACHE_DISABLED"},
    {nullptr, nullptr},
};
// Used by two rows, SSPSTATE in controller scope and LOGICALDRIVESSPSTATE in logical drive scope;
// a change affects both.
const ScriptValuePair SSP_STATE_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_SSP_STATE_ENABLED"},
    {"ENABLED", "ATTR_VALUE_SSP_STATE_ENABLED"},
    {"DISABLE", "ATTR_VALUE_SSP_STATE_DISABLED"},
    {"DISABLED", "ATTR_VALUE_SSP_STATE_DISABLED"},
    {nullptr, nullptr},
};
const ScriptValuePair PREFERRED_PATH_MODE_PAIRS[] = {
    {"AUTO", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_IMPLICIT"},
    {"MANUAL", "ATTR_VALUE_ASYMMETRICAL_ACTIVE_ACTIVE_SUBMODE_EXPLICIT"},
    {nullptr, nullptr},
};
const ScriptValuePair DRIVE_WRITE_CACHE_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"},
    {"ENABLED", "ATTR_VALUE_DRIVE_WRITE_CACHE_ENABLED"},
    {"DISABLE", "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED"},
    {"DISABLED", "ATTR_VALUE_DRIVE_WRITE_CACHE_DISABLED"},
    {nullptr, nullptr},
};
// Six spellings fold into two stored values: YES, ENABLE and ENABLED give the enabled one, the
// others the disabled one.
const ScriptValuePair IRP_PAIRS[] = {
    {"YES", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED"},
    {"ENABLE", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED"},
    {"ENABLED", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_ENABLED"},
    {"NO", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED"},
    {"DISABLE", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED"},
    {"DISABLED", "ATTR_VALUE_INCONSISTENCY_REPAIR_POLICY_DISABLED"},
    {nullptr, nullptr},
};
const ScriptValuePair DPO_PAIRS[] = {
    {"YES", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED"},
    {"ENABLE", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED"},
    {"ENABLED", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_ENABLED"},
    {"NO", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
    {"DISABLE", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
    {"DISABLED", "ATTR_VALUE_DEGRADED_PERFORMANCE_OPTIMIZATION_DISABLED"},
    {nullptr, nullptr},
};
const ScriptValuePair ELEVATOR_SORT_PAIRS[] = {
    {"YES", "ATTR_VALUE_ELEVATOR_SORT_ENABLED"},
    {"ENABLE", "ATTR_VALUE_ELEVATOR_SORT_ENABLED"},
    {"ENABLED", "ATTR_VALUE_ELEVATOR_SORT_ENABLED"},
    {"NO", "ATTR_VALUE_ELEVATOR_SORT_DISABLED"},
    {"DISABLE", "ATTR_VALUE_ELEVATOR_SORT_DISABLED"},
    {"DISABLED", "ATTR_VALUE_ELEVATOR_SORT_DISABLED"},
    {nullptr, nullptr},
};
// Only the listed depths pass: "16" becomes "ATTR_VALUE_QUEUE_DEPTH_16", while "64" or "08"
// matches nothing.
const ScriptValuePair QUEUE_DEPTH_PAIRS[] = {
    {"2", "ATTR_VALUE_QUEUE_DEPTH_2"},
    {"4", "ATTR_VALUE_QUEUE_DEPTH_4"},
    {"8", "ATTR_VALUE_QUEUE_DEPTH_8"},
    {"16", "ATTR_VALUE_QUEUE_DEPTH_16"},
    {"32", "ATTR_VALUE_QUEUE_DEPTH_32"},
    {"AUTO", "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
    {"AUTOMATIC", "ATTR_VALUE_QUEUE_DEPTH_AUTOMATIC"},
    {nullptr, nullptr},
};
// The words do not map to an on/off attribute: enabling selects the predictive rebuild mode and
// disabling selects the legacy mode.
const ScriptValuePair SPARE_ACTIVATION_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD"},
    {"ENABLED", "ATTR_VALUE_SPARE_MODE_PREDICTIVE_SPARE_REBUILD"},
    {"DISABLE", "ATTR_VALUE_SPARE_MODE_LEGACY"},
    {"DISABLED", "ATTR_VALUE_SPARE_MODE_LEGACY"},
    {nullptr, nullptr},
};
// A plain ENABLE or DISABLE is not accepted for this keyword; the words must carry the FLUSH
// prefix.
const ScriptValuePair CACHE_STATE_PAIRS[] = {
    {"FLUSHENABLE", "ATTR_VALUE_CACHE_FLAG_FLUSH"},
    {"FLUSHDISABLE", "ATTR_VALUE_CACHE_FLAG_DISABLE"},
    {nullptr, nullptr},
};
// Zero is the word for disabled; the others name the size in megabytes, so "128" gives
// "ATTR_VALUE_KRHRAC_128MB" and an unlisted "512" is refused.
const ScriptValuePair SPLIT_READ_CACHE_PAIRS[] = {
    {"0", "ATTR_VALUE_KRHRAC_DISABLED"},
    {"64", "ATTR_VALUE_KRHRAC_64MB"},
    {"128", "ATTR_VALUE_KRHRAC_128MB"},
    {"256", "ATTR_VALUE_KRHRAC_256MB"},
    {nullptr, nullptr},
};
// Written in mixed case; normalise compares the upper-cased word, so any case matches.
const ScriptValuePair SPARE_MODE_PAIRS[] = {
    {"Dedicated", "ATTR_VALUE_SPARE_REBUILD_MODE_DEDICATED"},
    {"AutoReplace", "ATTR_VALUE_SPARE_REBUILD_MODE_ROAMING"},
    {nullptr, nullptr},
};
const ScriptValuePair DRIVE_TYPE_PAIRS[] = {
    {"SCSI", "ATTR_VALUE_INTERFACE_PARALLEL"},
    {"SAS", "ATTR_VALUE_INTERFACE_SAS"},
    {"SATA", "ATTR_VALUE_INTERFACE_SATA"},
    {"SATASSD", "ATTR_VALUE_INTERFACE_SATA_SSD"},
    {"SASSSD", "ATTR_VALUE_INTERFACE_SAS_SSD"},
    {nullptr, nullptr},
};
// ADG and 6 store the same attribute value, so the word written cannot be recovered from the
// stored value alone.
const ScriptValuePair RAID_PAIRS[] = {
    {"0", "ATTR_VALUE_RAID_0"},
    {"1", "ATTR_VALUE_RAID_1"},
    {"1ADM", "ATTR_VALUE_RAID_1ADM"},
    {"10", "ATTR_VALUE_RAID_10"},
    {"10ADM", "ATTR_VALUE_RAID_10ADM"},
    {"4", "ATTR_VALUE_RAID_4"},
    {"5", "ATTR_VALUE_RAID_5"},
    {"6", "ATTR_VALUE_RAID_6"},
    {"ADG", "ATTR_VALUE_RAID_6"},
    {"50", "ATTR_VALUE_RAID_50"},
    {"60", "ATTR_VALUE_RAID_60"},
    // Levels a controller can report; a capture names them, and re-reading the
    // capture must accept what it wrote.
    {"1E", "ATTR_VALUE_RAID_1E"},
    {"51", "ATTR_VALUE_RAID_51"},
    {"61", "ATTR_VALUE_RAID_61"},
    {nullptr, nullptr},
};
const ScriptValuePair ARRAY_ACCELERATOR_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"},
    {"ENABLED", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"},
    {"DISABLE", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
    {"DISABLED", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
    {nullptr, nullptr},
};
// The array-accelerator words, and the I/O bypass a capture writes as "IOBypass"
// (INI) or "IOACCEL" (XML) for a logical drive that bypasses the controller cache.
const ScriptValuePair CACHING_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"},
    {"ENABLED", "ATTR_VALUE_ARRAY_ACCELERATOR_ENABLED"},
    {"DISABLE", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
    {"DISABLED", "ATTR_VALUE_ARRAY_ACCELERATOR_DISABLED"},
    {"IOBYPASS", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS"},
    {"IOACCEL", "ATTR_VALUE_LOGICAL_DRIVE_ACCELERATOR_IO_BYPASS"},
    {nullptr, nullptr},
};
// Enabling selects the rapid method and disabling the default one, so the stored text names a
// method rather than a state.
const ScriptValuePair RPI_PAIRS[] = {
    {"ENABLE", "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID"},
    {"ENABLED", "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_RAPID"},
    {"DISABLE", "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_DEFAULT"},
    {"DISABLED", "ATTR_VALUE_PARITY_INITIALIZATION_METHOD_DEFAULT"},
    {nullptr, nullptr},
};

// Short names for the scope column of the grammar; their numbers, 1 to 5, are those of the
// ScriptScope enumerators.
constexpr ScriptScope G = SCOPE_GLOBAL;
constexpr ScriptScope C = SCOPE_CONTROLLER;
constexpr ScriptScope A = SCOPE_ARRAY;
constexpr ScriptScope L = SCOPE_LOGICAL_DRIVE;
constexpr ScriptScope I = SCOPE_INITIATOR;

using K = CommandType;

// A FORM_LISTED row names exactly one table, words or pairs; the other forms leave both null.
// Keywords must be upper case and unique, because the lookup compares them with an upper-cased
// key. Two keywords may share a kind, as NUMBEROFPARITYGROUPS and NPG do, while STRIPESIZE and
// STRIPSIZE keep separate kinds. XMLHEADER and the kinds CACHE_ALGORITHM to CACHE_WARM_DEPTH have
// no row. Keep a new row within its scope's group.
const ScriptGrammarRow GRAMMAR[] = {
    {"ACTION", K::ACTION, G, FORM_LISTED, ACTION_WORDS, nullptr, ERROR_INVALID_OPTION},
    {"METHOD", K::METHOD, G, FORM_LISTED, METHOD_WORDS, nullptr, ERROR_INVALID_OPTION},

    {"CONTROLLER", K::CONTROLLER, C, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"FIRMWARE", K::FLASH_FIRMWARE, C, FORM_RAW_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"CHASSISNAME", K::CHASSIS_NAME, C, FORM_RAW_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"EXPANDPRIORITY", K::EXPAND_PRIORITY, C, FORM_LISTED, nullptr, EXPAND_PRIORITY_PAIRS,
     ERROR_INVALID_EXPAND_PRIORITY},
    {"REBUILDPRIORITY", K::REBUILD_PRIORITY, C, FORM_LISTED, nullptr, REBUILD_PRIORITY_PAIRS,
     ERROR_INVALID_REBUILD_PRIORITY},
    {"READCACHE", K::READ_CACHE, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"WRITECACHE", K::WRITE_CACHE, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"SURFACESCANDELAY", K::SURFACE_SCAN_DELAY, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"SURFACESCANMODE", K::SURFACE_SCAN_MODE, C, FORM_LISTED, nullptr, SURFACE_SCAN_MODE_PAIRS,
     ERROR_SURFACE_SCAN_DELAY},
    {"NOBATTERYWRITECACHE", K::NO_BATTERY_WRITE_CACHE, C, FORM_LISTED, nullptr, NO_BATTERY_WRITE_CACHE_PAIRS,
     ERROR_INVALID_NO_BATTERY_WRITE_CACHE},
    {"SSPSTATE", K::SSP_STATE, C, FORM_LISTED, nullptr, SSP_STATE_PAIRS, ERROR_INVALID_SSP_STATE},
    {"PREFERREDPATHMODE", K::PREF_PATHMODE, C, FORM_LISTED, nullptr, PREFERRED_PATH_MODE_PAIRS,
     ERROR_INVALID_PREFERRED_PATH_MODE},
    {"CLEARCONFIGURATIONWITHDATALOSS", K::CLEAR_CONFIG, C, FORM_LISTED, YES_NO_WORDS, nullptr,
     ERROR_INVALID_CLEAR_CONFIGURATION},
    {"DRIVEWRITECACHE", K::DRIVE_CACHE, C, FORM_LISTED, nullptr, DRIVE_WRITE_CACHE_PAIRS, ERROR_INVALID_DRIVE_CACHE},
    {"BOOTVOLUMEPRIMARY", K::BOOT_VOLUME_PRIMARY, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"BOOTVOLUMESECONDARY", K::BOOT_VOLUME_SECONDARY, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"MNPDELAY", K::MNP_DELAY, C, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"IRPENABLE", K::IRP_ENABLE, C, FORM_LISTED, nullptr, IRP_PAIRS, ERROR_INVALID_OPTION},
    {"DPOENABLE", K::DPO_ENABLE, C, FORM_LISTED, nullptr, DPO_PAIRS, ERROR_INVALID_OPTION},
    {"ELEVATORSORTENABLE", K::ELEV_SORT_ENABLE, C, FORM_LISTED, nullptr, ELEVATOR_SORT_PAIRS, ERROR_INVALID_OPTION},
    {"QUEUEDEPTH", K::QUEUE_DEPTH, C, FORM_LISTED, nullptr, QUEUE_DEPTH_PAIRS, ERROR_INVALID_OPTION},
    {"PREDICTIVESPAREACTIVATION", K::PREDICTIVE_SPARE_ACTIVATION, C, FORM_LISTED, nullptr, SPARE_ACTIVATION_PAIRS,
     ERROR_INVALID_OPTION},
    {"CACHESTATE", K::FLUSH_MODIFY_CACHE, C, FORM_LISTED, nullptr, CACHE_STATE_PAIRS, ERROR_INVALID_OPTION},
    {"SPLITREADCACHE", K::SET_SPLIT_CACHE, C, FORM_LISTED, nullptr, SPLIT_READ_CACHE_PAIRS, ERROR_INVALID_OPTION},

    {"ARRAY", K::ARRAY, A, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_ARRAY},
    {"CACHINGARRAY", K::CACHING_ARRAY, A, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_CACHING_ARRAY},
    {"DRIVE", K::DRIVE, A, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_PHYSICAL_DRIVE},
    {"ONLINESPARE", K::ONLINE_SPARE, A, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_SPARE},
    {"ONLINESPAREMODE", K::ONLINE_SPARE_MODE, A, FORM_LISTED, nullptr, SPARE_MODE_PAIRS, ERROR_SPARE_MODE},
    {"DRIVETYPE", K::DRIVETYPE, A, FORM_LISTED, nullptr, DRIVE_TYPE_PAIRS, ERROR_INVALID_DRIVE_TYPE},
    {"SPLIT", K::SPLIT, A, FORM_LISTED, SPLIT_WORDS, nullptr, ERROR_INVALID_SPLIT},
    {"JOIN", K::JOIN, A, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_JOIN},

    {"REPEAT", K::REPEAT, L, FORM_TEXT, nullptr, nullptr, WARNING_REPEAT},
    {"LOGICALDRIVE", K::LOGICAL_DRIVE, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_LOGICAL_DRIVE},
    {"CACHINGLOGICALDRIVE", K::CACHING_LOGICAL_DRIVE, L, FORM_NUMBER, nullptr, nullptr,
     ERROR_INVALID_CACHING_LOGICAL_DRIVE},
    {"SIZE", K::SIZE, L, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_SIZE},
    {"SIZEBLOCKS", K::SIZEBLOCKS, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_SIZE},
    {"SHRINKSIZE", K::SHRINKSIZE, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_SIZE},
    {"RAID", K::RAID, L, FORM_LISTED, nullptr, RAID_PAIRS, ERROR_INVALID_RAID},
    {"NUMBEROFPARITYGROUPS", K::NPG, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_PARITY_GROUPS},
    {"NPG", K::NPG, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_PARITY_GROUPS},
    {"SECTORS", K::SECTORS, L, FORM_LISTED, SECTOR_WORDS, nullptr, ERROR_INVALID_SECTORS},
    {"STRIPESIZE", K::STRIPESIZE, L, FORM_LISTED, STRIPE_WORDS, nullptr, ERROR_INVALID_STRIP_SIZE},
    {"STRIPSIZE", K::STRIPSIZE, L, FORM_LISTED, STRIPE_WORDS, nullptr, ERROR_INVALID_STRIP_SIZE},
    {"ARRAYACCELERATOR", K::ARRAY_ACCELERATOR, L, FORM_LISTED, nullptr, ARRAY_ACCELERATOR_PAIRS, ERROR_INVALID_OPTION},
    {"RPI", K::RPI, L, FORM_LISTED, nullptr, RPI_PAIRS, ERROR_INVALID_OPTION},
    {"CACHING", K::CACHING, L, FORM_LISTED, nullptr, CACHING_PAIRS, ERROR_INVALID_OPTION},
    {"RESOURCEVOLUMEOWNER", K::RES_VOL_OWNER, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"LOGICALDRIVESSPSTATE", K::LDRIVE_SSP_STATE, L, FORM_LISTED, nullptr, SSP_STATE_PAIRS, ERROR_INVALID_SSP_STATE},
    {"SSPADAPTERSWITHACCESS", K::SSP_ADAPT_ACCESS, L, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"PREFERREDPATH", K::PREF_PATH, L, FORM_LISTED, PREFERRED_PATH_WORDS, nullptr, ERROR_INVALID_OPTION},
    {"CACHEDLOGICALDRIVE", K::CACHED_DRIVE, L, FORM_NUMBER, nullptr, nullptr, ERROR_INVALID_LOGICAL_DRIVE},
    // Kept as written: the renumber step reads its leading number and answers
    // an unusable one itself, before anything is sent.
    {"RENUMBER", K::RENUMBER, L, FORM_TEXT, nullptr, nullptr, ERROR_INVALID_LOGICAL_DRIVE},

    {"HBA_WW_ID", K::HBA_WW_ID, I, FORM_RAW_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"CONNECTIONNAME", K::CONNECTION_NAME, I, FORM_RAW_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
    {"HOSTMODE", K::HOST_MODE, I, FORM_RAW_TEXT, nullptr, nullptr, ERROR_INVALID_OPTION},
};

}  // namespace

// Points at static storage that lasts for the whole run and must not be freed. The table has no
// closing row, so a caller must stop at scriptGrammarRowCount.
const ScriptGrammarRow* scriptGrammarRows()
{
    return GRAMMAR;
}

std::size_t scriptGrammarRowCount()
{
    // Follows the table's length automatically when rows are added. It holds only where GRAMMAR is
    // visible as an array; applied to the pointer returned above, the same division would not give
    // the row count.
    return sizeof GRAMMAR / sizeof GRAMMAR[0];
}
