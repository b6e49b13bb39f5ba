#include "script/capture_model.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <ctime>

#include "commands/command_cache.h"
#include "commands/vexmar_library.h"
#include "common/error_catalogue.h"
#include "core/attributes.h"
#include "core/device.h"
#include "core/device_events.h"
#include "core/device_factory.h"
#include "core/operation_return.h"
#include "interface/qorl_mod/device.h"
#include "interface/qorl_mod/operation_return.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/storage_system.h"
#include "operations/cache/cache_settings.h"
#include "schema/array_controller.h"
#include "script/discovery_masks.h"
#include "script/error_collector.h"
#include "script/misplaced_drive_maps.h"
#include "script/script_model_readers.h"
#include "script/script_reader.h"

namespace {

using namespace ErrorCatalogue;

// The program version a capture file names.
constexpr int VERSION_MAJOR = 9;
constexpr int VERSION_MINOR = 40;
constexpr int VERSION_BUILD = 12;
constexpr int VERSION_REVISION = 0;

// The local time in the C library's ctime form, without its line feed.
std::string captureTime()
{
    const std::time_t now = std::time(nullptr);
    std::string text = std::ctime(&now);
    if (!text.empty() && text.back() == '\n')
        text.pop_back();
    return text;
}

// The re-enumeration reports on itself in an entry of its own, which is a failure
// when some discovery came back incomplete.
bool reenumerationFailed(const Common::list<Core::OperationReturn>& results)
{
    for (const Core::OperationReturn& result : results) {
        const Common::string name =
            result.getValueString(Interface::QORLMod::OperationReturn::ATTR_NAME_OPERATION_NAME);
        if (name == Common::string(Interface::QORLMod::Device::OPERATION_DEVICE_INTERFACE) && !result.isSuccess())
            return true;
    }
    return false;
}

std::string versionText()
{
    char text[32];
    std::snprintf(text, sizeof text, "%d.%d.%d.%d", VERSION_MAJOR, VERSION_MINOR, VERSION_BUILD, VERSION_REVISION);
    return text;
}

}  // namespace

ConfigCapture::ConfigCapture(const std::string& fileName, bool capture, bool internalOnly, bool externalOnly,
                             CError& errors, bool offline)
    : m_fileName(fileName), m_file(fileName), m_internalOnly(internalOnly), m_externalOnly(externalOnly),
      m_errors(&errors)
{
    if (capture) {
        // Capture and script files follow one naming rule for their form.
        m_xml = InputFileReader::isXmlFileName(fileName);
        if (!m_file.open()) {
            // The reason (a missing or read-only folder, a block device) is the one
            // thing the user can act on. It is the run's last error, so its
            // status: no discovery runs, and a 2821 after it would end the run
            // with the status of a machine without controllers, which a caller
            // that reads only the status would take for the failure.
            m_errors->addError(ERROR_CAPTURE_FILE_OPEN, ", File name: " + fileName + ": " + m_file.failureReason());
            m_error = true;
            return;
        }
    }
    if (capture)
        setupOperations();
    else
        setupDiscoveryOperations();
    // Only what this discovery was refused can be why it found nothing.
    VexmarLibrary::forgetRefusedRequests();
    discover(offline);
    sortControllers();
    if (m_controllers.empty()) {
        // A library that would not describe or list what it found leaves the
        // same empty list as a machine without controllers; its answer tells
        // them apart.
        const std::string refused = VexmarLibrary::firstRefusedRequest();
        m_errors->addError(ERROR_NO_CONTROLLERS,
                           refused.empty() ? std::string() : ", the driver library refused " + refused);
        m_error = true;
        return;
    }
    if (capture)
        reportUnidentifiedDrives();
    for (const auto& controller : m_controllers)
        if (controller->needsUpdatedStorageModVersion())
            m_errors->addWarning(ERROR_NEWER_CONFIGURATION, " Controller: \"" + controller->m_id + "\"");
}

void ConfigCapture::reportUnidentifiedDrives()
{
    // Such a drive would be written under a location and size read from no reply
    // ("0:0 (0 MB, Parallel SCSI)"), and applying the capture would ask for a drive that
    // does not exist. Like an incomplete discovery, it keeps the earlier capture.
    const std::string failed = ", Discovery of the controllers failed: ";
    for (const auto& controller : m_controllers) {
        m_errors->setControllerContext(controller->m_id, controller->m_name);
        for (const Array& array : controller->m_arrays)
            if (array.m_unidentifiedDrives > 0)
                m_errors->addError(ERROR_COMMAND_FAILED,
                                   failed + "a drive of array " + array.m_id + " could not be identified");
        if (controller->m_unidentifiedUnassignedDrives > 0)
            m_errors->addError(ERROR_COMMAND_FAILED, failed + "an unassigned drive could not be identified");
        m_errors->setControllerContext("", "");
    }
}

ConfigCapture::~ConfigCapture() = default;

void ConfigCapture::discover(bool offline)
{
    // The driver library is opened on its first use and stays open; the discovery
    // is that first use, and a library that is missing or fails to initialise
    // leaves the machine without controllers. The run then reports no controllers;
    // the reason goes to standard error, or a broken installation would look like
    // an empty machine.
    const std::uint32_t libraryStatus = VexmarLibrary::load();
    if (!VexmarLibrary::isBound())
        std::fprintf(stderr, "The driver library %s could not be loaded: %s\n", VexmarLibrary::FILE_NAME,
                     VexmarLibrary::loadFailure());
    else if (libraryStatus != VexmarLibrary::STATUS_SUCCESS)
        std::fprintf(stderr, "The driver library %s did not start: status 0x%08X\n", VexmarLibrary::FILE_NAME,
                     static_cast<unsigned>(libraryStatus));
    // The root exists once the device classes have installed its maker; until then
    // there is nothing to discover.
    Common::shared_ptr<Core::Device> root = Core::DeviceFactory().getRoot();
    if (!root)
        return;
    // Before the walk the root is told which controller models it may take in, and,
    // with offline set, to treat the controllers as offline.
    maskControllers(root, "VXWZRQSCRIPTING");
    if (offline)
        enableOfflineCapabilityMask(root);
    // A build started with the command cache switches it on before the walk.
    if (CacheMod::DOCACHEMOD)
        Operations::enableCacheModule(root);
    Core::Device::ReenumeratePredicate everything;
    const Common::list<Core::OperationReturn> results = root->reenumerate(everything);
    // A tree that some discovery left incomplete must not be captured or
    // configured as if it were the whole machine. No number of its
    // own says that the discovery failed; the general one does.
    if (reenumerationFailed(results) && !onlyDriveMapsMisplaced(results))
        m_errors->addError(ERROR_COMMAND_FAILED, ", Discovery of the controllers failed");

    for (auto child = root->childrenBegin(); child != root->childrenEnd(); ++child) {
        std::string type;
        ScriptModel::getAttributeText(*child, Interface::QORLMod::Device::ATTR_NAME_TYPE, type);
        if (type != Interface::StorageMod::StorageSystem::ATTR_VALUE_TYPE_STORAGE_SYSTEM &&
            type != Interface::StorageMod::ArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER)
            continue;
        // Storage systems publish no location, so "external" keeps exactly them;
        // remote controllers hang below their storage system, never here.
        std::string location;
        ScriptModel::getAttributeText(*child, Interface::StorageMod::ArrayController::ATTR_NAME_LOCATION, location);
        if (m_internalOnly && location != Interface::StorageMod::ArrayController::ATTR_VALUE_LOCATION_LOCAL)
            continue;
        if (m_externalOnly && !location.empty())
            continue;
        m_controllers.push_back(std::make_unique<Controller>(*child));
    }
    reportMisplacedDriveMaps(misplacedDriveMaps(results));
}

void ConfigCapture::reportMisplacedDriveMaps(const std::vector<MisplacedDriveMap>& misplaced)
{
    for (const MisplacedDriveMap& map : misplaced) {
        for (const auto& controller : m_controllers)
            if (controller->m_device &&
                controller->m_device->getValueString(Interface::QORLMod::Device::ATTR_NAME_UNIQUE_ID).c_str() ==
                    map.deviceId)
                m_errors->setControllerContext(controller->m_id, controller->m_name);
        m_errors->addError(ERROR_COMMAND_FAILED, misplacedDriveMapDetail(map));
        m_errors->setControllerContext("", "");
    }
}

void ConfigCapture::sortControllers()
{
    std::sort(m_controllers.begin(), m_controllers.end(),
              [](const std::unique_ptr<Controller>& a, const std::unique_ptr<Controller>& b) {
                  return Controller::SortPredicate(a.get(), b.get());
              });
}

void ConfigCapture::write()
{
    // Any error of the run (a discovery that came back incomplete, above all)
    // leaves the earlier capture in place: an incomplete capture applied later
    // would configure the machine as if the missing parts did not exist.
    if (m_error || m_errors->hasErrors())
        return;
    if (m_xml)
        writeXml(m_file.stream());
    else
        writeIni(m_file.stream());
    // A device or FIFO takes the contents only now; what it refused is reported
    // with the system's reason, or the user would take a lost capture for a saved one.
    if (!m_file.commit())
        m_errors->addError(ERROR_CAPTURE_FILE_OPEN, ", File name: " + m_fileName + ", the capture could not be written: " +
                                                        m_file.failureReason());
}

void ConfigCapture::writeIni(std::FILE* file) const
{
    std::fprintf(file, "; Date captured: %s\n", captureTime().c_str());
    std::fprintf(file, "; Version: %s\n", versionText().c_str());
    std::fputs("\nAction= Configure\n", file);
    std::fputs("Method= Custom\n\n", file);
    for (const auto& controller : m_controllers)
        controller->writeIni(file);
}

void ConfigCapture::writeXml(std::FILE* file) const
{
    std::fputs("<?xml version=\"1.0\"?>\n", file);
    std::fputs("<Config.document>\n", file);
    std::fprintf(file, "<!-- Date captured: %s -->\n", captureTime().c_str());
    std::fprintf(file, "<!-- Version: %s -->\n", versionText().c_str());
    std::fputs("<Action>Configure</Action>\n", file);
    std::fputs("<Method>Custom</Method>\n\n", file);
    for (const auto& controller : m_controllers)
        controller->writeXml(file);
    std::fputs("</Config.document>\n", file);
}
