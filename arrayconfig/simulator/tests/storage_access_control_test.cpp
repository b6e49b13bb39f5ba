// A storage system's access control in the stand-in: the key rules, MANAGE
// ACL replacing only the entries it names, DISABLE, the host-table write per
// port, and the reply bytes, against parameter lists and replies written out
// by hand.
#include "storage_access_control.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "testing/test_support.h"

namespace storage_access_control_test {

using namespace StandIn;

namespace {

typedef std::vector<std::uint8_t> Bytes_;

const char* const KEY = "KEY12345";
// The same eight characters as KEY, as hex digits: the form in which the access_control state
// keeps a key.
const char* const KEY_HEX = "4B45593132333435";

// The starting configuration has no access_control member. One host record is written with spaces
// and one without, and each is 40 bytes with the port name at bytes 8-15.
Json document()
{
    return Json::parse(R"({"storage_systems": [{"id": "s",
        "scsi": {"management_key": "KEY12345",
                 "aces": [{"fibre": "1111111111111111", "grant_all": true},
                          {"fibre": "2222222222222222", "luns": [0]}],
                 "host_attributes": ["01000000000000001111111111111111000000000000000000000000000000000000000000000000",
                                     "02 00 00 00 00 00 00 00 22 22 22 22 22 22 22 22 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"]},
        "controllers": [{"id": "s-A"}]}]})");
}

// The pointers are fixed to the first storage system and its first controller, so they must follow
// any change to the layout of document().
SimObject remoteController()
{
    SimObject object;
    object.kind = ObjectKind::RemoteController;
    object.id = "s-A@h";
    object.node = Json::json_pointer("/storage_systems/0/controllers/0");
    object.domain = Json::json_pointer("/storage_systems/0");
    object.head = Json::json_pointer("/storage_systems/0/controllers/0");
    return object;
}

// Shorter text is padded with zeros and longer text cut at eight characters; an empty string gives
// eight zero bytes.
Bytes_ key(const std::string& text)
{
    Bytes_ bytes(8, 0);
    std::copy(text.begin(), text.begin() + std::min<std::size_t>(8, text.size()), bytes.begin());
    return bytes;
}

struct Sent {
    StorageAccessControl::Outcome outcome;
    Bytes_ data;
};

// For the 0x86 command the key travels in the command block, bytes 2-9, and the allocation length
// in bytes 12-13, high byte first: 512 becomes 0x02, 0x00. The document is passed by reference so
// that a caller can check whether a report altered it.
Sent accessIn(Json& doc, std::uint8_t action, const std::string& requesterKey, std::size_t length = 512)
{
    Bytes_ cdb(16, 0);
    cdb[0] = 0x86;
    cdb[1] = action;
    const Bytes_ k = key(requesterKey);
    std::copy(k.begin(), k.end(), cdb.begin() + 2);
    cdb[12] = static_cast<std::uint8_t>(length >> 8);
    cdb[13] = static_cast<std::uint8_t>(length);
    Sent sent;
    // Filled before its pointer is taken below, since a later resize could move the buffer.
    sent.data.assign(length, 0xEE);
    ScsiCall call;
    call.cdb = cdb.data();
    call.cdbLength = 16;
    call.mode = Mode::DATA_IN;
    call.data = sent.data.data();
    call.dataLength = static_cast<std::uint32_t>(length);
    sent.outcome = StorageAccessControl::execute(doc, remoteController(), call);
    return sent;
}

// For the 0x87 command the key is part of the parameter list, so the command block holds just the
// action and the list's length.
StorageAccessControl::Outcome accessOut(Json& doc, std::uint8_t action, Bytes_ parameters)
{
    Bytes_ cdb(16, 0);
    cdb[0] = 0x87;
    cdb[1] = action;
    cdb[12] = static_cast<std::uint8_t>(parameters.size() >> 8);
    cdb[13] = static_cast<std::uint8_t>(parameters.size());
    ScsiCall call;
    call.cdb = cdb.data();
    call.cdbLength = 16;
    call.mode = Mode::DATA_OUT;
    call.data = parameters.data();
    call.dataLength = static_cast<std::uint32_t>(parameters.size());
    return StorageAccessControl::execute(doc, remoteController(), call);
}

// The 28-byte header of MANAGE ACL and the host-table write.
Bytes_ header(const std::string& requesterKey, const std::string& newKey, std::uint8_t generation)
{
    Bytes_ bytes(28, 0);
    const Bytes_ k = key(requesterKey);
    const Bytes_ n = key(newKey);
    // The requester's key goes to bytes 4-11 and the key to be set to bytes 12-19; byte 27 is the
    // generation the sender believes is current.
    std::copy(k.begin(), k.end(), bytes.begin() + 4);
    std::copy(n.begin(), n.end(), bytes.begin() + 12);
    bytes[27] = generation;
    return bytes;
}

// A grant/revoke page for a fibre port with the given LUNs, or a grant-all
// page: code, length, identifier type 1 at byte 5, protocol 0 at 8, the port
// name at 16, descriptors of 20 bytes with the LUN at 4-5 and again at 12-13.
Bytes_ page(std::uint8_t fill, std::vector<std::uint8_t> luns, bool grantAll = false)
{
    Bytes_ bytes(32 + 20 * luns.size(), 0);
    bytes[0] = grantAll ? 1 : 0;
    // The page length leaves out its own first four bytes: one LUN makes a page of 52 bytes and a
    // length of 48.
    bytes[3] = static_cast<std::uint8_t>(28 + 20 * luns.size());
    bytes[5] = 1;
    bytes[7] = 24;
    // The port name is one byte repeated eight times, so a fill of 0x22 appears in the state as
    // sixteen digits 2.
    std::fill(bytes.begin() + 16, bytes.begin() + 24, fill);
    for (std::size_t i = 0; i < luns.size(); ++i) {
        // 0x40 in the first byte selects the flat LUN addressing method; the second byte then
        // holds the LUN number.
        bytes[32 + 20 * i + 4] = bytes[32 + 20 * i + 12] = 0x40;
        bytes[32 + 20 * i + 5] = bytes[32 + 20 * i + 13] = luns[i];
    }
    return bytes;
}

// DISABLE ACCESS CONTROLS: 12 bytes, the key at 4.
Bytes_ disableParameters()
{
    Bytes_ bytes = header(KEY, "", 0);
    // Drops the new key and the generation, leaving the first four bytes and the requester's key.
    bytes.resize(12);
    return bytes;
}

// The page's own length field is not adjusted, which is how a page that claims more than the list
// holds is made. The count must not exceed the size, because the subtraction is unsigned.
Bytes_ cut(Bytes_ bytes, std::size_t count)
{
    bytes.resize(bytes.size() - count);
    return bytes;
}

Bytes_ joined(std::initializer_list<Bytes_> parts)
{
    Bytes_ all;
    for (const Bytes_& part : parts)
        all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Returns JSON text, so string values carry their quotes. The word "none" means no access_control
// state has been created, which differs from an empty list.
std::string state(const Json& doc, const char* member)
{
    const Json& domain = doc["storage_systems"][0];
    return domain.contains("access_control") ? domain["access_control"][member].dump() : "none";
}

// Status 2 with sense key 5 is a check condition for an illegal request. The code tells where the
// bad value was: 0x24 in the command block, 0x26 in the parameter list.
bool refusedWith(const Completion& completion, std::uint8_t asc)
{
    return completion.scsiStatus == 2 && completion.senseKey == 5 && completion.asc == asc;
}

TEST(StorageAccessControl, TheKeyIsCheckedOnlyWhilePresentationIsOn)
{
    struct Row {
        const char* name;
        bool disableFirst;
        const char* requesterKey;
        bool taken;
    };
    const Row rows[] = {
        {"on, the storage system's key", false, KEY, true},
        {"on, another key", false, "OTHERKEY", false},
        {"on, the empty key", false, "", false},
        {"off, any key", true, "OTHERKEY", true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        Json doc = document();
        if (row.disableFirst) {
            // Disabling raises the generation from 1 to 2, which is why these rows send 2 in the
            // MANAGE header below.
            ASSERT_TRUE(accessOut(doc, 0x01, disableParameters()).changed);
        }
        // Taken after the optional disable, so the comparison covers just the report and the
        // MANAGE request.
        const std::string before = doc.dump();
        const Sent report = accessIn(doc, 0x00, row.requesterKey);
        EXPECT_EQ(!refusedWith(report.outcome.completion, 0x24), row.taken);
        // A header without pages is a valid request: it names no entries, yet it counts as a
        // change when the key is accepted.
        const auto managed = accessOut(doc, 0x00, joined({header(row.requesterKey, KEY, row.disableFirst ? 2 : 1)}));
        EXPECT_EQ(managed.changed, row.taken);
        if (!row.taken) {
            EXPECT_TRUE(refusedWith(managed.completion, 0x26));
            EXPECT_EQ(doc.dump(), before);
        }
    }
}

TEST(StorageAccessControl, ReportedListAsTheControllerSendsIt)
{
    Json doc = document();
    const Sent report = accessIn(doc, 0x00, KEY, 128);
    // Header: 8 + 32 (grant-all page) + 52 (one LUN) bytes, less 4; generation 1.
    const Bytes_ expected =
        joined({Bytes_{0, 0, 0, 88, 0, 0, 0, 1}, page(0x11, {}, true), page(0x22, {0})});
    // The reply's pages have the layout that page() builds for requests. 92 of the 128 bytes are
    // compared, the length of the list itself.
    EXPECT_EQ(Bytes_(report.data.begin(), report.data.begin() + 92), expected);
    EXPECT_FALSE(report.outcome.changed);
    EXPECT_EQ(state(doc, "aces"), "none");  // a report makes no state of its own
}

TEST(StorageAccessControl, ManageReplacesOnlyTheEntriesItNames)
{
    Json doc = document();
    const auto managed =
        accessOut(doc, 0x00, joined({header(KEY, "NEWKEY99", 1), page(0x22, {1}), page(0x33, {}, true)}));
    ASSERT_TRUE(managed.changed);
    // The untouched first entry keeps its original members, without "luns", while entries written
    // from a page carry both "grant_all" and "luns".
    EXPECT_EQ(state(doc, "aces"),
              R"([{"fibre":"1111111111111111","grant_all":true},{"fibre":"2222222222222222","grant_all":false,"luns":[1]},)"
              R"({"fibre":"3333333333333333","grant_all":true,"luns":[]}])");
    // The header's new key has taken over, so the refused requests below must present it to get
    // past the key check.
    EXPECT_EQ(state(doc, "key"), "\"4E45574B45593939\"");
    EXPECT_EQ(state(doc, "generation"), "2");
    EXPECT_EQ(state(doc, "enabled"), "true");

    struct Row {
        const char* name;
        Bytes_ parameters;
    };
    // Each row is wrong in one respect: the first has the current key but generation 1 after it
    // became 2, the second has both right but a page claiming 48 bytes with 44 left.
    const Row refused[] = {
        {"an old generation", joined({header("NEWKEY99", "NEWKEY99", 1), page(0x22, {})})},
        {"a page running past the list",
         joined({header("NEWKEY99", "NEWKEY99", 2), cut(page(0x22, {1}), 4)})},
    };
    for (const Row& row : refused) {
        SCOPED_TRACE(row.name);
        // Both rows run on the same document, which works because a refusal leaves it as it was.
        const std::string before = doc.dump();
        const auto outcome = accessOut(doc, 0x00, row.parameters);
        EXPECT_FALSE(outcome.changed);
        EXPECT_TRUE(refusedWith(outcome.completion, 0x26));
        EXPECT_EQ(doc.dump(), before);
    }
}

TEST(StorageAccessControl, DisableClearsTheListAndTheKey)
{
    Json doc = document();
    ASSERT_TRUE(accessOut(doc, 0x01, disableParameters()).changed);
    EXPECT_EQ(state(doc, "enabled"), "false");
    EXPECT_EQ(state(doc, "aces"), "[]");
    EXPECT_EQ(state(doc, "key"), "\"0000000000000000\"");
    // Shows that the state was really written; otherwise the search below could succeed just
    // because nothing was stored.
    EXPECT_NE(doc.dump().find("access_control"), std::string::npos);
    // Looks through the whole document, and for the hex form, because that is how the
    // access_control state stores a key.
    EXPECT_EQ(doc.dump().find(KEY_HEX), std::string::npos);
}

TEST(StorageAccessControl, TheHostTableWriteReplacesTheRecordOfEachPortItNames)
{
    Json doc = document();
    Bytes_ changed(40, 0);
    changed[0] = 0x0B;
    changed[1] = 0x80;
    // Bytes 8-15 are the port name, by which a record is matched: 0x22 is already in the table,
    // 0x44 below is not.
    std::fill(changed.begin() + 8, changed.begin() + 16, 0x22);
    Bytes_ added(40, 0);
    added[0] = 0x01;
    std::fill(added.begin() + 8, added.begin() + 16, 0x44);
    // The list is the 28-byte header followed by two whole 40-byte records, 108 bytes in all.
    ASSERT_TRUE(accessOut(doc, 0x19, joined({header(KEY, KEY, 1), changed, added})).changed);
    // The unnamed port keeps its record, the matching one is replaced in its place and the unknown
    // one is added at the end, all as hex without spaces.
    EXPECT_EQ(state(doc, "host_attributes"),
              R"(["01000000000000001111111111111111000000000000000000000000000000000000000000000000",)"
              R"("0B800000000000002222222222222222000000000000000000000000000000000000000000000000",)"
              R"("01000000000000004444444444444444000000000000000000000000000000000000000000000000"])");
    EXPECT_EQ(state(doc, "attribute_generation"), "2");
    // The access list's generation is its own.
    EXPECT_EQ(state(doc, "generation"), "1");
}

}  // namespace

}  // namespace storage_access_control_test
