/*
 * Runs GlobalLock against real named semaphores and guard files. The semaphore's value tells held
 * (0) from free (1), while an flock on the guard file tells a live creator from a name left
 * behind. Two lock objects on one name play the part of two processes, and the results are checked
 * through separate handles as well as through the lock's own answers. Ownership decides who
 * removes the name: it comes with create, can be dropped or taken over later, and is overridden by
 * a forced destroy. The guard path test is pure string work and needs no root.
 */
#include "frontend/app_lock.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <unistd.h>

#include <string>

#include "testing/program_process.h"

namespace app_lock_test {

namespace {

using Common::Synchronization::GlobalLock;
using program_test::semaphoreExists;

// The value of the named semaphore, read through a handle of the test's own; -1
// when there is no such semaphore.
int semaphoreValue(const std::string& name)
{
    // Without O_CREAT this opens an existing semaphore or fails, so looking never makes the name.
    sem_t* semaphore = ::sem_open(name.c_str(), 0);
    if (semaphore == SEM_FAILED)
        return -1;
    int value = -1;
    ::sem_getvalue(semaphore, &value);
    ::sem_close(semaphore);
    return value;
}

// Every test works on a name of its own, never on the program's lock.
class GlobalLockTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (::geteuid() != 0)
            GTEST_SKIP() << "the guard directory is writable by root only";
        // The process id and test name keep parallel runs apart. The unlink that follows clears a
        // semaphore left under a reused process id, which would otherwise upset the tests that
        // expect a fresh name.
        m_name = "vxwzrq.test." + std::to_string(::getpid()) + "." +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name();
        ::sem_unlink(m_name.c_str());
    }
    // Also runs after the skip in SetUp, with m_name still empty; the unlinks then simply fail.
    void TearDown() override
    {
        ::sem_unlink(m_name.c_str());
        ::unlink(GlobalLock::guardPath(m_name).c_str());
    }

    // Makes the semaphore the way a process that died without cleaning up left it.
    void leaveSemaphoreBehind(unsigned value) const
    {
        // O_EXCL matters because sem_open ignores the initial value when the name already exists,
        // and a test would then start from an unknown count.
        sem_t* semaphore = ::sem_open(m_name.c_str(), O_CREAT | O_EXCL, 0644, value);
        ASSERT_NE(semaphore, SEM_FAILED);
        ::sem_close(semaphore);
    }

    std::string m_name;
};

TEST_F(GlobalLockTest, CreateHeldMakesTheNameAndDestroyRemovesIt)
{
    GlobalLock lock(m_name);
    ASSERT_TRUE(lock.create(true));
    EXPECT_TRUE(lock.isOpen());
    EXPECT_TRUE(lock.isOwner());
    EXPECT_TRUE(lock.isHeld());
    EXPECT_EQ(semaphoreValue(m_name), 0);
    lock.destroy(false);
    EXPECT_FALSE(lock.isOpen());
    EXPECT_FALSE(lock.isOwner());
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
    // A second destroy finds nothing to do.
    lock.destroy(false);
}

TEST_F(GlobalLockTest, CreateFreeStartsWithValueOne)
{
    GlobalLock lock(m_name);
    ASSERT_TRUE(lock.create(false));
    EXPECT_FALSE(lock.isHeld());
    EXPECT_EQ(semaphoreValue(m_name), 1);
}

TEST_F(GlobalLockTest, SecondCreatorIsRefusedAndLeavesTheFirstAlone)
{
    GlobalLock first(m_name);
    ASSERT_TRUE(first.create(true));
    {
        // The inner block runs the refused lock's destructor before the checks below, so they also
        // cover that it does not remove the first lock's name.
        GlobalLock second(m_name);
        EXPECT_FALSE(second.create(true));
        EXPECT_FALSE(second.isOpen());
    }
    EXPECT_TRUE(semaphoreExists(m_name.c_str()));
    EXPECT_EQ(semaphoreValue(m_name), 0);
}

TEST_F(GlobalLockTest, NameLeftBehindWithoutItsGuardIsReplaced)
{
    // The leftover starts at 1, so reading 0 after create(true) shows that the old value did not
    // survive.
    leaveSemaphoreBehind(1);
    GlobalLock lock(m_name);
    ASSERT_TRUE(lock.create(true));
    EXPECT_EQ(semaphoreValue(m_name), 0);
    lock.destroy(false);
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
}

TEST_F(GlobalLockTest, NameIsKeptWhileAnotherHolderHasTheGuard)
{
    leaveSemaphoreBehind(0);
    // A separate open of the guard file conflicts like another process would.
    const int guard = ::open(GlobalLock::guardPath(m_name).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    ASSERT_GE(guard, 0);
    // The leftover name alone would be replaced, as in the test before; this lock is what makes
    // create refuse.
    ASSERT_EQ(::flock(guard, LOCK_EX | LOCK_NB), 0);
    {
        GlobalLock lock(m_name);
        EXPECT_FALSE(lock.create(true));
    }
    EXPECT_TRUE(semaphoreExists(m_name.c_str()));
    ::close(guard);
}

TEST_F(GlobalLockTest, GuardIsFreeAgainAfterDestroy)
{
    GlobalLock lock(m_name);
    ASSERT_TRUE(lock.create(true));
    // Opened without O_CREAT, so this also checks that create made the guard file.
    const int guard = ::open(GlobalLock::guardPath(m_name).c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(guard, 0);
    EXPECT_NE(::flock(guard, LOCK_EX | LOCK_NB), 0);
    lock.destroy(false);
    // The descriptor stays on the same file even if its path is removed, so success here means
    // that destroy gave up the flock.
    EXPECT_EQ(::flock(guard, LOCK_EX | LOCK_NB), 0);
    ::close(guard);
}

TEST_F(GlobalLockTest, OpenTryAcquireAndReleaseShareOneSemaphore)
{
    GlobalLock creator(m_name);
    ASSERT_TRUE(creator.create(false));
    GlobalLock user(m_name);
    ASSERT_TRUE(user.open());
    EXPECT_FALSE(user.isOwner());
    // Asking takes and gives back at once.
    EXPECT_FALSE(user.isLocked());
    EXPECT_EQ(semaphoreValue(m_name), 1);
    // Takes the value from 1 to 0, which the creator then sees through its own handle; release
    // brings it back to 1.
    EXPECT_TRUE(user.tryAcquire(false));
    EXPECT_TRUE(user.isHeld());
    EXPECT_TRUE(user.isLocked());
    EXPECT_TRUE(creator.isLocked());
    EXPECT_FALSE(creator.tryAcquire(false));
    user.release(false);
    EXPECT_EQ(semaphoreValue(m_name), 1);
    // Not the owner: closing leaves the name.
    user.destroy(false);
    EXPECT_TRUE(semaphoreExists(m_name.c_str()));
    creator.destroy(false);
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
}

TEST_F(GlobalLockTest, OwnershipCanBeTakenAndDropped)
{
    GlobalLock creator(m_name);
    ASSERT_TRUE(creator.create(false));
    // Passing true drops ownership as well, so the close that follows must leave the name for the
    // next lock.
    creator.release(true);
    EXPECT_FALSE(creator.isOwner());
    creator.close();
    EXPECT_TRUE(semaphoreExists(m_name.c_str()));

    GlobalLock taker(m_name);
    ASSERT_TRUE(taker.open());
    // Passing true takes ownership along with the semaphore, so destroy(false) removes a name this
    // object did not create.
    ASSERT_TRUE(taker.tryAcquire(true));
    EXPECT_TRUE(taker.isOwner());
    taker.destroy(false);
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
}

TEST_F(GlobalLockTest, UnlinkAlwaysRemovesANameThatIsNotOwned)
{
    leaveSemaphoreBehind(1);
    GlobalLock lock(m_name);
    ASSERT_TRUE(lock.open());
    // Passing true removes the name although this lock merely opened it; with false a non-owner
    // leaves it in place.
    lock.destroy(true);
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
}

TEST_F(GlobalLockTest, SignalReleaseRemovesOnlyAnOwnedName)
{
    GlobalLock owner(m_name);
    ASSERT_TRUE(owner.create(true));
    GlobalLock other(m_name);
    ASSERT_TRUE(other.open());
    other.releaseNameFromSignalHandler();
    EXPECT_TRUE(semaphoreExists(m_name.c_str()));
    owner.releaseNameFromSignalHandler();
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
    // Only the name is gone: a semaphore that is unlinked stays usable through handles already
    // open.
    EXPECT_TRUE(owner.isOpen());
}

TEST_F(GlobalLockTest, DestructorRemovesAnOwnedName)
{
    {
        GlobalLock lock(m_name);
        ASSERT_TRUE(lock.create(true));
    }
    EXPECT_FALSE(semaphoreExists(m_name.c_str()));
}

TEST(GlobalLockGuardPath, LivesInTheRootOnlyDirectory)
{
    // Leading slashes are dropped, so "//named" becomes "named" and then "/run/named.lock". A
    // slash further in, or nothing left after the stripping, gives an empty path.
    const std::pair<std::string, std::string> cases[] = {
        {"vxwzrq.appLock", "/run/vxwzrq.appLock.lock"},
        {"//named", "/run/named.lock"},
        {"a/b", ""},
        {"", ""},
        {"///", ""},
    };
    for (const auto& [name, path] : cases)
        EXPECT_EQ(GlobalLock::guardPath(name), path) << name;
}

}  // namespace

}  // namespace app_lock_test
