// Reading a stream of compressed digit files (".kxd", compressed_writer.h):
// opened on any one file, the reader finds the other files of the stream by
// name in its search paths, checks that they belong together and unpacks
// ranges that may span several files.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/digits/digit_readers.h"
#include "kalvex/runtime/base/files.h"

// One ".kxd" file open for reading. Owns its handle; moving closes the target's
// file first and leaves the source without one.
class KXDFile {
public:
    KXDFile() = default;
    // Opens the file and parses and checks its header.
    explicit KXDFile(std::wstring path);
    KXDFile(const KXDFile&) = delete;
    KXDFile& operator=(const KXDFile&) = delete;
    KXDFile(KXDFile&& other) noexcept;
    KXDFile& operator=(KXDFile&& other) noexcept;
    ~KXDFile();

    // Data words pos .. pos+count-1 of this file.
    void read_words(std::uint64_t pos, std::uint64_t* out, std::uint64_t count);
    // Stream digits pos .. pos+count-1, which must lie in this file.
    void read_chars(std::uint64_t pos, char* out, std::uint64_t count, std::uint64_t* buffer,
                    std::uint64_t buffer_words, kmh_CVN_unpacker converter);
    void print() const;

    const std::wstring& path() const { return m_path; }
    const std::string& file_version() const { return m_file_version; }
    int radix() const { return m_radix; }
    const std::string& first_digits() const { return m_first_digits; }
    std::uint64_t total_digits() const { return m_total_digits; }
    std::uint64_t digits_per_file() const { return m_digits_per_file; }
    std::uint64_t file_id() const { return m_file_id; }
    std::uint64_t digits_per_word() const { return m_digits_per_word; }
    std::uint64_t words_in_this_file() const { return m_words_in_this_file; }
    std::uint64_t data_offset() const { return m_data_offset; }

private:
    void close() noexcept;

    std::wstring m_path;
    kmb_File m_file;
    std::string m_file_version;
    int m_radix = 0;
    std::string m_first_digits;
    std::uint64_t m_total_digits = 0;
    std::uint64_t m_digits_per_file = 0;
    std::uint64_t m_file_id = 0;
    std::uint64_t m_digits_per_word = 0;
    std::uint64_t m_words_in_this_file = 0;
    std::uint64_t m_data_offset = 0;
};

namespace DigitIO {

class KXDReader : public DigitReader {
public:
    // path names one file of the stream; buffer_bytes sizes the word buffer.
    KXDReader(const std::wstring& path, bool raw, std::uint64_t buffer_bytes);
    ~KXDReader() override;

    // Another folder to look in for the stream's files, after the folder of
    // the file the reader was opened on. Nothing calls it: every reader is
    // opened on a stream whose files share one folder.
    void add_search_path(std::wstring path);
    void set_current_file(std::uint64_t id);
    void load_file(std::wstring path, std::uint64_t id);

    void print() const override;
    int get_radix() const override { return m_radix; }
    std::uint64_t get_digits() const override { return m_total_digits; }
    void set_raw(bool raw) override;
    bool check_range(std::uint64_t start, std::uint64_t end) override;
    std::string get_first_digits(std::uint64_t count) override;
    void read_digits(std::uint64_t pos, char* out, std::uint64_t count) override;
    void reload() override;

    std::uint64_t max_id_length() const { return m_max_id_length; }
    std::uint64_t digits_per_file() const { return m_digits_per_file; }

private:
    std::wstring m_name;
    std::uint64_t m_max_id_length = 0;
    std::vector<std::wstring> m_search_paths;
    int m_radix = 0;
    kmh_CVN_unpacker m_convert = nullptr;
    std::uint64_t m_digits_per_word = 0;
    std::string m_first_digits;
    std::uint64_t m_total_digits = 0;
    std::uint64_t m_digits_per_file = 0;
    std::uint64_t m_blocks_per_file = 0;
    KXDFile m_current;
    std::uint64_t* m_binary = nullptr;
    std::uint64_t m_binary_words = 0;
};

}  // namespace DigitIO
