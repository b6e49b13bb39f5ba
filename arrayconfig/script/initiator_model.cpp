/*
 * Copies three texts of an initiator device into members and writes them as one INI or XML
 * section. Construction does the reading, so both writers work from the members alone and do not
 * go back to the device. The connection name decides whether a section appears at all, and each
 * value passes through iniValue or xmlText on its way out.
 */
#include "script/initiator_model.h"

#include "interface/storage_mod/initiator.h"
#include "schema/initiator.h"
#include "script/capture_text.h"
#include "script/script_model_readers.h"

Initiator::Initiator(Common::shared_ptr<Core::Device> device)
{
    readDevice(device);
}

void Initiator::readDevice(Common::shared_ptr<Core::Device> device)
{
    ScriptModel::getAttributeText(device, Interface::StorageMod::Initiator::ATTR_NAME_CONNECTION_NAME,
                                  m_connectionName);
    ScriptModel::getAttributeText(device, Interface::StorageMod::Initiator::ATTR_NAME_HOST_MODE, m_hostMode);
    ScriptModel::getAttributeText(device, Interface::StorageMod::Initiator::ATTR_NAME_INITIATOR_ID, m_initiatorId);
}

void Initiator::printIni(std::FILE* file) const
{
    // Tested before the heading is written, so that a nameless initiator leaves no empty section
    // behind.
    if (m_connectionName.empty())
        return;
    std::fprintf(file, "\n; HBA SSP Specifications\n");
    // The connection name is set by whichever host owns the initiator.
    using CaptureText::iniValue;
    // The temporary string lives until the call ends, so c_str() stays valid for it.
    std::fprintf(file, "HBA_WW_ID= %s\n", iniValue(m_initiatorId).c_str());
    std::fprintf(file, "ConnectionName= %s\n", iniValue(m_connectionName).c_str());
    std::fprintf(file, "HostMode= %s\n", iniValue(m_hostMode).c_str());
}

void Initiator::printXml(std::FILE* file) const
{
    if (m_connectionName.empty())
        return;
    std::fprintf(file, "\n<!-- HBA SSP Specifications -->\n");
    std::fprintf(file, "<Initiator>\n");
    using CaptureText::xmlText;
    std::fprintf(file, "\t<HBA_WW_ID>%s</HBA_WW_ID>\n", xmlText(m_initiatorId).c_str());
    std::fprintf(file, "\t<ConnectionName>%s</ConnectionName>\n", xmlText(m_connectionName).c_str());
    std::fprintf(file, "\t<HostMode>%s</HostMode>\n", xmlText(m_hostMode).c_str());
    std::fprintf(file, "</Initiator>\n");
}
