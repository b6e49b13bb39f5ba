// Standard output off for a scope: the runs of the constants print their
// progress, which would bury a benchmark's table or a test's report.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>

namespace kalvex_test {

class Quiet {
public:
    Quiet() {
        std::fflush(stdout);
        saved_ = dup(STDOUT_FILENO);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, STDOUT_FILENO);
            close(null);
        }
    }
    ~Quiet() {
        std::fflush(stdout);
        if (saved_ >= 0) {
            dup2(saved_, STDOUT_FILENO);
            close(saved_);
        }
    }
    Quiet(const Quiet&) = delete;
    Quiet& operator=(const Quiet&) = delete;

private:
    int saved_ = -1;
};

}  // namespace kalvex_test
