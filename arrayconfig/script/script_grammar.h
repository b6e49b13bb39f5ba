// The vocabulary of an input script: the kinds of command, the scope and value form of
// every keyword, the script words a keyword accepts and the attribute value each word
// stands for. The grammar is constant; ScriptCommandTable installs it row by row.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

// The kinds of script command. A class around the enumeration so that the table of
// display names can live beside it and a command's kind still compares and switches
// like the plain enumerator.
class CommandType {
public:
    enum Value : int {
        ACTION,
        METHOD,
        XMLHEADER,
        CONTROLLER,
        FLASH_FIRMWARE,
        CHASSIS_NAME,
        EXPAND_PRIORITY,
        REBUILD_PRIORITY,
        READ_CACHE,
        WRITE_CACHE,
        SURFACE_SCAN_DELAY,
        SURFACE_SCAN_MODE,
        NO_BATTERY_WRITE_CACHE,
        SSP_STATE,
        PREF_PATHMODE,
        DRIVE_CACHE,
        MNP_DELAY,
        IRP_ENABLE,
        DPO_ENABLE,
        ELEV_SORT_ENABLE,
        QUEUE_DEPTH,
        CLEAR_CONFIG,
        PREDICTIVE_SPARE_ACTIVATION,
        FLUSH_MODIFY_CACHE,
        SET_SPLIT_CACHE,
        BOOT_VOLUME_PRIMARY,
        BOOT_VOLUME_SECONDARY,
        ARRAY,
        CACHING_ARRAY,
        DRIVE,
        ONLINE_SPARE,
        DRIVETYPE,
        SPLIT,
        JOIN,
        ONLINE_SPARE_MODE,
        REPEAT,
        LOGICAL_DRIVE,
        CACHING_LOGICAL_DRIVE,
        RAID,
        NPG,
        SIZE,
        SIZEBLOCKS,
        SHRINKSIZE,
        SECTORS,
        STRIPSIZE,
        STRIPESIZE,
        ARRAY_ACCELERATOR,
        CACHING,
        RES_VOL_OWNER,
        LDRIVE_SSP_STATE,
        SSP_ADAPT_ACCESS,
        PREF_PATH,
        RENUMBER,
        RPI,
        HBA_WW_ID,
        CONNECTION_NAME,
        HOST_MODE,
        CACHE_ALGORITHM,
        CACHE_LINE_SIZE,
        CACHE_WRITE_POLICY,
        CACHE_WARM_DEPTH,
        CACHED_DRIVE,
        KIND_COUNT
    };

    // Display names, indexed by kind.
    static const char* const eCommandString[KIND_COUNT];

    constexpr CommandType(Value value = ACTION) : m_value(value) {}
    constexpr operator Value() const { return m_value; }

    const char* toString() const { return eCommandString[m_value]; }

private:
    Value m_value;
};

// Scopes of keywords; consumers group commands by them.
enum ScriptScope : int {
    SCOPE_GLOBAL = 1,
    SCOPE_CONTROLLER = 2,
    SCOPE_ARRAY = 3,
    SCOPE_LOGICAL_DRIVE = 4,
    SCOPE_INITIATOR = 5
};

// How a keyword's value is checked and what a command stores for it.
enum ScriptValueForm : int {
    FORM_LISTED = 0,    // one of the keyword's words: the upper-cased word or its attribute value
    FORM_TEXT = 1,      // anything: the value as the reader passed it (upper-cased)
    FORM_RAW_TEXT = 2,  // anything: the value in the case in which it was written
    FORM_NUMBER = 3     // decimal digits only (LOGICALDRIVE also takes NEXT)
};

// One script word and the attribute value stored in its place. Attribute values are
// the texts of the device model's attribute constants, each of which is its own name.
class ScriptValuePair {
public:
    const char* word;
    const char* attributeValue;
};

// The values one keyword accepts: words that are stored as themselves (upper-cased), or
// words that are replaced by an attribute value. Words match whatever their case.
class ScriptValueSet {
public:
    // Both lists end at their first null entry; a word list also at its first empty text,
    // so the empty text is never an accepted word.
    static ScriptValueSet fromWords(const char* const* words);
    static ScriptValueSet fromPairs(const ScriptValuePair* pairs);
    ScriptValueSet() = default;

    // Upper-cases value in place (a to z only); true when it is an accepted word, in
    // which case a paired word has been replaced by its attribute value.
    bool normalise(std::string& value) const;

    const std::vector<std::string>& words() const { return m_words; }
    const std::vector<ScriptValuePair>& pairs() const { return m_pairs; }

private:
    std::vector<std::string> m_words;
    std::vector<ScriptValuePair> m_pairs;
};

// One row of the grammar: a keyword as the table matches it (upper case), its kind,
// scope, value form, accepted values and the error code of a rejected value.
struct ScriptGrammarRow {
    const char* keyword;
    CommandType::Value kind;
    ScriptScope scope;
    ScriptValueForm form;
    const char* const* words;       // null when the row takes pairs or nothing
    const ScriptValuePair* pairs;   // null when the row takes words or nothing
    int errorCode;
};

// The grammar in installation order: global, controller, array, logical drive, initiator.
const ScriptGrammarRow* scriptGrammarRows();
std::size_t scriptGrammarRowCount();

// Upper-casing as the grammar does it: only the letters a to z change, whatever the
// process locale.
std::string upperCaseAscii(const std::string& text);

// The word an Array= or LogicalDrive= line gives for a new array or logical
// drive that it does not name by letter or number.
inline constexpr char NEXT_WORD[] = "NEXT";

// The largest surface-scan delay a script may set.
constexpr unsigned MAX_SURFACE_SCAN_DELAY = 30;
