/*
 * Serves system-ROM variables straight from the fixture document, so a write changes the same JSON
 * that a later read searches.
 */
#include "rom_variables.h"

#include <algorithm>
#include <cstring>

#include "status_codes.h"

namespace StandIn::RomVariables {

std::uint32_t read(const Json& document, const std::string& name, std::uint8_t* data, std::uint32_t length) {
    const auto variables = document.find("rom_variables");
    if (variables == document.end() || !variables->is_object()) return Status::NOT_FOUND;
    const auto found = variables->find(name);
    if (found == variables->end() || !found->is_string()) return Status::NOT_FOUND;
    const auto bytes = hexBytes(found->get<std::string>(), "rom variable " + name);
    // A 6-byte variable read into a 4-byte buffer copies 4 bytes and still succeeds; an empty one
    // copies nothing.
    const auto count = std::min<std::size_t>(bytes.size(), length);
    if (count > 0) std::memcpy(data, bytes.data(), count);
    return Status::SUCCESS;
}

void write(Json& document, const std::string& name, const std::uint8_t* data, std::uint32_t length) {
    // A member that is missing or is not an object is replaced first, which drops whatever value
    // it held.
    if (!document.contains("rom_variables") || !document["rom_variables"].is_object())
        document["rom_variables"] = Json::object();
    document["rom_variables"][name] = hexText(data, length);
}

}  // namespace StandIn::RomVariables
