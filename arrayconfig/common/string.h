// Common::string: the text type of the array-configuration program, and its
// case-insensitive twin Common::istring.
#pragma once

#include <cstddef>
#include <memory>
#include <string>

namespace Common {

// Copies share one immutable buffer; every change builds a complete new
// buffer first and only then lets go of the old one. So a copy never sees a
// later change of the string it came from, assigning a string (or a C text
// pointing into its own buffer) to itself is harmless, and c_str() stays valid
// while any unchanged sharer lives.
//
// The buffer is held through std::shared_ptr, so the share count is atomic:
// enclosure-processor flashing hands strings to threads of its own, and a
// plain counter would corrupt the count when two threads copy or drop sharers
// of one text at once. The text itself may hold NUL bytes when it was built
// from a byte count; length() never counts the terminating NUL.
class string {
public:
    // Every search returns this (all bits set) when it finds nothing; as an
    // argument it means "up to the NUL" (byte counts) or "the last index"
    // (reverse-search starts).
    static constexpr size_t npos = static_cast<size_t>(-1);

    string();
    // n = npos: the C text s up to its NUL; otherwise exactly n bytes of s.
    // A null s gives the empty text.
    string(const char* s, size_t n = npos);
    string(const char* s, size_t pos, size_t n);
    // Substring of s from pos: n bytes, or up to the first NUL for n = npos;
    // clipped to the text of s.
    string(const string& s, size_t pos, size_t n);
    // Exactly one character, also when c is NUL.
    string(char c);
    string(const string& other) = default;
    string& operator=(const string& other);
    ~string() = default;

    string& assign(const char* s, size_t n);
    string& operator=(const char* s);
    // The C text made of c and a NUL, so NUL gives the empty text.
    string& operator=(char c);

    size_t length() const { return m_text->size(); }
    const char* c_str() const { return m_text->c_str(); }
    bool empty() const { return m_text->empty(); }
    void clear();
    // No bounds check; i may be length() (the terminating NUL).
    const char& operator[](size_t i) const { return (*m_text)[i]; }

    string& operator+=(const string& t);
    string& operator+=(const char* s);

    // All bytes over the whole length, embedded NULs included.
    bool operator==(const string& t) const;
    // strlen(s) equals the length and the bytes agree.
    bool operator==(const char* s) const;
    bool operator!=(const string& t) const { return !(*this == t); }
    bool operator!=(const char* s) const { return !(*this == s); }
    // strcmp order of the two C texts: the key order of every map keyed by
    // Common::string.
    bool operator<(const string& t) const;
    bool operator<(const char* s) const;

    size_t find(const char* s, size_t pos, size_t n) const;
    size_t find(char c, size_t pos = 0) const;
    size_t find(const char* s, size_t pos = 0) const;
    size_t find(const string& t, size_t pos = 0) const;
    size_t rfind(const char* s, size_t pos, size_t n) const;
    size_t rfind(char c, size_t pos = npos) const;
    size_t rfind(const char* s, size_t pos = npos) const;
    size_t rfind(const string& t, size_t pos = npos) const;

    // Replaces the n characters at pos by r; pos and n are clipped to the text.
    string& replace(size_t pos, size_t n, const string& r);
    string& replace(size_t pos, size_t n, const char* s);

private:
    explicit string(std::shared_ptr<const std::string> text) : m_text(std::move(text)) {}
    void adopt(std::string&& text);

    // Never null and never written through: a change installs a new buffer.
    std::shared_ptr<const std::string> m_text;

    friend class istring;
};

string operator+(const string& left, const char* right);
string operator+(const char* left, const string& right);
string operator+(const string& left, const string& right);

// Space, tab, line feed and carriage return; nothing else.
bool isWhitespace(char c);
// The C text of s from its first non-whitespace character.
string trimLeft(const string& s);
// s up to and including its last non-whitespace character.
string trimRight(const string& s);
string trim(const string& s);
// Every byte through toupper of the C locale; the length is kept.
string toUpper(const string& s);

// The case-insensitive twin: one Common::string, compared and searched with
// each byte folded by tolower (C locale). Copies share as Common::string does.
class istring {
public:
    static constexpr size_t npos = string::npos;

    istring() = default;
    istring(char c) : m_text(c) {}
    istring(const char* s, size_t n = npos) : m_text(s, n) {}
    istring(const char* s, size_t pos, size_t n) : m_text(s, pos, n) {}
    // New cells from s.c_str(): stops at the first NUL, shares nothing.
    istring(const string& s);
    istring(const istring& other) = default;
    istring& operator=(const istring& other) = default;
    istring& operator=(const string& s);
    istring& operator=(const char* s);
    istring& operator=(char c);

    void clear() { m_text.clear(); }
    size_t length() const { return m_text.length(); }
    const char* c_str() const { return m_text.c_str(); }
    bool empty() const { return m_text.empty(); }
    const char& operator[](size_t i) const { return m_text[i]; }
    // A Common::string sharing the cells.
    string str() const { return m_text; }

    istring& operator+=(const istring& t);
    istring& operator+=(const string& t);
    istring& operator+=(const char* s);

    bool operator==(const istring& t) const;
    bool operator==(const string& t) const;
    bool operator==(const char* s) const;
    bool operator!=(const istring& t) const { return !(*this == t); }
    bool operator!=(const string& t) const { return !(*this == t); }
    bool operator!=(const char* s) const { return !(*this == s); }
    // Folded lexicographic order; a text that ends first is the smaller.
    bool operator<(const istring& t) const;
    bool operator<(const string& t) const;
    bool operator<(const char* s) const;

    // Folding searches, except find(const char*, pos), which compares bytes
    // exactly: it is the plain string's find.
    size_t find(const char* s, size_t pos, size_t n) const;
    size_t find(char c, size_t pos = 0) const;
    size_t find(const char* s, size_t pos = 0) const;
    size_t find(const istring& t, size_t pos = 0) const;
    size_t find(const string& t, size_t pos = 0) const;
    size_t rfind(const char* s, size_t pos, size_t n) const;
    size_t rfind(char c, size_t pos = npos) const;
    size_t rfind(const char* s, size_t pos = npos) const;
    size_t rfind(const istring& t, size_t pos = npos) const;
    size_t rfind(const string& t, size_t pos = npos) const;

    istring substr(size_t pos, size_t n = npos) const;

    istring& replace(size_t pos, size_t n, const istring& r);
    istring& replace(size_t pos, size_t n, const string& r);
    istring& replace(size_t pos, size_t n, const char* s);

private:
    string m_text;
};

istring operator+(const istring& left, const istring& right);
istring operator+(const istring& left, const string& right);
istring operator+(const string& left, const istring& right);
istring operator+(const istring& left, const char* right);
istring operator+(const char* left, const istring& right);

}  // namespace Common
