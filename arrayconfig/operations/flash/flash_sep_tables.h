// Per-product settings of enclosure-processor (SEP) firmware: how a product
// is downloaded, its step size, how long it takes to come back after a
// reset, whether a failed download is still reset, whether several are
// flashed in a fixed order, and the lowest revision it may be flashed from.
#ifndef ARRAYCONFIG_OPERATIONS_FLASH_SEP_TABLES_H
#define ARRAYCONFIG_OPERATIONS_FLASH_SEP_TABLES_H

#include <cstdint>
#include <list>

#include "common/pointers.h"
#include "common/string.h"
#include "core/capability.h"
#include "core/device.h"
#include "core/device_operation.h"
#include "core/operation_return.h"

namespace Operations {
namespace SEPFlashTables {

// Product ids of processors whose reported text is its own id; the six
// families discovery names are those of the product table.
extern const char* const PRODUCT_ID_YARDEL;
extern const char* const PRODUCT_ID_ZIMMEL;
extern const char* const PRODUCT_ID_TOLVEN;
extern const char* const PRODUCT_ID_URSELL;
extern const char* const PRODUCT_ID_NOVRIL;
extern const char* const PRODUCT_ID_WESKO;
extern const char* const PRODUCT_ID_DUNMERE;
extern const char* const PRODUCT_ID_BRESKA;
extern const char* const PRODUCT_ID_ELSKAR;
extern const char* const PRODUCT_ID_ABRET;
extern const char* const PRODUCT_ID_LUMDEN;
extern const char* const PRODUCT_ID_KELTRA;
extern const char* const PRODUCT_ID_FENWICH;
extern const char* const PRODUCT_ID_GARVIS;
extern const char* const PRODUCT_ID_OSKEN;
extern const char* const PRODUCT_ID_PRAVEL;
extern const char* const PRODUCT_ID_SARVIK;
extern const char* const PRODUCT_ID_RIMOLD;
extern const char* const PRODUCT_ID_HOLMET;
extern const char* const PRODUCT_ID_VELLOR;
extern const char* const PRODUCT_ID_QUENTA;
extern const char* const PRODUCT_ID_TISPEN;
extern const char* const PRODUCT_ID_BOSKEN;

// Download modes: WRITE BUFFER mode 07; mode 0E in steps; mode 0E, then a
// reset (mode 0F) and a search for the processor.
constexpr std::uint8_t MODE_7 = 0x07;
constexpr std::uint8_t MODE_E = 0x0E;
constexpr std::uint8_t MODE_EF = 0xEF;
// The step of modes 07 and EF.
constexpr std::uint32_t STEP_BYTES = 4096;

struct FlashProductInfo {
    std::uint8_t flashMode;
    std::uint32_t chunkSize;     // mode 0E's step; 0 otherwise
    std::uint32_t resetWaitMs;   // after a reset; 0 without one
    std::uint8_t resetOnFlashError;
    std::uint8_t orderingCode;   // above 1: several are flashed in a fixed order
};

// The product's row; null for a product without one.
const FlashProductInfo* findFlashProduct(const Common::string& productId);

// The lowest revision the product may be flashed from; false without a row.
bool minimumRevision(const Common::string& productId, float& minimum);

// After a flash with this result: only a product reset after its download,
// after a success, or after device flash errors alone where the product
// takes a reset then. A product without a row is never reset.
bool shouldResetAfterFlash(const Common::string& productId, const Core::OperationReturn& result);

// Orders the list by the attribute read as a 16-bit number, in passes of
// neighbour exchanges in which equal numbers change places too.
void sortDevicesByAttribute(std::list<Common::shared_ptr<Core::Device>>::iterator first,
                            std::list<Common::shared_ptr<Core::Device>>::iterator end, const char* attribute,
                            bool descending);

// The reset and hot-plug options the expander boards take, added below parent.
void addResetCapabilities(const Common::string& productId, Core::Capability& parent);

// Whether the array controller's firmware lets the SEPs behind it be reset
// and flashed: its model or firmware family at or above that row's lowest
// version. A controller without a firmware version never passes.
bool controllerFirmwareAllowsSEPs(const Core::Device& controller);

// Why the SEPs behind the owner may not be reset or flashed: the given
// reason when it has no array controller, the firmware upgrade when the
// controller's firmware does not allow it; null when it does.
const char* controllerRefusal(const Common::shared_ptr<Core::Device>& owner, const char* noControllerReason);

// The checks of the owner that come before the SEP's own in the
// availability of its flash and reset: behind a controller (not below a
// host bus adapter) its virtual-state cache must be empty and its status
// good.
Core::FilterReturn ownerAvailability(const Common::shared_ptr<Core::Device>& owner, bool behindAdapter);

// The last check of that availability: below a host bus adapter nothing
// more; behind a controller, controllerRefusal() with the given reason.
Core::FilterReturn controllerAllows(Core::FilterReturn result, const Common::shared_ptr<Core::Device>& owner,
                                   bool behindAdapter, const char* noControllerReason);

// Products flashed 8 at a time by default and given 2 s more before a reset.
bool isExpanderBoard(const Common::string& productId);

}  // namespace SEPFlashTables
}  // namespace Operations

#endif
