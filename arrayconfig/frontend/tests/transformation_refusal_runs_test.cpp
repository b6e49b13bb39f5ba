// A move or expansion that lists a drive another array holds, run with the
// program against the stand-in's transformations_moves.json: the refusal
// names each such drive and the array that holds it, and nothing reaches the
// controller. The fixture: A is 1I:1:1-2, B 1I:1:3-5, C 1I:1:6-8; 2I:1:1-6
// are free.
#include <gtest/gtest.h>

#include <string>

#include "script_process.h"

namespace transformation_refusal_runs_test {

namespace {

#ifdef KRNVXM_DIRECTORY

using program_test::ScriptRun;

const std::string HEADER = "Action= Reconfigure\nMethod= Custom\nController= SLOT 1\n";
const std::string CONTEXT = "\tController VXW Brivane RC Orvante, SLOT 1\n";

class TransformationRefusalRuns : public program_test::ScriptFolderTest {
protected:
    TransformationRefusalRuns() : ScriptFolderTest("transformations_moves.json") {}
};

TEST_F(TransformationRefusalRuns, ADriveOfAnotherArrayIsNamedWithTheArrayThatHoldsIt)
{
    struct Row {
        const char* name;
        const char* spareOfB;  // made a spare of B first, when not empty
        const char* drives;    // Array A's new Drive= list
        int code;
        std::string errors;
    };
    const Row rows[] = {
        {"an expansion by a drive of B", "", "1I:1:1, 1I:1:2, 1I:1:3", 2830,
         "ERROR: (2830) Cannot expand Array, Drive 1I:1:3 is a data drive of Array B" + CONTEXT},
        {"an expansion by a free drive and one of C", "", "1I:1:1, 1I:1:2, 2I:1:1, 1I:1:6", 2830,
         "ERROR: (2830) Cannot expand Array, Drive 1I:1:6 is a data drive of Array C" + CONTEXT},
        {"an expansion by a spare of B", "2I:1:6", "1I:1:1, 1I:1:2, 2I:1:6", 2830,
         "ERROR: (2830) Cannot expand Array, Drive 2I:1:6 is a spare drive of Array B" + CONTEXT},
        {"a move onto two drives of B", "", "1I:1:3, 1I:1:4", 3014,
         "ERROR: (3014) Cannot move Array, Drive 1I:1:3 is a data drive of Array B, Drive 1I:1:4 is a data drive "
         "of Array B" + CONTEXT},
        {"a move onto a drive of C and a free one", "", "1I:1:6, 2I:1:1", 3014,
         "ERROR: (3014) Cannot move Array, Drive 1I:1:6 is a data drive of Array C" + CONTEXT},
        {"a move onto a spare of B and a free one", "2I:1:6", "2I:1:5, 2I:1:6", 3014,
         "ERROR: (3014) Cannot move Array, Drive 2I:1:6 is a spare drive of Array B" + CONTEXT},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink(m_directory.file("state.json").c_str());
        if (*row.spareOfB != '\0') {
            const ScriptRun spare = apply(HEADER + "Array= B\nOnlineSpare= " + row.spareOfB + "\n");
            ASSERT_EQ(spare.status, 0) << spare.errors;
        }
        const std::string before = capture();
        const ScriptRun refused = apply(HEADER + "Array= A\nDrive= " + row.drives + "\n");
        EXPECT_EQ(refused.errors, row.errors);
        EXPECT_EQ(refused.status, row.code & 0xFF);
        // Refused before any command that writes.
        EXPECT_EQ(refused.log.find(" dir=out"), std::string::npos) << refused.log;
        EXPECT_EQ(capture(), before);
    }
}

#endif

}  // namespace

}  // namespace transformation_refusal_runs_test
