#pragma once
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

namespace StandIn {

// Fixtures keep the order in which they were written, so a saved state file
// reads like the fixture it came from.
using Json = nlohmann::ordered_json;

// A fixture or state document that cannot describe a machine.
class FixtureError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A number written as a JSON number or as a text in decimal or "0x" hexadecimal.
std::uint64_t jsonNumber(const Json& value, const std::string& what);
std::uint64_t memberNumber(const Json& object, const char* key, std::uint64_t fallback);
std::string memberText(const Json& object, const char* key, const std::string& fallback);
bool memberFlag(const Json& object, const char* key, bool fallback);

// Byte strings are written as hexadecimal texts; blanks between digits are allowed.
std::vector<std::uint8_t> hexBytes(const std::string& text, const std::string& what);
std::string hexText(const std::uint8_t* bytes, std::size_t count);

// The object member of that name, made (or a non-object replaced) when
// missing, for a write that needs somewhere to go.
inline Json& objectMember(Json& entry, const char* key) {
    if (!entry.contains(key) || !entry[key].is_object()) entry[key] = Json::object();
    return entry[key];
}

}  // namespace StandIn
