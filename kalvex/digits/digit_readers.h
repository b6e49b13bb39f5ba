// Reading digit files back at any position, as raw digit values or as
// characters, through a 64 MiB read-ahead buffer. open_reader
// (reader_opening.h) picks the text reader for ".txt" and the compressed
// reader (compressed_reader.h) for ".kxd".
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "kalvex/digits/digit_kernels.h"
#include "kalvex/runtime/base/files.h"

namespace DigitIO {

// Every failure is a km_exception.
class DigitReader {
public:
    DigitReader() = default;
    DigitReader(const DigitReader&) = delete;
    DigitReader& operator=(const DigitReader&) = delete;
    virtual ~DigitReader();

    virtual void print() const = 0;
    virtual int get_radix() const = 0;
    // Digits after the point; 0 while unknown.
    virtual std::uint64_t get_digits() const = 0;
    // true: raw digit values; false: characters. Empties the buffer.
    virtual void set_raw(bool raw) = 0;
    // Whether digits start .. end-1 can be read.
    virtual bool check_range(std::uint64_t start, std::uint64_t end) = 0;
    virtual std::string get_first_digits(std::uint64_t count) = 0;
    // Unbuffered: digits pos .. pos+count-1 straight into out.
    virtual void read_digits(std::uint64_t pos, char* out, std::uint64_t count) = 0;
    // Refills the buffer from the position; the digits end at the buffer's end.
    virtual void reload();

    void set_pos(std::uint64_t pos);
    // Buffered sequential read from the position.
    void read(char* out, std::uint64_t count);
    void clear_buffer() { m_buffer_offset = m_buffer_size; }

    std::uint64_t position() const { return m_position; }
    std::uint64_t buffer_offset() const { return m_buffer_offset; }
    std::uint64_t buffer_size() const { return m_buffer_size; }

    static constexpr std::uint64_t read_buffer_bytes = 67108864;  // 64 MiB

protected:
    void allocate_buffer();

    std::unique_ptr<char[]> m_buffer;
    std::uint64_t m_buffer_size = 0;
    std::uint64_t m_position = 0;
    std::uint64_t m_buffer_offset = 0;  // equal to the size: empty
};

class TextReader : public DigitReader {
public:
    // radix 0 detects it from the first 64 bytes.
    TextReader(const std::wstring& path, bool raw, int radix);
    ~TextReader() override;

    void print() const override;
    int get_radix() const override { return m_radix; }
    std::uint64_t get_digits() const override { return m_digits_in_file; }
    void set_raw(bool raw) override;
    bool check_range(std::uint64_t start, std::uint64_t end) override;
    std::string get_first_digits(std::uint64_t count) override;
    void read_digits(std::uint64_t pos, char* out, std::uint64_t count) override;

    std::uint64_t data_offset() const { return m_data_offset; }

private:
    void detect_radix();

    kmb_File m_file;
    int m_radix;
    kmh_CVN_to_raw m_convert = nullptr;
    std::uint64_t m_data_offset = 0;
    std::uint64_t m_digits_in_file = 0;
};

}  // namespace DigitIO
