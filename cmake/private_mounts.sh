#!/bin/sh
# Starts a test program as ctest asks, in a mount namespace of its own with
# fresh, empty tmpfs on /dev/shm and /run wherever this user may make one
# (root): whatever scratch files, semaphores and locks a test makes there, the
# machine's own never see them, and no test run leaves anything behind in
# them. Where no namespace can be made the program starts as it is.
if [ "$(id -u)" -eq 0 ] && unshare -m true 2>/dev/null; then
  exec unshare -m sh -c 'mount -t tmpfs tmpfs /dev/shm && mount -t tmpfs -o mode=755 tmpfs /run && exec "$@"' sh "$@"
fi
exec "$@"
