// The maker's model data in one place: which board id or storage-system
// product id names which controller model, each model's firmware family, the
// storage-system models by product id, and the models this program allows.
// The discovery lookups, the program's allow list and the stand-in's
// fixtures all take their names from here, so a model cannot be known under
// two spellings.
#ifndef ARRAYCONFIG_DISCOVERY_PRODUCT_TABLE_H
#define ARRAYCONFIG_DISCOVERY_PRODUCT_TABLE_H

#include <cstddef>
#include <cstdint>

#include "interface/storage_mod/array_controller.h"

namespace Discovery::ProductTable {

// One row of the controller table. The key is either the unsigned decimal
// text of a 32-bit board id (as discovery publishes it in the subsystem-id
// attribute) or a 16-character, blank-padded inquiry product id of a storage
// system whose controllers are reached through the system.
struct ControllerRow {
    const char* key;
    const char* controllerName;
    const char* firmwareFamily;
};

// 69 rows in insertion order; one key stands twice with the same name, so
// the table holds 68 keys (56 board ids, 12 product ids) and 43 names.
inline constexpr std::size_t CONTROLLER_ROW_COUNT = 69;
extern const ControllerRow CONTROLLER_ROWS[CONTROLLER_ROW_COUNT];

struct StorageSystemRow {
    const char* productId; // 16 characters, trailing blanks kept
    const char* storageSystemName;
};

// 16 product ids naming 7 storage-system models.
inline constexpr std::size_t STORAGE_SYSTEM_ROW_COUNT = 16;
extern const StorageSystemRow STORAGE_SYSTEM_ROWS[STORAGE_SYSTEM_ROW_COUNT];

// The program's allow list: every controller name of the controller table
// but three (the chipset software-RAID model and two local models the program
// does not configure), and every storage-system name. The controllers inside
// every allowed storage system are allowed too: a system taken in without its
// controller has no identifier to be captured or configured under.
inline constexpr std::size_t ALLOWED_CONTROLLER_NAME_COUNT = 40;
extern const char* const ALLOWED_CONTROLLER_NAMES[ALLOWED_CONTROLLER_NAME_COUNT];
inline constexpr std::size_t ALLOWED_STORAGE_SYSTEM_NAME_COUNT = 7;
extern const char* const ALLOWED_STORAGE_SYSTEM_NAMES[ALLOWED_STORAGE_SYSTEM_NAME_COUNT];

// The name of a controller whose board id has no row, while generic
// controller support is switched on, and its family.
inline constexpr auto& CONTROLLER_NAME_GENERIC =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_GENERIC;
inline constexpr auto& FIRMWARE_FAMILY_UNKNOWN =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_UNKNOWN;

// The family of the controllers inside the modular storage systems: their
// 4-character revision is shown with a dot ("0150" as "1.50").
inline constexpr auto& DOTTED_REVISION_FAMILY =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_STRATA;

// The controllers that can form a redundant pair: those of one family, but
// for one model of it that has no partner link.
inline constexpr auto& PAIRABLE_FIRMWARE_FAMILY =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN;
inline constexpr auto& UNPAIRABLE_CONTROLLER_NAME =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_EASTMERE;

// The one board whose slot numbers carry the suffix "b": a second board that
// shares its slot with another controller.
inline constexpr std::uint32_t SLOT_SUFFIX_BOARD_ID = 0x1590010A;

// The two chassis product ids that house several box models: for them the
// box's own product id (SENSE EXTERNAL BOX PARAMETERS) decides the name.
inline constexpr std::size_t BOX_REFINED_NAME_COUNT = 2;
extern const char* const BOX_REFINED_STORAGE_SYSTEM_NAMES[BOX_REFINED_NAME_COUNT];

// Enclosure processors. Six product ids, each a 16-character blank-padded
// text, are the keys the flash, reset and display-name tables use for a
// family of processors. Two stand for the internal and the external expander
// board; their first three characters are prefixes that processors of those
// boards report in front of a model text of their own.
extern const char* const PRODUCT_ID_CRANDEL;  // internal expander board
extern const char* const PRODUCT_ID_HALDOR;   // external expander board
extern const char* const PRODUCT_ID_MORLAN;   // vault enclosures
extern const char* const PRODUCT_ID_ISTRAN;   // shelf enclosures
extern const char* const PRODUCT_ID_JESMOR;   // box enclosures
extern const char* const PRODUCT_ID_VANTREL;  // modular storage enclosures
inline constexpr std::size_t EXPANDER_PREFIX_LENGTH = 3;

// A processor's reported product text and the product id it stands for.
struct SEPProductRow {
    const char* reportedProductId; // 16 characters, trailing blanks kept
    const char* const* productId;
};

// Searched in this order: 2 rows for the internal expander, 1 for the
// external expander, then 3, 3, 5 and 2 for the four enclosure families.
inline constexpr std::size_t SEP_PRODUCT_ROW_COUNT = 16;
extern const SEPProductRow SEP_PRODUCT_ROWS[SEP_PRODUCT_ROW_COUNT];

// A product text with an expander prefix names the expander board only below
// a storage-system controller of this family, but for this one model, whose
// boxes carry processors of their own under the same prefixes.
inline constexpr auto& EXPANDER_BOARD_FIRMWARE_FAMILY =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_STRATA;
inline constexpr auto& EXPANDER_BOARD_EXCLUDED_CONTROLLER_NAME =
    Interface::StorageMod::ArrayController::ATTR_VALUE_CONTROLLER_NAME_STANHOPE;

// Enclosure models whose subcomponent versions discovery reads, by the
// trimmed product id: the first group answers the vendor version buffer, the
// second the configuration and element-descriptor diagnostic pages.
inline constexpr std::size_t VERSION_BUFFER_MODEL_COUNT = 3;
extern const char* const VERSION_BUFFER_MODELS[VERSION_BUFFER_MODEL_COUNT];
inline constexpr std::size_t DIAGNOSTIC_PAGE_MODEL_COUNT = 2;
extern const char* const DIAGNOSTIC_PAGE_MODELS[DIAGNOSTIC_PAGE_MODEL_COUNT];

} // namespace Discovery::ProductTable

#endif
