// What the tests of scripts that write controller pages read back from a run:
// the data-out BMIC calls of the stand-in's command log and the caching of
// each logical drive in a capture.
#pragma once

#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace program_test {

// Each data-out BMIC call of the log, of one target only when one is named, as
// "<opcode> dlen=<n> changed=<offsets>" (a call a fault rule answered shows no
// offsets).
inline std::vector<std::string> bmicDataOut(const std::string& log, const std::string& target = "")
{
    static const std::regex WRITE(
        " target=([^ ]+) code=0x8001 .*dir=out .*opcode=(0x[0-9A-F]+) .*dlen=(\\d+)(?: .*changed=([^ ]*))?");
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        std::smatch what;
        if (std::regex_search(line, what, WRITE) && (target.empty() || what[1].str() == target))
            found.push_back(what[2].str() + " dlen=" + what[3].str() + " changed=" + what[4].str());
    }
    return found;
}

// The units of the data-out BMIC calls of one opcode, in log order, each as
// "<unit> <command status>" with the status the stand-in answered.
inline std::vector<std::string> dataOutUnits(const std::string& log, const std::string& opcode)
{
    std::vector<std::string> found;
    std::istringstream lines(log);
    for (std::string line; std::getline(lines, line);) {
        if (line.find(" dir=out") == std::string::npos || line.find(" opcode=" + opcode + " ") == std::string::npos)
            continue;
        const std::size_t unit = line.find(" unit=") + 6;
        const std::size_t status = line.find(" cmdstatus=") + 11;
        found.push_back(line.substr(unit, line.find(' ', unit) - unit) + " " +
                        line.substr(status, line.find(' ', status) - status));
    }
    return found;
}

// The Caching= values of a capture's logical drives, in order.
inline std::string cachingOfEachDrive(const std::string& capture)
{
    static const std::regex CACHING("\nCaching= (\\w+)");
    std::string caching;
    for (auto it = std::sregex_iterator(capture.begin(), capture.end(), CACHING); it != std::sregex_iterator(); ++it)
        caching += (*it)[1].str() + " ";
    return caching;
}

}  // namespace program_test
