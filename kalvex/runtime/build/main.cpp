/*
 * Runs the program through kxr_main and returns its status after two closing newlines.
 */
#include "kalvex/runtime/base/console.h"
#include "kalvex/runtime/front/top_level.h"

int main() {
    const int status = kxr_main();
    kmb_CON_print("\n\n");
    return status;
}
