// Compressed digit files (".kxd"): a CR LF text header ended by one 0x00 byte,
// then little-endian 64-bit words of 19 decimal or 16 hexadecimal digits each.
// One stream may be split over files of a fixed digit count, numbered from 0;
// only a stream's last, partial file (or a single-file stream) records the total.
//
// DigitIO::DigitWriter is the writer interface shared with the text writer
// (text_writer.h); the computation's digit output creates one and hands it raw
// digits (one digit value per byte, first digit after the point first).
#pragma once

#include <cstdint>
#include <string>

#include "kalvex/digits/digit_hash.h"
#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/unfinished_file.h"

namespace DigitIO {

// Every failure is a km_exception. Destroying a writer finishes its output
// (last partial word, recorded total, file close) when finish has not; a
// failure there is thrown from the destructor. While another exception
// unwinds, the file being written is deleted instead: its digits are
// incomplete.
class DigitWriter {
public:
    DigitWriter() = default;
    DigitWriter(const DigitWriter&) = delete;
    DigitWriter& operator=(const DigitWriter&) = delete;
    virtual ~DigitWriter() noexcept(false);

    // Raw digits (characters for a text writer made with convert false) straight
    // to the output. The array may be converted in place (text writer), so it is
    // not const.
    virtual void write(char* digits, std::uint64_t count) = 0;
    // Completes the output and gives each file its name. A failure here is
    // thrown like that of a write, so the output calls it before the writer
    // goes: a destructor that throws out of a std::unique_ptr ends the
    // program without a word. Calling it again does nothing.
    virtual void finish() = 0;

    // Buffered path: copies into a 64 MiB buffer, written whenever it fills.
    void push(const char* digits, std::uint64_t count);
    void flush();
    std::uint64_t total_pushed() const { return m_total; }

    static constexpr std::uint64_t push_buffer_bytes = 67108864;  // 64 MiB

protected:
    char* m_buffer = nullptr;  // 16-byte aligned, from the general heap
    std::uint64_t m_buffer_size = 0;
    std::uint64_t m_total = 0;
    std::uint64_t m_fill = 0;
};

}  // namespace DigitIO

// The header of the ".kxd" file of that id, up to and including its closing
// zero byte, with total in its TotalDigits field (0: twenty zeros); at
// total_offset (when given) the offset of that field.
std::string kxd_header(const std::string& first_digits, int radix, std::uint64_t digits_per_file,
                       std::uint64_t file_id, std::uint64_t total, std::uint64_t* total_offset = nullptr);

// One ".kxd" file being written, under its unfinished name (unfinished_file.h)
// until close names it. Owns its file handle; a closed object has none.
class KXDOutputFile {
public:
    KXDOutputFile() = default;
    // Creates (truncates) the file and writes the header with a zeroed total.
    // With held, close leaves the naming to held's owner (unfinished_file.h)
    // and records there the residue of the digits the file was handed.
    KXDOutputFile(std::wstring path, const std::string& first_digits, std::uint64_t digits_per_file,
                  std::uint64_t file_id, int radix, kxr_HeldDigitFiles* held = nullptr);
    KXDOutputFile(const KXDOutputFile&) = delete;
    KXDOutputFile& operator=(const KXDOutputFile&) = delete;
    KXDOutputFile(KXDOutputFile&& other) noexcept;
    // Closes this object's file first.
    KXDOutputFile& operator=(KXDOutputFile&& other);
    // Closes the file, or discards it while another failure unwinds.
    ~KXDOutputFile() noexcept(false);

    bool is_open() const { return m_file.is_open(); }
    // Packs and writes as many digits as still fit; returns how many were
    // consumed (fewer than count only when the file became full and closed).
    std::uint64_t write(const char* digits, std::uint64_t count, std::uint64_t* buffer, std::uint64_t buffer_words);
    // Whole words of digits.
    void write_words(const std::uint64_t* words, std::uint64_t count);
    void flush_partial();
    // Completes the file (last partial word, recorded total) and names it.
    void close();
    // Deletes the unfinished file: its digits are incomplete.
    void discard() noexcept;

private:
    void store_words(const std::uint64_t* words, std::uint64_t count);

    DigitIO::UnfinishedFile m_file;
    kxr_HeldDigitFiles* m_held = nullptr;
    int m_radix = 0;
    std::uint64_t m_digits_per_word = 0;
    kmh_CVN_packer m_packer = nullptr;
    std::uint64_t m_words_per_file = 0;
    std::uint64_t m_digits_per_file = 0;
    std::uint64_t m_file_id = 0;
    std::uint64_t m_total_field_offset = 0;
    std::uint64_t m_words_written = 0;
    std::uint64_t m_digits_written = 0;
    char m_partial[kmh_CVN_digits_per_word_dec] = {};
    std::uint64_t m_partial_count = 0;
    // Of the digits written so far, as the read-back hashes the file's words.
    kxr_DigitHash m_hash{10};
};

namespace DigitIO {

// digits_per_file for a stream written as one file.
inline constexpr std::uint64_t kxd_single_file = ~std::uint64_t{0};
// Below this a writer or reader buffer is refused.
inline constexpr std::uint64_t kxd_min_buffer_bytes = 4096;

class KXDWriter : public DigitWriter {
public:
    using release_function = void (*)(std::uint64_t* buffer);

    // buffer may be null (the writer allocates buffer_bytes itself); release,
    // when set, is called with the caller's buffer at destruction. A split
    // stream (digits_per_file not kxd_single_file) goes to the folder
    // path + name, created here. With held, the files keep their unfinished
    // names for held's owner to name, and the files of an earlier, longer
    // stream are left to it as well; without, finish names the files and
    // removes those.
    KXDWriter(std::wstring path, std::wstring name, std::string first_digits, std::uint64_t digits_per_file,
              std::uint64_t first_file_id, int radix, std::uint64_t buffer_bytes, std::uint64_t* buffer,
              release_function release, kxr_HeldDigitFiles* held = nullptr);
    ~KXDWriter() noexcept(false) override;

    void write(char* digits, std::uint64_t count) override;
    void finish() override;
    void start_file(std::uint64_t id);

private:
    void release_binary() noexcept;
    std::wstring file_path(std::uint64_t id) const;
    // The files of the same name after this stream's last one: an earlier,
    // longer stream's.
    void drop_stale_files();

    std::wstring m_path;
    std::wstring m_name;
    int m_radix;
    std::string m_first_digits;
    std::uint64_t m_digits_per_file;
    std::uint64_t m_next_file_id;
    KXDOutputFile m_current;
    bool m_buffer_is_callers = false;
    std::uint64_t* m_binary = nullptr;
    std::uint64_t m_binary_words = 0;
    release_function m_release = nullptr;
    kxr_HeldDigitFiles* m_held = nullptr;
    bool m_finished = false;
    bool m_started = false;
};

}  // namespace DigitIO
