// Locales of character sets other than UTF-8, which the system here does not
// come with: built for a test from the system's locale sources and character
// maps (tools/setup installs them) into a scratch folder, which LOCPATH then
// names for setlocale.
#pragma once

#include <clocale>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "kalvex/testing/child_process.h"

namespace kalvex_test {

// The locale `name` (as setlocale takes it) from the locale source and the
// character map (a map's name, or the path of one); an empty text where it
// was built, else what localedef said.
inline std::string build_locale(const std::filesystem::path& folder, const std::string& source,
                                const std::string& map, const std::string& name) {
    const std::filesystem::path log = folder / (name + ".log");
    const std::string command = "localedef -i " + source + " -f '" + map + "' '" + (folder / name).string() +
                                "' >'" + log.string() + "' 2>&1";
    if (std::system(command.c_str()) == 0) return {};
    return "localedef -i " + source + " -f " + map + " failed: " + read_file(log);
}

// "ja_JP.ISO-2022-JP", a set that keeps a shift state: escape sequences switch
// between ASCII and the two-byte letters of JIS X 0208. The system's maps hold
// none such (its locales are built over sets without a shift state), but the
// C library converts a locale's texts (wcrtomb, mbrtowc) by the name of its
// set, through its own ISO-2022-JP converter: the locale is ja_JP over the
// EUC-JP map under that name, with room for a three-byte escape sequence
// before a two-byte letter.
inline std::string build_iso_2022_jp_locale(const std::filesystem::path& folder) {
    const std::filesystem::path euc_jp = folder / "EUC-JP";
    const std::filesystem::path map = folder / "ISO-2022-JP";
    const std::string rename = "zcat /usr/share/i18n/charmaps/EUC-JP.gz >'" + euc_jp.string() +
                               "' && sed 's/^<code_set_name> EUC-JP$/<code_set_name> ISO-2022-JP/; "
                               "s/^<mb_cur_max> 3$/<mb_cur_max> 5/' '" +
                               euc_jp.string() + "' >'" + map.string() + "'";
    if (std::system(rename.c_str()) != 0) return "no EUC-JP map in /usr/share/i18n/charmaps to build it from";
    return build_locale(folder, "ja_JP", map.string(), "ja_JP.ISO-2022-JP");
}

// The numbers of the characters of a wide text, so that a comparison under
// a locale shows which character differs.
inline std::string character_codes(const std::wstring& text) {
    std::string listed;
    for (wchar_t character : text) listed += std::to_string(static_cast<std::uint32_t>(character)) + " ";
    return listed;
}

// The body in a child of its own under the locale `name` built in the
// folder; "no locale" where setlocale refuses it.
inline ChildRun run_in_locale(const std::filesystem::path& folder, const char* name,
                              const std::function<std::string()>& body) {
    return run_in_child("", [&] {
        setenv("LOCPATH", folder.c_str(), 1);
        if (std::setlocale(LC_CTYPE, name) == nullptr) return std::string("no locale");
        return body();
    });
}

}  // namespace kalvex_test
