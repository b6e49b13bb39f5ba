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
# Where a namespace can be made but nothing can be mounted in it (a security
# profile that allows the namespace and refuses mounts), the program starts in
# it as it is, with PRIVATE_MOUNTS_REFUSED saying why: its tests that need the
# fresh folders fail or skip saying so, and the others run. It is marked as
# started through the wrapper already (PRIVATE_MOUNTS_STARTED_AGAIN), since a
# second start would meet the same refusal.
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
  exec unshare $PRIVATE_MOUNTS_OPTIONS sh -c 'unset PRIVATE_MOUNTS_OPTIONS PRIVATE_MOUNTS_REFUSED
    if refused=$({ mount -t tmpfs tmpfs /dev/shm && mount -t tmpfs -o mode=755 tmpfs /run; } 2>&1) &&
      PRIVATE_MOUNTS_RUN=$(stat -c %d /run); then
      export PRIVATE_MOUNTS_RUN
      exec "$@"
    fi
    # A /run inherited from a namespace outside is not this fresh one.
    unset PRIVATE_MOUNTS_RUN
    # Its first line: the mount program adds a line of advice.
    PRIVATE_MOUNTS_REFUSED=${refused%%"
"*}
    PRIVATE_MOUNTS_REFUSED=${PRIVATE_MOUNTS_REFUSED:-the device of the fresh /run cannot be read}
    PRIVATE_MOUNTS_STARTED_AGAIN=1
    export PRIVATE_MOUNTS_REFUSED PRIVATE_MOUNTS_STARTED_AGAIN
    echo "private_mounts.sh: a mount namespace was made, but nothing can be mounted in it ($PRIVATE_MOUNTS_REFUSED):" \
      "the program runs without a /dev/shm and /run of its own" >&2
    exec "$@"' sh "$@"
fi
exec "$@"
