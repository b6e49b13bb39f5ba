/*
 * Checks how the simulator's JSON state is loaded and saved: which file wins, what counts as an
 * error, and that an interrupted save does not damage the previous state. Tests work in a scratch
 * directory and read saved files back through StateStore::load, which also reports the path it
 * used. The interrupted save runs in a forked child, because it ends in a kill.
 */
#include "state_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include "testing/test_support.h"

namespace state_store_test {

using namespace StandIn;

namespace {

TEST(StateStore, StateFileWinsOverTheFixtureAndNothingGivesAnEmptyMachine) {
    StandInTest::ScratchDirectory directory;
    const std::string fixture = directory.file("fixture.json");
    const std::string state = directory.file("state.json");
    StandInTest::writeFile(fixture, R"({"from": "fixture"})");
    std::string source;
    // A state path is given but no such file exists yet; that is no error, and the fixture is
    // used.
    EXPECT_EQ(StateStore::load(fixture, state, source)["from"], "fixture");
    EXPECT_EQ(source, fixture);
    StandInTest::writeFile(state, R"({"from": "state"})");
    EXPECT_EQ(StateStore::load(fixture, state, source)["from"], "state");
    EXPECT_EQ(source, state);
    EXPECT_EQ(StateStore::load("", "", source), Json::object());
    // A fixture that is named but absent throws, unlike the empty name above, which yields an
    // empty machine.
    EXPECT_THROW(StateStore::load(directory.file("missing.json"), "", source), FixtureError);
    StandInTest::writeFile(state, "{ not json");
    // A damaged state file is an error even though a good fixture is available: falling back would
    // silently discard saved changes.
    EXPECT_THROW(StateStore::load(fixture, state, source), FixtureError);
}

TEST(StateStore, SaveReplacesTheFileAndLeavesNoTemporary) {
    StandInTest::ScratchDirectory directory;
    const std::string state = directory.file("state.json");
    StateStore::save(state, Json{{"generation", 1}}, false);
    StateStore::save(state, Json{{"generation", 2}}, false);
    std::string source;
    EXPECT_EQ(StateStore::load("", state, source)["generation"], 2);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(directory.path())) ++files;
    // Two saves must leave one directory entry; a leftover temporary file would make it two.
    EXPECT_EQ(files, 1u);
    EXPECT_THROW(StateStore::save(directory.file("missing/state.json"), Json::object(), false), std::runtime_error);
}

TEST(StateStore, AProcessKilledBeforeTheRenameLeavesThePreviousStateWhole) {
    StandInTest::ScratchDirectory directory;
    const std::string state = directory.file("state.json");
    const Json previous = {{"generation", 1}, {"rom_variables", {{"KRHIPL", "00010203"}}}};
    StateStore::save(state, previous, false);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // Passing true makes save kill its own process after the temporary file is written and
        // before the rename, so it has to run in the child.
        StateStore::save(state, Json{{"generation", 2}}, true);
        _exit(0);  // not reached: the hook kills the process
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // WTERMSIG has a meaning only for a child ended by a signal, so this is asserted first.
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    std::string source;
    EXPECT_EQ(StateStore::load("", state, source), previous);
    // The complete temporary file of the killed run is still there; it is
    // never read, and the next save of that process id would replace it.
    EXPECT_TRUE(std::filesystem::exists(state + ".tmp." + std::to_string(child)));
}

}  // namespace

}  // namespace state_store_test
