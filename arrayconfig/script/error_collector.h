// CError: the numbered errors and warnings of one run, written to the run's
// error file when the collector ends.
#pragma once

#include <map>
#include <string>
#include <vector>

class CError {
public:
    struct Entry {
        bool isError;         // false for a warning
        int code;
        std::string text;     // the code's standard text when added; empty for a code without one
        std::string detail;   // as the reporter passed it
        std::string context;  // the collector's controller context when added
    };

    explicit CError(const std::string& fileName);
    // Writes the error file (when there are entries).
    ~CError();
    CError(const CError&) = delete;
    CError& operator=(const CError&) = delete;

    void addError(int code, const std::string& detail);
    // An error whose standard text does not fit the case: text stands in its place.
    void addErrorWithText(int code, const std::string& text, const std::string& detail);
    void addWarning(int code, const std::string& detail);
    // The detail becomes " Line = <line>" followed by detail.
    void addWarningAtLine(int code, int line, const std::string& detail);

    // Every entry added from now on carries "\tController VXW <name>, <identifier>",
    // or nothing when identifier is empty.
    void setControllerContext(const std::string& identifier, const std::string& name);
    // The same context as the other collector's now: entries added here read
    // as those added there.
    void shareControllerContext(const CError& other) { m_context = other.m_context; }

    // The message fragment for an operation's unavailable reason (an attribute value
    // such as ATTR_VALUE_UNAVAILABLE_REASON_ARRAY_IS_ERASING): the collector's own
    // text for the few it knows, else ". " and the reason's plain words as a
    // sentence (". Array is erasing.").
    static std::string getUnavailableReasonText(const std::string& value);

    // "ERROR: (code) text detail context\n" or the same with "Warning"; a
    // control character other than a tab or a line break reads \xHH (ESC as \x1B).
    static std::string formatEntry(const Entry& entry);

    // Nothing when the collector holds no entry, so an earlier run's file survives.
    // The file is replaced as a whole, never truncated in place (a device or FIFO is
    // written into); when it cannot be written a 2868 line with the reason and then
    // the lines go to standard error.
    void writeErrorFile() const;
    // The entries go to standard error, never to the collector's file: for a
    // name that leads to a file the run must keep (its own input script).
    void keepOutOfFile() { m_keepOutOfFile = true; }

    const std::string& fileName() const { return m_fileName; }
    const std::vector<Entry>& entries() const { return m_entries; }
    // Adds the text to the detail of every error from entry first on: what a
    // later step learns about the failures of an earlier one.
    void appendToErrorsSince(std::size_t first, const std::string& text);
    // The text and detail of the most recent entry, an error, replaced: where
    // a later look shows that the advice of its standard text does not fit.
    void rewordLastError(const std::string& text, const std::string& detail);

    // Moves the errors of another collector here, as they were added there,
    // and empties it: the entries of a step run ahead on a collector of its
    // own, whose warnings the step gives again when it runs.
    void takeErrorsFrom(CError& other);
    // Every entry dropped: a check's, where the run gives its own as it
    // meets the lines.
    void discard();
    bool hasErrors() const { return m_hasErrors; }
    bool hasWarnings() const { return m_hasWarnings; }
    // The code of the most recent error, 0 when none; warnings leave it alone.
    int lastErrorCode() const { return m_lastErrorCode; }

private:
    void add(bool isError, int code, const std::string& detail);

    std::string m_fileName;
    bool m_hasErrors = false;
    bool m_hasWarnings = false;
    bool m_keepOutOfFile = false;
    int m_lastErrorCode = 0;
    std::string m_context;
    std::string m_controllerIdentifier;
    std::string m_controllerName;
    std::map<int, std::string> m_codeTexts;
    std::vector<Entry> m_entries;
};

// The standard text of every code, in ascending order of code.
const std::map<int, std::string>& standardErrorTexts();

// The process exit status for a last error code. The system keeps eight bits of it,
// so a non-zero code whose low byte is 0 would read as success: it exits with 1.
int exitStatusForErrorCode(int code);
