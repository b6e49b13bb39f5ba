// Questions the front end asks the operating system itself.
#pragma once

// True exactly when the process runs with effective user id 0; a set-user-id start
// from another user counts as root.
bool isRoot();
