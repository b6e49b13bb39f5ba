#pragma once
#include <cstdint>
#include <string>

#include "json_values.h"

// System-ROM environment variables, kept in the document's "rom_variables"
// object as hexadecimal byte strings under their names.
namespace StandIn::RomVariables {

// Copies at most `length` bytes of the variable into `data` and leaves the
// rest of the buffer as it was: the request does not say how long the
// variable is. NOT_FOUND when the variable does not exist.
std::uint32_t read(const Json& document, const std::string& name, std::uint8_t* data, std::uint32_t length);

// Replaces the variable with `length` bytes of `data`.
void write(Json& document, const std::string& name, const std::uint8_t* data, std::uint32_t length);

}  // namespace StandIn::RomVariables
