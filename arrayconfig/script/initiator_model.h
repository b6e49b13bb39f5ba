// Initiator: the capture's picture of one host initiator known to a controller that
// supports selective storage presentation, written as the HBA_WW_ID, CONNECTIONNAME and
// HOSTMODE lines of a capture file.
#pragma once

#include <cstdio>
#include <string>

#include "common/pointers.h"
#include "core/device.h"

class Initiator {
public:
    // The device pointer is read, not kept.
    explicit Initiator(Common::shared_ptr<Core::Device> device);
    virtual ~Initiator() = default;

    void readDevice(Common::shared_ptr<Core::Device> device);

    // Both write nothing for an initiator without a connection name.
    void printIni(std::FILE* file) const;
    void printXml(std::FILE* file) const;

    std::string m_connectionName;
    std::string m_hostMode;  // the device's value, not a display text
    std::string m_initiatorId;
};
