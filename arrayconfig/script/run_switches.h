// The run's two process-wide switches, from the command line. The front end
// sets them before a script is read; the capture and the actioneers only
// read them.
#pragma once

// "-timer": time the run and wait for the user at the end.
extern bool DOTIMER;
// "-offline": the controllers are treated as offline.
extern bool OFFLINE;
