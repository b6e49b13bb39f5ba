#include "script/run_switches.h"

bool DOTIMER = false;
bool OFFLINE = false;
