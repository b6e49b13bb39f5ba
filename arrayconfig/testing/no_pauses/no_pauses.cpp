// Preloaded into the program by the end-to-end tests that ask for it
// (program_test::ProgramPausesSkipped): every pause of the program returns at
// once. The program pauses only for hardware: the driver's settling time
// after each rescan request (a tenth of a second, several times a run that
// writes), the retries of a busy controller. The stand-in answers at once,
// so against it those pauses are all of a run's wall time and prove nothing;
// every request still goes out in its order, and the stand-in logs it.
#include <time.h>

extern "C" int nanosleep(const struct timespec* /*requested*/, struct timespec* remaining)
{
    if (remaining != nullptr)
        *remaining = timespec{0, 0};
    return 0;
}
