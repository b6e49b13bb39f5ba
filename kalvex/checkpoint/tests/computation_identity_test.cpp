// The identity a computation's swap markers carry: the same from every
// checkpoint of one computation, whatever its swap block holds by then (a
// path flagged, read faults counted, folders renamed) and however its event
// log has grown, and another for another computation.
#include <gtest/gtest.h>

#include <string>

#include "kalvex/checkpoint/checkpoint_text.h"
#include "kalvex/checkpoint/swap_settings.h"

namespace {

// The settings frame of a computation of dec digits, its swap block holding
// one path of the given status, as its first run makes it (after the frame
// before it: a blank line first) or as a resume reads it back (from the
// separator on).
std::wstring settings_frame(const wchar_t* dec, const wchar_t* status, bool as_made) {
    std::wstring text;
    kxr_CPT_section_header(text, L"Compute Parameters");
    if (!as_made) text = text.substr(text.find(L'='));
    text += L"constant_id       :\t3\r\nparam             :\t0\r\ndec               :\t";
    text += dec;
    text += L"\r\npath              :\t\r\nminIO             :\t65536\r\n";
    text += L"Raid-File 0/3 Settings\r\n    files          :\t1\r\n        Path       :\t/mnt/a\r\n";
    text += L"        Status     :\t";
    text += status;
    text += L"\r\n\r\nML                :\t1000\r\n";
    return text;
}

// The event log of a computation's first run up to its start, and a later
// run's lines behind it.
std::string event_log(const char* begun, bool resumed) {
    std::string log = "Thu Dec 31 02:45:30 2026\t0.012\tReserving Working Memory\r\n"
                      "Thu Dec 31 02:45:30 2026\t";
    log += begun;
    log += "\tBegin Computation\r\n";
    if (resumed) log += "Thu Dec 31 02:47:01 2026\t0.000\t--- Resuming From Checkpoint ---\r\n";
    return log;
}

TEST(ComputationIdentity, OneForEveryCheckpointOfAComputationAndAnotherForAnother) {
    const wchar_t* started = L"Thu Dec 31 02:45:30 2026";
    const std::string first =
        kxr_CPT_computation_identity(settings_frame(L"1000000", L"0", true), started, event_log("0.153", false));
    EXPECT_EQ(first.size(), 64u);
    EXPECT_EQ(first.find_first_not_of("0123456789abcdef"), std::string::npos) << first;
    // Read back by a resume, a path flagged since and the log grown.
    EXPECT_EQ(
        kxr_CPT_computation_identity(settings_frame(L"1000000", L"-1", false), started, event_log("0.153", true)),
        first);
    // Another computation: other digits, the same started at another time,
    // or in the same second with its setting up timed otherwise.
    EXPECT_NE(
        kxr_CPT_computation_identity(settings_frame(L"1100000", L"0", true), started, event_log("0.153", false)),
        first);
    EXPECT_NE(kxr_CPT_computation_identity(settings_frame(L"1000000", L"0", true), L"Thu Dec 31 02:45:31 2026",
                                           event_log("0.153", false)),
              first);
    EXPECT_NE(
        kxr_CPT_computation_identity(settings_frame(L"1000000", L"0", true), started, event_log("0.154", false)),
        first);
    // Not known before the computation has begun.
    EXPECT_EQ(kxr_CPT_computation_identity(settings_frame(L"1000000", L"0", true), started,
                                           "Thu Dec 31 02:45:30 2026\t0.012\tReserving Working Memory\r\n"),
              "");
}

}  // namespace
