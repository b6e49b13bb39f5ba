/*
 * Checks the ownership rules of shared_ptr, weak_ref and copy_ptr. For the first two, Tracked
 * objects raise a counter when built and lower it when destroyed, so a deletion that comes too
 * early or not at all shows up beside the reported useCount. Inner scopes end the life of the
 * pointers while the counter stays outside to be read afterwards. A copy_ptr has a buffer of its
 * own, so its tests compare addresses, sizes and bytes after copying and assigning.
 */
#include "common/pointers.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <thread>
#include <vector>

namespace pointers_test {

namespace {

// Holds a reference to the counter, so the counter must outlive every object. The virtual
// destructor lets a delete through a Tracked pointer destroy a Derived completely.
struct Tracked {
    explicit Tracked(std::atomic<int>& live) : m_live(live) { ++m_live; }
    virtual ~Tracked() { --m_live; }
    std::atomic<int>& m_live;
};

struct Derived : Tracked {
    using Tracked::Tracked;
    int extra = 42;
};

TEST(CommonSharedPtr, DefaultIsNullWithItsOwnCount)
{
    Common::shared_ptr<Tracked> empty;
    EXPECT_TRUE(empty.isNull());
    EXPECT_FALSE(empty);
    // A null pointer counts itself, where std::shared_ptr would report 0.
    EXPECT_EQ(empty.useCount(), 1);
    {
        Common::shared_ptr<Tracked> copy(empty);
        EXPECT_EQ(empty.useCount(), 2);
        EXPECT_EQ(copy.useCount(), 2);
    }
    EXPECT_EQ(empty.useCount(), 1);
    Common::shared_ptr<Tracked> other;
    EXPECT_EQ(other.useCount(), 1);  // a count of its own, not shared with `empty`
}

TEST(CommonSharedPtr, CountsAcrossCopiesAndAssignments)
{
    std::atomic<int> live{0};
    {
        Common::shared_ptr<Tracked> a(new Tracked(live));
        EXPECT_EQ(live, 1);
        EXPECT_EQ(a.useCount(), 1);
        Common::shared_ptr<Tracked> b(a);
        EXPECT_EQ(a.useCount(), 2);
        Common::shared_ptr<Tracked> c;
        // c gives up the count it had as a null pointer and joins the others: a, b and c make 3.
        c = b;
        EXPECT_EQ(a.useCount(), 3);
        EXPECT_EQ(c.get(), a.get());

        c = a;  // already sharing: nothing changes
        EXPECT_EQ(a.useCount(), 3);
        Common::shared_ptr<Tracked>& alias = c;
        c = alias;  // self-assignment
        EXPECT_EQ(a.useCount(), 3);
        EXPECT_EQ(live, 1);

        Common::shared_ptr<Tracked> replacement(new Tracked(live));
        EXPECT_EQ(live, 2);
        // b moves from one group to the other: a and c still share the first object, b and
        // replacement the second, so both counts are 2.
        b = replacement;
        EXPECT_EQ(a.useCount(), 2);
        EXPECT_EQ(replacement.useCount(), 2);
        // Assigning an empty pointer is how these tests give up a share. After c does the same,
        // nobody holds the first object and live falls from 2 to 1.
        a = Common::shared_ptr<Tracked>();
        c = Common::shared_ptr<Tracked>();
        EXPECT_EQ(live, 1);  // the first object went with its last sharer
    }
    EXPECT_EQ(live, 0);
}

TEST(CommonSharedPtr, DeletesTheWholeDerivedObject)
{
    std::atomic<int> live{0};
    {
        Common::shared_ptr<Derived> derived(new Derived(live));
        Common::shared_ptr<Tracked> base(derived);
        EXPECT_EQ(base.useCount(), 2);
        EXPECT_EQ(dynamic_cast<Derived*>(base.get())->extra, 42);
        // Leaves a base-typed pointer as the last owner, so the object is deleted through Tracked
        // at the end of the scope.
        derived = Common::shared_ptr<Derived>();
        EXPECT_EQ(live, 1);
    }
    EXPECT_EQ(live, 0);
}

// An object holding a weak reference to itself is still deleted with its
// last owner, and the reference then gives a null pointer, not a dangling one.
TEST(CommonWeakRef, SharesTheOwnersCountWithoutKeepingTheObject)
{
    std::atomic<int> live{0};
    Common::weak_ref<Tracked> weak;
    EXPECT_TRUE(weak.lock().isNull());
    {
        Common::shared_ptr<Tracked> owner(new Tracked(live));
        weak = Common::weak_ref<Tracked>(owner);
        Common::shared_ptr<Tracked> again = weak.lock();
        EXPECT_EQ(again.get(), owner.get());
        // lock adds an owner but the weak reference does not count: owner and again make 2.
        EXPECT_EQ(owner.useCount(), 2);
    }
    EXPECT_EQ(live, 0);
    // weak has outlived the owners, so lock must give a fresh null pointer with its own count of
    // 1.
    const Common::shared_ptr<Tracked> gone = weak.lock();
    EXPECT_TRUE(gone.isNull());
    EXPECT_EQ(gone.useCount(), 1);
}

// Two threads copy, assign and drop sharers of one object at once. With a
// plain counter the count tears: the object is freed twice or never (the
// sanitizer build reports either).
TEST(CommonSharedPtr, CountsAcrossThreads)
{
    std::atomic<int> live{0};
    Common::shared_ptr<Tracked> shared(new Tracked(live));
    // Captured by reference, so both threads copy from the very same pointer; neither changes it
    // while they run.
    auto work = [&shared] {
        std::vector<Common::shared_ptr<Tracked>> held;
        for (int i = 0; i < 20000; ++i) {
            held.push_back(shared);
            // Drops eight sharers in one go, so the count falls in bursts while the other thread
            // raises it. 20000 is a multiple of 8, so held ends up empty.
            if (held.size() == 8)
                held.clear();
            // Starts out null with its own count, so each round also tests an assignment that lets
            // go of one count while joining another.
            Common::shared_ptr<Tracked> assigned;
            assigned = shared;
        }
    };
    std::thread first(work), second(work);
    first.join();
    second.join();
    EXPECT_EQ(shared.useCount(), 1);
    EXPECT_EQ(live, 1);
    shared = Common::shared_ptr<Tracked>();
    EXPECT_EQ(live, 0);
}

struct Payload {
    unsigned char status;
    unsigned int value;
};

TEST(CommonCopyPtr, DescriptionsAndBuffers)
{
    struct Case {
        const char* name;
        size_t elements;
        bool byteArray;
        size_t size;
    };
    // The size is taken as given and not worked out from the element count: the byte array has one
    // element but 1024 bytes, and zero elements still come with room for one record.
    const Case cases[] = {
        {"single record", 1, false, sizeof(Payload)},
        {"several records", 4, false, 4 * sizeof(Payload)},
        {"byte array larger than a record", 1, true, 1024},
        {"no elements", 0, false, sizeof(Payload)},
    };
    for (const Case& c : cases) {
        Common::copy_ptr<Payload> p(c.elements, c.byteArray, c.size);
        ASSERT_FALSE(p.isNull()) << c.name;
        EXPECT_EQ(p.elementCount(), c.elements) << c.name;
        EXPECT_EQ(p.isByteArray(), c.byteArray) << c.name;
        EXPECT_EQ(p.size(), c.size) << c.name;
        // Read as raw bytes, so any padding inside Payload and the space beyond the first record
        // must be zero too.
        const unsigned char* raw = reinterpret_cast<const unsigned char*>(p.get());
        for (size_t i = 0; i < c.size; ++i)
            ASSERT_EQ(raw[i], 0) << c.name << " byte " << i;
    }
}

TEST(CommonCopyPtr, CopiesOwnTheirBytes)
{
    Common::copy_ptr<unsigned char> bits(1, true, 64);
    std::memset(bits.get(), 0x5A, 64);
    Common::copy_ptr<unsigned char> copy(bits);
    EXPECT_NE(copy.get(), bits.get());
    EXPECT_EQ(std::memcmp(copy.get(), bits.get(), 64), 0);
    copy.get()[0] = 1;
    EXPECT_EQ(bits.get()[0], 0x5A);

    // Starts with a one-byte buffer, so the assignment has to bring a 64-byte one along with the
    // description; index 63 below is its last byte.
    Common::copy_ptr<unsigned char> assigned(1, false, 1);
    assigned = bits;
    EXPECT_EQ(assigned.size(), 64u);
    EXPECT_TRUE(assigned.isByteArray());
    EXPECT_EQ(assigned.get()[63], 0x5A);

    Common::copy_ptr<unsigned char> none;
    // Assigning a null pointer must drop the buffer held so far and bring the size from 64 to 0.
    assigned = none;
    EXPECT_TRUE(assigned.isNull());
    EXPECT_EQ(assigned.size(), 0u);
}

// Freeing the own buffer before copying from it read freed memory.
TEST(CommonCopyPtr, SelfAssignmentKeepsThePayload)
{
    Common::copy_ptr<Payload> p(1, false, sizeof(Payload));
    p->status = 3;
    p->value = 0xDEADBEEF;
    // Remembered to show that self-assignment keeps the same buffer; a new one with equal bytes
    // would leave earlier pointers into it dangling.
    Payload* before = p.get();
    Common::copy_ptr<Payload>& alias = p;
    p = alias;
    EXPECT_EQ(p.get(), before);
    EXPECT_EQ(p->status, 3);
    EXPECT_EQ(p->value, 0xDEADBEEFu);
}

}  // namespace

}  // namespace pointers_test
