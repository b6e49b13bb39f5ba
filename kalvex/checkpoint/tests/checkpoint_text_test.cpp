// A folder name that a checkpoint of the version before names were kept as
// bytes holds as the letters of the name, read back under a character set
// that keeps a shift state.
#include "kalvex/checkpoint/checkpoint_text.h"

#include <gtest/gtest.h>

#include <string>

#include "kalvex/testing/child_process.h"
#include "kalvex/testing/locales.h"

namespace {

// The bytes the file system got for the folder U+30C7 U+30FC U+30BF when it
// was made under ISO-2022-JP: the letters' JIS X 0208 codes between the
// switch to them ("ESC $ B") and the switch back to ASCII ("ESC ( B") that
// ends every name (worked out from the JIS X 0208 table).
constexpr const char* folder_bytes = "\x1B$B%G!<%?\x1B(B";

bool is_the_folder(const std::string& folder) { return folder == folder_bytes; }

using kalvex_test::character_codes;

// The letters in the user's set name the folder only with the switch back
// that the file system was given with them. (The letters' form once ended in
// the two-byte letters, which named no folder.)
TEST(CheckpointFolderNames, WrittenAsLettersFindTheirFolderInASetWithAShiftState) {
    kalvex_test::ScratchDirectory locales;
    const std::string not_built = kalvex_test::build_iso_2022_jp_locale(locales.path());
    ASSERT_EQ(not_built, "") << "the test needs a locale of a set with a shift state";
    const std::wstring letters = L"\u30C7\u30FC\u30BF";
    const auto run = kalvex_test::run_in_locale(locales.path(), "ja_JP.ISO-2022-JP", [&] {
        const kxr_CPT_Folder folder = kxr_CPT_read_folder(L"Path\t" + letters + L"\r\nnext", 0, is_the_folder);
        return character_codes(folder.path) + "| after the line at " + std::to_string(folder.next) +
               (folder.by_letters ? " by its letters" : "");
    });
    EXPECT_EQ(run.result, character_codes(letters) + "| after the line at 10 by its letters") << run.output;
}

}  // namespace
