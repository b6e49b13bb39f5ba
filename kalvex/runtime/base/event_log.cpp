/*
 * Builds each log line at the end of one growing string and copies the new tail to the mirror file
 * when there is one. The string is the full record and the file only follows it, so text reaches
 * both in the same order. The log has to be opened first, since the elapsed time in each stamp
 * counts from there.
 */
#include "kalvex/runtime/base/event_log.h"

#include <cstdio>
#include <string>

#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/base/number_format.h"

namespace {

constexpr const char* line_end = "\r\n";

}  // namespace

void kxr_EventLog::open(const wchar_t* path) {
    text.clear();
    has_file = false;
    if (path != nullptr) {
        kmb_FIL_create(nullptr, file, path);
        has_file = true;
    }
    // Taken after the file is created, so time spent waiting for the user in a re-attempt does not
    // count as elapsed.
    start = kmb_TIM_now();
}

void kxr_EventLog::close() {
    if (has_file) {
        kmb_FIL_close(&file);
        has_file = false;
    }
    // Swapping with an empty temporary gives the memory back, where clear() may keep the capacity.
    std::string().swap(text);
}

void kxr_EventLog::stamp() {
    std::string date;
    kmb_TIM_date_text_a(date);
    text += date;
    text += '\t';
    text += kmb_STR_fixed3(kmb_TIM_elapsed(start));
    text += '\t';
}

void kxr_EventLog::log(kxr_EventLog* log, const char* message) {
    if (log == nullptr) return;
    log->log_line(message);
}

void kxr_EventLog::log_line(const std::string& message) {
    // Remembered before the stamp is added, so that end_line writes the whole line, stamp
    // included, in one piece.
    const std::size_t from = text.size();
    stamp();
    text += message;
    end_line(from);
}

void kxr_EventLog::end_line(std::size_t from) {
    text += line_end;
    if (has_file && from < text.size()) std::fwrite(text.data() + from, 1, text.size() - from, file.stream);
}

void kxr_EventLog::append(const std::string& more) {
    text += more;
    if (has_file && !more.empty()) std::fwrite(more.data(), 1, more.size(), file.stream);
}

void kxr_EventLog::log_progress(const char* label, std::uint64_t n, std::uint64_t done, std::uint64_t total) {
    // The division is done in double, since integers would drop the fraction: 1 of 8 gives
    // "12.500%".
    const double percent = 100.0 * static_cast<double>(done) / static_cast<double>(total);
    log_line(std::string(label) + " ( " + std::to_string(n) + " ) " + kmb_STR_fixed3(percent) + "%");
}

void kxr_EventLog::log_hash_failure(std::uint64_t a, std::uint64_t b) {
    log_line("Modular Redundancy Check Failed: " + std::to_string(a) + " : " + std::to_string(b));
}

namespace {

std::string arc_term(const char* coefficient, std::uint64_t p, std::uint64_t q) {
    return std::string(coefficient) + " * ArcSinlemn( " + std::to_string(p) + " / " + std::to_string(q) + " )";
}

void announce(const std::string& term) {
    kmb_CON_print(term.c_str());
    kmb_CON_print(":\n");
}

}  // namespace

void kxr_EventLog::log_term8(std::uint64_t p, std::uint64_t q) {
    const std::string term = arc_term("8", p, q);
    log_line(term);
    announce(term);
}

void kxr_EventLog::log_term4(std::uint64_t p, std::uint64_t q, bool negative) {
    std::string term(negative ? "-" : "");
    term += arc_term("4", p, q);
    log_line(term);
    announce(term);
}
