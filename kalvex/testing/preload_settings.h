// The environment of a library preloaded into the executables a test starts
// (the tests' write-changing, kill-point and folder-calls libraries; several
// at once joined by ':'): set while the object lives, for the runs started
// meanwhile, and taken away with it.
#pragma once

#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

namespace kalvex_test {

class PreloadSettings {
public:
    PreloadSettings(const char* library, std::vector<std::pair<const char*, std::string>> settings)
        : settings_(std::move(settings)) {
        settings_.emplace_back("LD_PRELOAD", library);
        for (const auto& [name, value] : settings_) setenv(name, value.c_str(), 1);
    }
    ~PreloadSettings() {
        for (const auto& setting : settings_) unsetenv(setting.first);
    }
    PreloadSettings(const PreloadSettings&) = delete;
    PreloadSettings& operator=(const PreloadSettings&) = delete;

private:
    std::vector<std::pair<const char*, std::string>> settings_;
};

}  // namespace kalvex_test
