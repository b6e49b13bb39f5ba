#include "commands/payload_registry.h"

#include <cctype>
#include <cstring>
#include <string>

StructureInstance structureInstances[kStructureInstanceCapacity];
std::uint64_t structureInstanceCount = 0;
MemberInstance memberInstances[kMemberInstanceCapacity];
std::uint64_t memberInstanceCount = 0;

Common::list<Common::shared_ptr<TypeProxy>> TypeProxyFactory::m_typeProxyList;

namespace {

bool sameName(const char* a, const char* b) { return std::strncmp(a, b, kPayloadNameCapacity) == 0; }

void copyName(char (&target)[kPayloadNameCapacity], const char* source)
{
    std::strncpy(target, source, kPayloadNameCapacity);
}

// Every registered type that names a basic type begins with this prefix.
constexpr const char* kBasicTypePrefix = "BV_";
constexpr std::size_t kBasicTypePrefixLength = 3;
constexpr const char* kArraySuffix = " []";
constexpr std::size_t kArraySuffixLength = 3;
constexpr const char* kUnknownTypeName = "[unknown]";

std::string elementType(const char* storedType)
{
    std::string type(storedType, strnlen(storedType, kPayloadNameCapacity));
    if (type.size() >= kArraySuffixLength && type.compare(type.size() - kArraySuffixLength, kArraySuffixLength, kArraySuffix) == 0)
        type.resize(type.size() - kArraySuffixLength);
    return type;
}

}  // namespace

std::int64_t findStructureInstance(const char* name)
{
    for (std::uint64_t i = 0; i < structureInstanceCount; ++i)
        if (sameName(structureInstances[i].name, name)) return static_cast<std::int64_t>(i);
    return -1;
}

void addStructureDescription(const char* name)
{
    if (structureInstanceCount >= kStructureInstanceCapacity) return;
    StructureInstance& entry = structureInstances[structureInstanceCount];
    copyName(entry.name, name);
    entry.size = 0;
    ++structureInstanceCount;
}

void addMemberDescription(const char* structureName, const char* memberName, const size_t& offset,
                          const size_t& size, const char* typeName)
{
    const std::int64_t structure = findStructureInstance(structureName);
    if (structure < 0 || memberInstanceCount >= kMemberInstanceCapacity) return;
    MemberInstance& entry = memberInstances[memberInstanceCount];
    entry.structureIndex = static_cast<std::uint64_t>(structure);
    copyName(entry.name, memberName);
    entry.offset = offset;
    entry.size = size;
    copyName(entry.type, std::strstr(typeName, kBasicTypePrefix) ? typeName + kBasicTypePrefixLength : typeName);
    ++memberInstanceCount;
}

void setStructureSize(const char* name, const size_t& size)
{
    const std::int64_t structure = findStructureInstance(name);
    if (structure >= 0) structureInstances[structure].size = size;
}

namespace {

// Value of one hexadecimal digit as the formatter reads it: no validation, so
// a character that is not a digit gives some value rather than an error.
unsigned char digitValue(char c)
{
    const unsigned char u = static_cast<unsigned char>(c);
    if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z'))
        return static_cast<unsigned char>(std::toupper(u) - ('A' - 10));
    return static_cast<unsigned char>(u - '0');
}

}  // namespace

void NumberArrayTypeProxy<unsigned char, true>::toString(const unsigned char* data, const size_t& size,
                                                        Common::string& out) const
{
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    text.reserve(size * 5);
    for (size_t i = 0; i < size; ++i) {
        if (i > 0) text += ' ';
        text += "0x";
        text += kDigits[data[i] >> 4];
        text += kDigits[data[i] & 0x0F];
    }
    out = Common::string(text.data(), text.size());
}

void NumberArrayTypeProxy<unsigned char, true>::fromString(unsigned char* data, const size_t& size,
                                                          const Common::string& text) const
{
    std::string rest(text.c_str(), text.length());
    for (size_t i = 0; i < size; ++i) {
        const size_t start = rest.find_first_not_of(' ');
        rest.erase(0, start == std::string::npos ? rest.size() : start);
        const size_t end = rest.find(' ');
        std::string word = rest.substr(0, end);
        rest.erase(0, end == std::string::npos ? rest.size() : end);
        if (word.empty()) continue;
        // The length test comes before the prefix is dropped: "0x5" becomes
        // "00x5" and reads as 0.
        if (word.size() % 2 == 1) word.insert(word.begin(), '0');
        if (word.size() >= 2 && (word[1] == 'x' || word[1] == 'X')) word.erase(0, 2);
        if (word.size() >= 2)
            data[i] = static_cast<unsigned char>(digitValue(word[0]) * 16 + digitValue(word[1]));
    }
}

Common::shared_ptr<TypeProxy> TypeProxyFactory::getTypeProxy(const Common::string& typeName)
{
    for (const Common::shared_ptr<TypeProxy>& proxy : m_typeProxyList)
        if (proxy->name() == typeName) return proxy;
    return Common::shared_ptr<TypeProxy>();
}

void TypeProxyFactory::registerTypeProxy(const Common::shared_ptr<TypeProxy>& proxy)
{
    if (!proxy || !getTypeProxy(proxy->name()).isNull()) return;
    m_typeProxyList.push_back(proxy);
}

StructureView::StructureView(const char* structureName, void* buffer)
    : m_buffer(static_cast<unsigned char*>(buffer))
{
    const std::int64_t structure = findStructureInstance(structureName);
    m_found = structure >= 0;
    if (m_found) m_structureIndex = static_cast<std::uint64_t>(structure);
}

size_t StructureView::size() const { return m_found ? structureInstances[m_structureIndex].size : 0; }

const MemberInstance* StructureView::findMember(const char* memberName) const
{
    if (!m_found) return nullptr;
    for (std::uint64_t i = 0; i < memberInstanceCount; ++i)
        if (memberInstances[i].structureIndex == m_structureIndex && sameName(memberInstances[i].name, memberName))
            return &memberInstances[i];
    return nullptr;
}

namespace {

Common::string storedType(const MemberInstance& member)
{
    return Common::string(member.type, strnlen(member.type, kPayloadNameCapacity));
}

Common::shared_ptr<TypeProxy> formatterFor(const MemberInstance& member)
{
    Common::shared_ptr<TypeProxy> proxy = TypeProxyFactory::getTypeProxy(storedType(member));
    if (proxy.isNull()) proxy = Common::shared_ptr<TypeProxy>(new HexTypeProxy(kUnknownTypeName));
    return proxy;
}

}  // namespace

bool StructureView::getMemberInfo(const char* memberName, Common::string& typeName, size_t& size, size_t& offset,
                                  bool& isStructure) const
{
    const MemberInstance* member = findMember(memberName);
    if (!member) return false;
    isStructure = findStructureInstance(elementType(member->type).c_str()) >= 0;
    const Common::string type = storedType(*member);
    typeName = (isStructure || !TypeProxyFactory::getTypeProxy(type).isNull()) ? type : Common::string(kUnknownTypeName);
    size = member->size;
    offset = member->offset;
    return true;
}

Common::string StructureView::getMemberText(const char* memberName) const
{
    Common::string text;
    const MemberInstance* member = findMember(memberName);
    if (member) formatterFor(*member)->toString(m_buffer + member->offset, member->size, text);
    return text;
}

bool StructureView::setMemberText(const char* memberName, const Common::string& text)
{
    const MemberInstance* member = findMember(memberName);
    if (!member) return false;
    formatterFor(*member)->fromString(m_buffer + member->offset, member->size, text);
    return true;
}

Common::list<const char*> StructureView::memberNames() const
{
    Common::list<const char*> names;
    if (!m_found) return names;
    for (std::uint64_t i = 0; i < memberInstanceCount; ++i)
        if (memberInstances[i].structureIndex == m_structureIndex) names.push_back(memberInstances[i].name);
    return names;
}
