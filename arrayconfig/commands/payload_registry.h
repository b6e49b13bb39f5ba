#pragma once
#include <cstddef>
#include <cstdint>

#include "common/containers.h"
#include "common/pointers.h"
#include "common/string.h"

// The self-describing catalogue of BMIC payload structures: every structure's
// name and size, every member's name, offset, size and type name, in
// registration order. Interface::CommandMod::initialize fills it once at
// start-up; StructureView reads a payload buffer through it, formatting members
// with the TypeProxy registered for their type, or as a list of hexadecimal
// bytes when there is none.

// Names are copied like strncpy into 64 bytes (a name of 64 characters or more
// keeps no terminator) and compared over at most 64 characters.
constexpr std::size_t kPayloadNameCapacity = 64;
constexpr std::size_t kStructureInstanceCapacity = 256;
constexpr std::size_t kMemberInstanceCapacity = 1280;

struct StructureInstance {
    char name[kPayloadNameCapacity];
    std::uint64_t size;  // bytes
};

struct MemberInstance {
    std::uint64_t structureIndex;  // into structureInstances
    char name[kPayloadNameCapacity];
    std::uint64_t offset;  // bytes from the start of the structure
    std::uint64_t size;    // bytes of the whole member, array or not
    char type[kPayloadNameCapacity];  // "BYTE", "WORD []", "DRIVE_PARAM_TABLE", ...
};

extern StructureInstance structureInstances[kStructureInstanceCapacity];
extern std::uint64_t structureInstanceCount;
extern MemberInstance memberInstances[kMemberInstanceCapacity];
extern std::uint64_t memberInstanceCount;

// Appends {name, size 0}. A full table drops the entry rather than write past
// its end.
void addStructureDescription(const char* name);
// Appends a member of the first structure of that name; nothing when there is
// none or the table is full. A type name containing "BV_" is stored without
// its first three characters ("BV_WORD []" becomes "WORD []").
void addMemberDescription(const char* structureName, const char* memberName, const size_t& offset,
                          const size_t& size, const char* typeName);
// Sets the size of the first structure of that name; an unknown name changes
// nothing.
void setStructureSize(const char* name, const size_t& size);

// Index of the first structure entry of that name, or -1.
std::int64_t findStructureInstance(const char* name);

namespace Interface {

class CommandMod {
public:
    // Stores the profiling switch, then registers the whole catalogue. The
    // catalogue is registered on the first call only, so that a second call
    // cannot append a second copy.
    static void initialize(const bool& enableProfiling);
    static bool isProfilingEnabled();

private:
    static bool m_enableProfiling;
};

}  // namespace Interface

// A value formatter for one stored type name.
class TypeProxy {
public:
    explicit TypeProxy(const Common::string& name) : m_name(name) {}
    virtual ~TypeProxy() = default;
    // Replaces out by the text of size bytes at data.
    virtual void toString(const unsigned char* data, const size_t& size, Common::string& out) const = 0;
    // Writes up to size bytes at data from the text.
    virtual void fromString(unsigned char* data, const size_t& size, const Common::string& text) const = 0;

    const Common::string& name() const { return m_name; }

private:
    Common::string m_name;
};

template <typename Element, bool Hexadecimal>
class NumberArrayTypeProxy;

// Bytes as words "0x1F" separated by single blanks; read back word by word.
template <>
class NumberArrayTypeProxy<unsigned char, true> : public TypeProxy {
public:
    using TypeProxy::TypeProxy;
    void toString(const unsigned char* data, const size_t& size, Common::string& out) const override;
    // A word of odd length gets a leading "0" first, then loses a "0x"/"0X"
    // prefix; its first two characters give the byte, and nothing is
    // validated. Missing words leave their bytes unchanged.
    void fromString(unsigned char* data, const size_t& size, const Common::string& text) const override;
};

// The fallback formatter, named "[unknown]" by the readers.
class HexTypeProxy : public NumberArrayTypeProxy<unsigned char, true> {
public:
    using NumberArrayTypeProxy<unsigned char, true>::NumberArrayTypeProxy;
};

class TypeProxyFactory {
public:
    // The first registered proxy of exactly that name, or a null pointer.
    static Common::shared_ptr<TypeProxy> getTypeProxy(const Common::string& typeName);
    // Appends the proxy unless one of the same name is registered already.
    static void registerTypeProxy(const Common::shared_ptr<TypeProxy>& proxy);

private:
    static Common::list<Common::shared_ptr<TypeProxy>> m_typeProxyList;
};

// A caller's payload buffer seen as one registered structure. It owns
// nothing. A view opened on a name that is not registered describes no
// structure: its size is 0 and it finds no member.
class StructureView {
public:
    StructureView(const char* structureName, void* buffer);

    bool found() const { return m_found; }
    size_t size() const;

    // Fills the outputs and returns true when the member exists; otherwise
    // leaves them as they were. typeName is the stored type when a formatter
    // serves it or it names a nested structure, "[unknown]" otherwise.
    bool getMemberInfo(const char* memberName, Common::string& typeName, size_t& size, size_t& offset,
                       bool& isStructure) const;
    // The member's bytes as text; empty text for an unknown member.
    Common::string getMemberText(const char* memberName) const;
    // Parses the text into the member's bytes; false for an unknown member.
    bool setMemberText(const char* memberName, const Common::string& text);
    // The member names in registration order, pointing into memberInstances.
    Common::list<const char*> memberNames() const;

private:
    const MemberInstance* findMember(const char* memberName) const;

    std::uint64_t m_structureIndex = 0;
    bool m_found = false;
    unsigned char* m_buffer;
};
