/*
 * Builds the tree of RAID levels and stripe sizes that a controller offers.
 * buildControllerCapabilities finds the controller, picks a stripe profile from its name and
 * firmware family, reads its identify data and feature flags, and passes all of it to
 * publishRaidCapabilities. The tree alternates classes and instances: a RAID class holds one
 * instance per level, and each level holds a stripe-size class with one instance per size. The
 * profile supplies default sizes and some limits, while the identify data decides which set of
 * limits applies.
 */
#include "reads/capability_controller_publisher.h"

#include <vector>

#include "commands/controller_commands.h"
#include "core/attributes.h"
#include "core/device_finder.h"
#include "interface/qorl_mod/capability.h"
#include "interface/qorl_mod/device.h"
#include "interface/storage_mod/array_controller.h"
#include "interface/storage_mod/logical_drive.h"
#include "reads/attribute_publishing.h"
#include "schema/array_controller.h"
#include "schema/logical_drive.h"
#include "schema/owning_controller.h"

namespace QorlCapability = Interface::QORLMod::Capability;
namespace StorageArrayController = Interface::StorageMod::ArrayController;

namespace Operations {

namespace {

using namespace AttributePublishing;

// Stripe sizes are counts of 512-byte blocks, powers of two in this range.
constexpr std::uint32_t SMALLEST_STRIPE = 16;
// Upper bound for parity stripes when the controller reports its own maximums, and for mirror
// stripes in the wide family.
constexpr std::uint32_t LARGEST_STRIPE = 2048;
// Caps RAID 0, 1 and 10 stripes below the reported maximum unless the profile allows wide mirrors.
constexpr std::uint32_t MIRROR_LIMIT = 512;
// The fixed limits serve controllers that report no RAID 0/1 maximum. Parity levels then stop at
// 128 unless the profile raises them to 512.
constexpr std::uint32_t FIXED_LIMIT = 512;
constexpr std::uint32_t FIXED_PARITY_LIMIT = 128;

// The maker's product data: which models and families take which stripe
// defaults. Row order decides: the first matching row wins.
constexpr auto& ROW1_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_ABERLY;
constexpr auto& ROW2_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_BRAMWICK;
constexpr auto& ROW3_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_CALDRESS;
constexpr auto& ROW4_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_DRAVELON;
constexpr auto& ROW5_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_PALVIK;
constexpr auto& ROW6_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_FENWICK;
// Shares the defaults of row 6 and differs only in lifting the mirror limit.
constexpr auto& ROW6_WIDE_FAMILY = StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_GARROW;
// Row 7 matches on either the family or the model, so one controller may qualify through both
// lists.
constexpr const char* ROW7_FAMILIES[] = {
    StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALVERN,
    StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_HALDEN,
    StorageArrayController::ATTR_VALUE_CONTROLLER_FIRMWARE_FAMILY_CORVEN};
constexpr const char* ROW7_MODELS[] = {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_CROSSLY,
                                       StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_DUNMERE};
constexpr const char* ROW8_MODELS[] = {StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_EASTMERE,
                                       StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_ELDERWYN,
                                       StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_FARRISH,
                                       StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_GLENHOLT};
constexpr auto& ROW9_MODEL = StorageArrayController::ATTR_VALUE_CONTROLLER_NAME_HARROWAY;

// Matches the whole text exactly; a name that merely begins with a listed one does not count.
template <std::size_t N>
bool oneOf(const Common::string& text, const char* const (&names)[N])
{
    for (const char* name : names)
        if (text == name)
            return true;
    return false;
}

void bothParity512(StripeProfile& profile)
{
    profile.parity512 = true;
    profile.dualParity512 = true;
}

// Sizes from 16 doubling, each at most limit and at most field; a field
// below 16 offers none.
std::vector<std::uint32_t> sizesUpTo(std::uint32_t limit, std::uint32_t field)
{
    // A limit of 512 with a field of 300 gives 16, 32, 64, 128 and 256. The field need not be a
    // power of two, and the limits of at most 2048 keep the doubling far from overflow.
    std::vector<std::uint32_t> sizes;
    for (std::uint32_t size = SMALLEST_STRIPE; size <= limit && size <= field; size *= 2)
        sizes.push_back(size);
    return sizes;
}

// Makes a class for a single string value from a closed range, the form shared by the RAID level
// class and the stripe-size class beneath each level.
Common::shared_ptr<Core::Capability> closedClass(const char* attributeName)
{
    return Common::shared_ptr<Core::Capability>(
        new CapabilityClass(Core::AttributeValue(attributeName),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_TYPE_STRING),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_CARDINALITY_SINGLE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_ACTION_NONE),
                            Core::AttributeValue(QorlCapability::ATTR_VALUE_INSTANCE_RANGE_CLOSED)));
}

// Adds one level with its own stripe-size class. The default is found by comparing decimal texts,
// so it must be written exactly as decimal() prints it. A default outside the sizes marks nothing:
// "512" with sizes ending at 256 leaves the level without a default. An empty size list still
// publishes the level.
void publishLevel(Core::Capability& raidClass, const char* level, const std::vector<std::uint32_t>& sizes,
                  const char* defaultText)
{
    Common::shared_ptr<Core::Capability> instance(new CapabilityInstance(Core::AttributeValue(level), false, false));
    raidClass.publishCapability(instance);
    Common::shared_ptr<Core::Capability> stripeClass =
        closedClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_STRIPE_SIZE);
    instance->publishCapability(stripeClass);
    for (std::uint32_t size : sizes) {
        const Common::string text = decimal(size);
        stripeClass->publishCapability(Common::shared_ptr<Core::Capability>(
            new CapabilityInstance(Core::AttributeValue(text), text == defaultText, false)));
    }
}

// Returns the first device of the given type in the given search direction; callers must allow for
// an empty pointer when none matches.
Common::shared_ptr<Core::Device> firstOfType(const Common::shared_ptr<Core::Device>& start, const char* type, int direction)
{
    Core::DeviceFinder finder(start);
    finder.addCriterion(Core::AttributePair(Interface::QORLMod::Device::ATTR_NAME_TYPE, Core::AttributeValue(type)));
    return finder.findFirst(direction);
}

}  // namespace

// Walks the rows from the top and fills in only what the matching row changes; the rest keeps the
// initial values of StripeProfile. Model rows 1 to 4 come before the family rows, so a row 1 model
// in the row 5 family gets "256" for RAID 5 and no row 5 setting. No match returns the profile
// unchanged.
StripeProfile chooseStripeProfile(const Common::string& name, const Common::string& family)
{
    StripeProfile profile;
    if (name == ROW1_MODEL) {
        profile.raid5 = profile.raid6 = "256";
        bothParity512(profile);
    } else if (name == ROW2_MODEL) {
        profile.raid5 = "128";
        bothParity512(profile);
    } else if (name == ROW3_MODEL) {
        bothParity512(profile);
    } else if (name == ROW4_MODEL) {
        profile.raid5 = "128";
        bothParity512(profile);
    } else if (family == ROW5_FAMILY) {
        profile.raid0 = profile.raid1 = profile.raid10 = "512";
        profile.raid5 = profile.raid6 = "128";
        bothParity512(profile);
    } else if (family == ROW6_FAMILY || family == ROW6_WIDE_FAMILY) {
        // One default for all seven levels, parity included, unlike row 5, which keeps parity at
        // "128".
        profile.raid0 = profile.raid1 = profile.raid10 = profile.raid5 = profile.raid50 = profile.raid6 =
            profile.raid60 = "512";
        bothParity512(profile);
        // Only has an effect when the controller reports its own maximums; the fixed limits do not
        // look at it.
        profile.wideMirrorLimit = family == ROW6_WIDE_FAMILY;
    } else if (oneOf(family, ROW7_FAMILIES) || oneOf(name, ROW7_MODELS)) {
        profile.raid5 = "128";
        bothParity512(profile);
    } else if (oneOf(name, ROW8_MODELS)) {
        profile.raid5 = "128";
        // Raises single parity only, so under the fixed limits RAID 5 reaches 512 while RAID 6
        // stops at 128.
        profile.parity512 = true;
    } else if (name == ROW9_MODEL) {
        // Sets defaults but neither parity flag, so under the fixed limits both parity kinds stop
        // at 128, which is still enough to include the default.
        profile.raid5 = profile.raid6 = "128";
    }
    return profile;
}

// Publishes the levels along one of two paths, depending on whether the controller reports a RAID
// 0/1 stripe maximum. The paths differ in their size limits, in the flags that admit RAID 50 and
// 60, and in the ADM levels, which only the first path offers.
void publishRaidCapabilities(Core::Capability& root, const IDENTIFY_CONTROLLER& identify, const StripeProfile& p,
                             const RaidFeatures& f)
{
    Common::shared_ptr<Core::Capability> raidClass = closedClass(Interface::StorageMod::LogicalDrive::ATTR_NAME_RAID);
    root.publishCapability(raidClass);
    Core::Capability& raid = *raidClass;
    // A maximum of 0 is taken as not reported and leads to the fixed limits below. This one field
    // decides for the parity levels too, even if their own fields are filled in.
    if (identify.wMaximumRAID01StripeSize != 0) {
        // With a reported maximum of 1024, a wide profile offers 16 to 1024, any other stops at
        // 512.
        const std::uint32_t mirrorLimit = p.wideMirrorLimit ? LARGEST_STRIPE : MIRROR_LIMIT;
        const auto mirror = sizesUpTo(mirrorLimit, identify.wMaximumRAID01StripeSize);
        // Parity sizes follow their own fields. If one is below 16 its list is empty, and a level
        // allowed by the flags is still published, with no sizes under it.
        const auto parity = sizesUpTo(LARGEST_STRIPE, identify.wMaximumRAID45StripeSize);
        const auto dual = sizesUpTo(LARGEST_STRIPE, identify.wMaximumRAID6StripeSize);
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0, mirror, p.raid0);
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1, mirror, p.raid1);
        // The profile has no separate ADM defaults, so RAID 1 ADM uses the RAID 1 default and RAID
        // 10 ADM the RAID 10 one.
        if (f.raid1ADMAllowed)
            publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1ADM, mirror, p.raid1);
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10, mirror, p.raid10);
        if (f.raid1ADMAllowed)
            publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10ADM, mirror, p.raid10);
        // Without RAID 5 every parity level is dropped, so the flags for RAID 6, 50 and 60 count
        // only after this point.
        if (!f.raid5Allowed)
            return;
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5, parity, p.raid5);
        if (f.adg)
            publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6, dual, p.raid6);
        // RAID 50 and 60 each have their own flag here, and RAID 60 does not depend on the flag
        // that admits RAID 6.
        if (f.raid50Enabled)
            publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50, parity, p.raid50);
        if (f.raid60Enabled)
            publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_60, dual, p.raid60);
        return;
    }
    // No reported field exists on this path, so the fixed limit fills both arguments and the first
    // one decides. Mirror levels get 16 to 512, six sizes.
    const auto fixed = sizesUpTo(FIXED_LIMIT, FIXED_LIMIT);
    const auto parity = sizesUpTo(p.parity512 ? FIXED_LIMIT : FIXED_PARITY_LIMIT, FIXED_LIMIT);
    const auto dual = sizesUpTo(p.dualParity512 ? FIXED_LIMIT : FIXED_PARITY_LIMIT, FIXED_LIMIT);
    publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_0, fixed, p.raid0);
    publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_1, fixed, p.raid1);
    publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_10, fixed, p.raid10);
    if (!f.raid5Allowed)
        return;
    publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_5, parity, p.raid5);
    if (f.adg)
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_6, dual, p.raid6);
    // A single flag admits RAID 50 and 60 together here; the separate enable flags are not
    // consulted.
    if (f.multipleParityGroups) {
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_50, parity, p.raid50);
        publishLevel(raid, Interface::StorageMod::LogicalDrive::ATTR_VALUE_RAID_60, dual, p.raid60);
    }
}

// Never returns an empty pointer: when the owner or controller is missing or the identify command
// fails, the caller gets a root with nothing under it. The given device may be any that has an
// owning controller, since the search climbs to the owner first and then goes down.
Common::shared_ptr<Core::Capability> buildControllerCapabilities(Common::shared_ptr<Core::Device> device)
{
    Common::shared_ptr<Core::Capability> root(new Core::Capability());
    const Common::shared_ptr<Core::Device> owner = device ? findOwningController(device) : device;
    if (!owner)
        return root;
    const Common::shared_ptr<Core::Device> found =
        firstOfType(owner, StorageArrayController::ATTR_VALUE_TYPE_ARRAY_CONTROLLER,
                    Core::DeviceFinder::SEARCH_DOWN);
    // The search matches on the type attribute alone, so the cast confirms that the object really
    // is an array controller before its methods are used.
    auto* controller = found ? dynamic_cast<Schema::ArrayController*>(found.get()) : nullptr;
    if (controller == nullptr)
        return root;
    const StripeProfile profile = chooseStripeProfile(
        controller->getValueString(StorageArrayController::ATTR_NAME_CONTROLLER_NAME),
        controller->getPrivateAttribute(StorageArrayController::ATTR_NAME_CONTROLLER_FIRMWARE_FAMILY)
            .toString());
    SenseControllerCommand<IdentifyControllerTrait> identify;
    // The stripe maximums come from this payload, so it is read only after the command has
    // succeeded.
    if (!identify.execute(*controller))
        return root;
    RaidFeatures features;
    features.raid5Allowed = controller->isRAID5Allowed();
    features.raid1ADMAllowed = controller->isRAID1ADMSupported();
    // The ADG flag is a public attribute while the next three are private ones, hence the
    // different helpers. An absent attribute reads as not supported.
    features.adg = hasText(*controller, StorageArrayController::ATTR_NAME_IS_ADG_SUPPORTED,
                           StorageArrayController::ATTR_VALUE_IS_ADG_SUPPORTED_TRUE);
    features.raid50Enabled =
        hasPrivateText(*controller, StorageArrayController::ATTR_NAME_RAID_50_ENABLED,
                       StorageArrayController::ATTR_VALUE_RAID_50_ENABLED_TRUE);
    features.raid60Enabled =
        hasPrivateText(*controller, StorageArrayController::ATTR_NAME_RAID_60_ENABLED,
                       StorageArrayController::ATTR_VALUE_RAID_60_ENABLED_TRUE);
    features.multipleParityGroups =
        hasPrivateText(*controller, StorageArrayController::ATTR_NAME_MPG_SUPPORTED,
                       StorageArrayController::ATTR_VALUE_MPG_SUPPORTED_TRUE);
    publishRaidCapabilities(*root, *identify.payload(), profile, features);
    return root;
}

}  // namespace Operations
