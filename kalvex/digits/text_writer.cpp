#include "kalvex/digits/text_writer.h"

#include <cerrno>
#include <exception>

#include "kalvex/runtime/base/exceptions.h"
#include "kalvex/runtime/base/heap.h"

namespace {

constexpr std::int32_t code_bad_argument = static_cast<std::int32_t>(0x80000001u);
constexpr std::int32_t code_unsupported_radix = static_cast<std::int32_t>(0x80001003u);

}  // namespace

namespace DigitIO {

TextWriter::TextWriter(const std::wstring& path, const std::string& first_digits, bool convert, int radix) {
    // Arguments are checked before the file is created, so a refused writer
    // leaves no empty file behind.
    std::string::size_type point = std::string::npos;
    if (!first_digits.empty()) {
        point = first_digits.find('.');
        if (point == std::string::npos) throw km_exception(code_bad_argument, "No decimal place was found.");
    }
    if (convert) {
        if (radix == 10) {
            m_convert = kmh_CVN_raw_to_str_dec;
        } else if (radix == 16) {
            m_convert = kmh_CVN_raw_to_str_hex;
        } else {
            throw km_exception(code_unsupported_radix, "Unsupported Radix");
        }
    }
    kmb_FIL_create(nullptr, m_file, path.c_str());
    if (point != std::string::npos) {
        const std::size_t length = point + 1;
        if (std::fwrite(first_digits.data(), 1, length, m_file.stream) != length) {
            const int error = errno;
            kmb_FIL_close(&m_file);
            throw km_exception(error, "Error writing to file.", {}, path);
        }
    }
}

TextWriter::~TextWriter() noexcept(false) {
    const bool unwinding = std::uncaught_exceptions() != 0;
    try {
        if (!unwinding && m_fill != 0) flush();
        if (m_file.stream != nullptr && std::fflush(m_file.stream) != 0 && !unwinding) {
            const std::wstring path = m_file.path != nullptr ? m_file.path : L"";
            throw km_exception(errno, "Error writing to file.", {}, path);
        }
    } catch (...) {
        std::fclose(m_file.stream);
        kmb_ALC_free_if(m_file.path);
        m_file = kmb_File{};
        throw;
    }
    kmb_FIL_close(&m_file);
}

void TextWriter::write(char* digits, std::uint64_t count) {
    if (m_fill != 0 && digits != m_buffer) flush();
    if (m_convert != nullptr) m_convert(digits, count);
    if (std::fwrite(digits, 1, count, m_file.stream) != count) {
        const std::wstring path = m_file.path != nullptr ? m_file.path : L"";
        throw km_exception(errno, "Error writing to file.", {}, path);
    }
}

}  // namespace DigitIO
