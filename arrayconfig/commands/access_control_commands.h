// Access control of storage systems with host ports (which initiators see
// which logical units) and their per-host attributes, through ACCESS CONTROL
// IN (86) and OUT (87). Every command carries an 8-byte management key: the
// key's first eight characters, padded with zero bytes.
#ifndef ARRAYCONFIG_COMMANDS_ACCESS_CONTROL_COMMANDS_H
#define ARRAYCONFIG_COMMANDS_ACCESS_CONTROL_COMMANDS_H

#include <cstdint>

#include "commands/scsi_command.h"
#include "common/containers.h"
#include "common/string.h"

// The keys the operations hand to these commands. They are settings, not
// constants of the code, and are never written to a log.
struct AccessControlSettings {
    Common::string managementKey = "TOMVERAL";  // the system's management key
    Common::string probeKey = "HUTETNJU";       // the initiator discovery's first attempt
};

// Process-wide; set once at start-up, read afterwards.
AccessControlSettings& accessControlSettings();

// Runs an access-control command as the operations do: with the management
// key and, when that fails, once more with the empty key (a storage system
// whose access control was never set up has no key). Refused both times, the
// command keeps the answer to the management key: the retry asks under a key
// the system was never meant to hold, and its answer would hide why the
// system refused the key it does hold.
template <class Command>
bool executeWithManagementKey(Command& command, SCSIDevice& device)
{
    command.setRequesterKey(accessControlSettings().managementKey);
    if (command.execute(device))
        return true;
    const SCSIStatus firstAnswer = command;
    command.setRequesterKey(Common::string());
    if (command.execute(device))
        return true;
    static_cast<SCSIStatus&>(command) = firstAnswer;
    return false;
}

struct AccessControlEntry {
    static constexpr std::uint8_t ACCESS_ID = 0;
    static constexpr std::uint8_t TRANSPORT_ID = 1;
    static constexpr std::uint8_t PROTOCOL_FIBRE_CHANNEL = 0;
    static constexpr std::uint8_t PROTOCOL_SAS = 6;

    std::uint8_t accessIdType = ACCESS_ID;
    std::uint8_t protocolId = 0;
    std::uint8_t identifier[8] = {};
    std::uint8_t identifier2[8] = {};
    Common::list<unsigned short> logicalUnits;
    bool grantAll = false;
    std::uint8_t reserved = 0;
};

struct HostAttributeEntry {
    std::uint8_t recordType = 0;
    std::uint8_t recordFlags = 0;
    std::uint8_t identifier1[8] = {};
    std::uint8_t identifier2[8] = {};
    std::uint8_t identifier3[8] = {};
    std::uint32_t attributeValue = 0;  // record bytes 32-35 as received
    bool markFlag = false;
};

// First-generation ACL entry (17 bytes).
struct FirstGenerationAclEntry {
    std::uint8_t firstIdentifier[8] = {};
    std::uint8_t secondIdentifier[8] = {};
    std::uint8_t flag = 0;
};

// The key every command of this family carries.
class AccessControlCommand : public ScsiCommand {
public:
    void setRequesterKey(const Common::string& key) { m_key = key; }

protected:
    // Eight bytes: the key's first eight characters, zero-padded.
    static void placeKey(std::uint8_t* at, const Common::string& key);
    // ACCESS CONTROL IN: key in the CDB, allocation length, data in.
    bool accessIn(SCSIDevice& device, ScsiRequest& request, std::uint8_t serviceAction, std::uint8_t* buffer,
                  std::uint32_t length);
    // ACCESS CONTROL OUT: parameter list length and transfer length apart.
    bool accessOut(SCSIDevice& device, ScsiRequest& request, std::uint8_t serviceAction, std::uint8_t* buffer,
                   std::uint32_t parameterListLength, std::uint32_t transferLength);

    Common::string m_key;
};

class SSP2ReportACL : public AccessControlCommand {
public:
    // Pages a reply may hold; further pages are not read.
    static constexpr std::uint32_t MAX_PAGES = 91;
    SSP2ReportACL(Common::list<AccessControlEntry>* aces, unsigned int* generation)
        : m_aces(aces), m_generation(generation) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    Common::list<AccessControlEntry>* m_aces;
    unsigned int* m_generation;
};

class SSP2ManageACL : public AccessControlCommand {
public:
    SSP2ManageACL(Common::list<AccessControlEntry>* aces, const Common::string& newKey, const unsigned int& generation)
        : m_newKey(newKey), m_generation(generation), m_aces(aces) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    Common::string m_newKey;
    unsigned int m_generation;
    Common::list<AccessControlEntry>* m_aces;
};

class SSP2DisableACL : public AccessControlCommand {
public:
    bool send(SCSIDevice& device, ScsiRequest& request) override;
};

class ReportHostModes : public AccessControlCommand {
public:
    ReportHostModes(Common::map<unsigned char, Common::string>* modes, unsigned int* generation)
        : m_modes(modes), m_generation(generation) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    Common::map<unsigned char, Common::string>* m_modes;
    unsigned int* m_generation;
};

class ReportHostAttributes : public AccessControlCommand {
public:
    ReportHostAttributes(Common::list<HostAttributeEntry>* entries, unsigned int* generation)
        : m_entries(entries), m_generation(generation) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    Common::list<HostAttributeEntry>* m_entries;
    unsigned int* m_generation;
};

class MaintainHostAttributes : public AccessControlCommand {
public:
    MaintainHostAttributes(Common::list<HostAttributeEntry>* entries, const Common::string& newKey,
                           const unsigned int& generation)
        : m_newKey(newKey), m_entries(entries), m_generation(generation) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    Common::string m_newKey;
    Common::list<HostAttributeEntry>* m_entries;
    unsigned int m_generation;
};

class SSP1ReportACL : public AccessControlCommand {
public:
    SSP1ReportACL(std::uint8_t* flag, Common::list<FirstGenerationAclEntry>* entries)
        : m_flag(flag), m_entries(entries) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    std::uint8_t* m_flag;
    Common::list<FirstGenerationAclEntry>* m_entries;
};

class SSP1ManageACL : public AccessControlCommand {
public:
    SSP1ManageACL(const unsigned char& action, Common::list<FirstGenerationAclEntry>* entries,
                  const Common::string& newKey)
        : m_action(action), m_newKey(newKey), m_entries(entries) {}
    bool send(SCSIDevice& device, ScsiRequest& request) override;

private:
    unsigned char m_action;
    Common::string m_newKey;
    Common::list<FirstGenerationAclEntry>* m_entries;
};

#endif
