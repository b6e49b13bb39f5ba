#pragma once
#include <string>

#include "json_values.h"

// Where the machine's description comes from and where its changes go.
namespace StandIn::StateStore {

// The state file when one is named and exists, else the fixture when one is
// named, else an empty machine. Throws a FixtureError when the chosen file
// cannot be read or is not JSON. `source` names what was read.
Json load(const std::string& fixturePath, const std::string& statePath, std::string& source);

// Replaces the state file atomically: writes a temporary file beside it,
// flushes it to the disk, renames it over the state file and flushes the
// directory. A crash at any point leaves either the old or the new state.
// `crashBeforeRename` is the test hook that ends the process with SIGKILL
// after the temporary file is complete and before the rename. Throws a
// std::runtime_error when the file cannot be written.
void save(const std::string& statePath, const Json& document, bool crashBeforeRename);

}  // namespace StandIn::StateStore
