/*
 * Exercises the NamedSemaphore functions and judges their effect from outside: valueOf opens the
 * same name directly with sem_open and reads the count. Names come from uniqueName, which also
 * records them for TearDown to unlink, because a named POSIX semaphore outlives the process that
 * made it. The blocking tests run the waiting call in a second thread and watch the system's value
 * to decide when to post.
 */
#include "common/named_semaphore.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

namespace named_semaphore_test {

namespace {

namespace NamedSemaphore = Common::NamedSemaphore;

// Names unique to this run; every one is unlinked at the end of the test.
class NamedSemaphoreTest : public ::testing::Test {
protected:
    // Returns the name without a slash but records it with one, the form sem_unlink is given in
    // TearDown. The process id keeps parallel runs apart and the tag keeps the tests of one run
    // apart.
    std::string uniqueName(const std::string& tag)
    {
        std::string name = "zrqtest-sem-" + std::to_string(getpid()) + "-" + tag;
        m_names.push_back("/" + name);
        return name;
    }

    void TearDown() override
    {
        // The result is ignored, since a test may already have removed its name and unlinking a
        // missing one merely fails.
        for (const std::string& name : m_names)
            sem_unlink(name.c_str());
    }

    // The value of the semaphore as the system sees it, through a handle of
    // our own; -1 when it does not exist.
    static int valueOf(const std::string& name)
    {
        // Without O_CREAT the call only opens, so looking at a missing name does not bring it into
        // being.
        sem_t* handle = sem_open(("/" + name).c_str(), 0);
        if (handle == SEM_FAILED)
            return -1;
        int value = -1;
        sem_getvalue(handle, &value);
        // Tests poll this function in loops, so each handle has to be closed again.
        sem_close(handle);
        return value;
    }

    static bool existsInSystem(const std::string& name) { return valueOf(name) >= 0; }

private:
    std::vector<std::string> m_names;
};

TEST_F(NamedSemaphoreTest, ExclusiveCreateSucceedsOnceThenReportsExisting)
{
    const std::string name = uniqueName("exists");
    EXPECT_FALSE(existsInSystem(name));
    // exists is more than a query: for a missing name it returns false and creates the semaphore
    // with value 0, so the same call below returns true.
    EXPECT_FALSE(NamedSemaphore::exists(name.c_str()));
    EXPECT_TRUE(existsInSystem(name));
    EXPECT_EQ(valueOf(name), 0);
    EXPECT_TRUE(NamedSemaphore::exists(name.c_str()));
}

TEST_F(NamedSemaphoreTest, LeadingSlashIsOptional)
{
    const std::string name = uniqueName("slash");
    const std::string slashed = "/" + name;
    struct Case {
        const char* name;
        std::string first;
        std::string second;
    };
    const Case cases[] = {{"bare then slashed", name, slashed}, {"slashed then bare", slashed, name}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(NamedSemaphore::exists(c.first.c_str()));
        EXPECT_TRUE(NamedSemaphore::exists(c.second.c_str()));
        // Removes by the other spelling than the one that created it; the next case also needs the
        // name gone for its first call to return false.
        EXPECT_TRUE(NamedSemaphore::remove(c.second.c_str()));
        EXPECT_FALSE(existsInSystem(name));
    }
}

TEST_F(NamedSemaphoreTest, OpenCreatesWhenMissingAndNullNameFails)
{
    EXPECT_EQ(NamedSemaphore::open(nullptr), NamedSemaphore::failureHandle());

    const std::string name = uniqueName("open");
    NamedSemaphore::Handle handle = NamedSemaphore::open(name.c_str());
    ASSERT_NE(handle, NamedSemaphore::failureHandle());
    EXPECT_EQ(valueOf(name), 0);
    NamedSemaphore::Handle again = NamedSemaphore::open(name.c_str());
    ASSERT_NE(again, NamedSemaphore::failureHandle());
    // sem_open may return the same address for a name already open in the process, but each
    // successful open still needs its own sem_close.
    sem_close(again);
    sem_close(handle);
}

TEST_F(NamedSemaphoreTest, OpenReportExistingTellsWhoCreated)
{
    const std::string name = uniqueName("report");
    // Starts as true, so the false expected below can only have been written by the call.
    bool existed = true;
    NamedSemaphore::Handle first = NamedSemaphore::openReportExisting(name.c_str(), existed);
    ASSERT_NE(first, NamedSemaphore::failureHandle());
    EXPECT_FALSE(existed);
    NamedSemaphore::Handle second = NamedSemaphore::openReportExisting(name.c_str(), existed);
    ASSERT_NE(second, NamedSemaphore::failureHandle());
    EXPECT_TRUE(existed);
    sem_close(second);
    sem_close(first);
}

TEST_F(NamedSemaphoreTest, RemoveUnlinks)
{
    const std::string name = uniqueName("remove");
    NamedSemaphore::Handle handle = NamedSemaphore::open(name.c_str());
    ASSERT_NE(handle, NamedSemaphore::failureHandle());
    // Unlinking takes the name away at once although the handle is still open; the handle itself
    // lasts until sem_close.
    EXPECT_TRUE(NamedSemaphore::remove(name.c_str()));
    EXPECT_FALSE(existsInSystem(name));
    EXPECT_FALSE(NamedSemaphore::exists(name.c_str())) << "a removed name can be created afresh";
    // The exists call above created the name again, so this removes a real semaphore and the next
    // call meets a missing one.
    EXPECT_TRUE(NamedSemaphore::remove(name.c_str()));
    EXPECT_TRUE(NamedSemaphore::remove(name.c_str())) << "removing a missing name still succeeds";
    sem_close(handle);
}

TEST_F(NamedSemaphoreTest, PostAndWaitMoveTheValue)
{
    const std::string name = uniqueName("count");
    // Nothing has created the name yet: the first post does so and counts from 0, so two posts
    // give 2.
    EXPECT_EQ(NamedSemaphore::post(name.c_str()), 0);
    EXPECT_EQ(NamedSemaphore::post(name.c_str()), 0);
    EXPECT_EQ(valueOf(name), 2);
    EXPECT_EQ(NamedSemaphore::wait(name.c_str()), 0);
    EXPECT_EQ(valueOf(name), 1);
}

TEST_F(NamedSemaphoreTest, WaitBlocksUntilAPost)
{
    const std::string name = uniqueName("block");
    std::atomic<bool> woke{false};
    std::thread waiter([&] {
        NamedSemaphore::wait(name.c_str());
        woke = true;
    });
    // Nobody has posted, so only the waiter can have created the name; once it shows up, the
    // thread has entered wait and the check below means something.
    while (!existsInSystem(name))
        std::this_thread::yield();
    EXPECT_FALSE(woke);
    EXPECT_EQ(NamedSemaphore::post(name.c_str()), 0);
    waiter.join();
    EXPECT_TRUE(woke);
    // The wait used up the post, taking the value from 1 back to 0.
    EXPECT_EQ(valueOf(name), 0);
}

TEST_F(NamedSemaphoreTest, DrainAndWaitEmptiesThenWaitsForTheNextPost)
{
    const std::string name = uniqueName("drain");
    for (int i = 0; i < 3; ++i)
        NamedSemaphore::post(name.c_str());
    ASSERT_EQ(valueOf(name), 3);
    std::atomic<bool> done{false};
    // Starts at a value other than the expected 0, so a result that was never stored cannot pass.
    std::atomic<int> result{-2};
    std::thread drainer([&] {
        result = NamedSemaphore::drainAndWait(name.c_str());
        done = true;
    });
    // Checking done as well ends the loop if the call returns early; the expectation below then
    // fails instead of the test spinning forever.
    while (valueOf(name) != 0 && !done)
        std::this_thread::yield();
    // Drained, and it cannot return before the post below.
    EXPECT_FALSE(done);
    NamedSemaphore::post(name.c_str());
    drainer.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(valueOf(name), 0) << "the post was taken by the final wait";
}

}  // namespace

}  // namespace named_semaphore_test
