#!/bin/sh
# Starts a test program as ctest asks, in a mount namespace of its own with
# fresh, empty tmpfs on /dev/shm and /run: whatever scratch files, semaphores
# and locks a test makes there, the machine's own never see them, and no test
# run leaves anything behind in them.
#
# Root makes the namespace as it is. Any other user makes it inside a user
# namespace of its own, in which it is root and may mount, with no privilege
# outside: the tests then run as they run for root. With the user's
# subordinate ids (an entry in /etc/subuid and /etc/subgid, and newuidmap)
# that namespace maps other users too, among them nobody, whom some tests hand
# files to or become; without them it maps the user alone, and those tests
# skip. Where no namespace can be made the program starts as it is.
#
# PRIVATE_MOUNTS_RUN gives the device number of the fresh /run: a test program
# of the array tool runs its tests only where /run is that one
# (arrayconfig/testing/private_mounts_required.cpp).
#
# "private_mounts.sh --options" prints the unshare options that work here
# (nothing where none do); a caller that exports them in
# PRIVATE_MOUNTS_OPTIONS spares every start the trial. They hold only where
# they were found: inside the namespace, where the process is root, a test
# program started again (a test that starts one by hand) needs other options,
# and the subordinate ids of the user outside cannot be mapped a second time.
# So they go with the start, and a wrapper started in there tries its own.
namespace_options() {
  if [ "$(id -u)" -eq 0 ]; then
    set -- "-m"
  else
    set -- "--map-auto --map-root-user -m" "--map-root-user -m"
  fi
  for options in "$@"; do
    # shellcheck disable=SC2086
    if unshare $options true 2>/dev/null; then
      echo "$options"
      return
    fi
  done
}

if [ "${1:-}" = "--options" ]; then
  namespace_options
  exit 0
fi
if [ -z "${PRIVATE_MOUNTS_OPTIONS+set}" ]; then
  PRIVATE_MOUNTS_OPTIONS=$(namespace_options)
fi
if [ -n "$PRIVATE_MOUNTS_OPTIONS" ]; then
  # shellcheck disable=SC2086
  exec unshare $PRIVATE_MOUNTS_OPTIONS sh -c 'unset PRIVATE_MOUNTS_OPTIONS
    mount -t tmpfs tmpfs /dev/shm && mount -t tmpfs -o mode=755 tmpfs /run &&
    PRIVATE_MOUNTS_RUN=$(stat -c %d /run) && export PRIVATE_MOUNTS_RUN && exec "$@"' sh "$@"
fi
exec "$@"
