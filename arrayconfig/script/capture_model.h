// ConfigCapture: the controllers that one run found, sorted, and in a capture run
// the capture file they are written to.
#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "script/controller_model.h"
#include "script/replacement_file.h"

class CError;
struct MisplacedDriveMap;

class ConfigCapture {
public:
    // capture: a capture run, which writes fileName; an input run passes an empty name
    // and only discovers. Failures go to errors.
    ConfigCapture(const std::string& fileName, bool capture, bool internalOnly, bool externalOnly, CError& errors,
                  bool offline);
    // Discards an unwritten capture file: an earlier capture of that name stays.
    ~ConfigCapture();
    ConfigCapture(const ConfigCapture&) = delete;
    ConfigCapture& operator=(const ConfigCapture&) = delete;

    // Fills the controller list from the device tree: every array controller and
    // storage system directly below the root that passes the internal or external
    // filter.
    void discover(bool offline);
    // Local controllers first.
    void sortControllers();
    // Writes the capture file and puts it in place of any earlier one; error 2866
    // when it cannot be completed.
    void write();

    // Set when the capture file could not be made or no controller was found.
    bool hasError() const { return m_error; }
    bool isXml() const { return m_xml; }
    const std::vector<std::unique_ptr<Controller>>& controllers() const { return m_controllers; }

    // The operations every device class runs: all of them for a capture or an applied
    // script, the few that find the controllers for an input run's first discovery.
    // Each runs once per process; the pairs they enable are the start-up lists
    // (script/operation_setup.h).
    static void setupOperations();
    static void setupDiscoveryOperations();

private:
    // One error per logical drive whose drive map lies outside its record,
    // with the controller that reports it.
    void reportMisplacedDriveMaps(const std::vector<MisplacedDriveMap>& misplaced);
    // Error 3002 for every array, and every controller's unassigned drives, that holds
    // a drive the last read could not identify.
    void reportUnidentifiedDrives();
    void writeIni(std::FILE* file) const;
    void writeXml(std::FILE* file) const;

    std::vector<std::unique_ptr<Controller>> m_controllers;
    std::string m_fileName;
    bool m_xml = false;
    ReplacementFile m_file;
    bool m_error = false;
    bool m_internalOnly = false;
    bool m_externalOnly = false;
    CError* m_errors;
};
