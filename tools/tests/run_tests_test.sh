#!/usr/bin/env bash
# The test command's runners (tools/run_tests), on one array-configuration test
# program and through ctest: a run that ran no test, or skipped every test,
# must fail as a failing test does, above all where no mount namespace can be
# made and every array test skips; a run whose tests ran passes, also when
# sharding left some shards without a test.
#   tools/tests/run_tests_test.sh <an array-configuration test program>
# Every program here starts in mounts of its own, as the runner starts it, or
# not at all; the scratch folder goes when the test ends.
set -euo pipefail
top=$(cd "$(dirname "$0")/../.." && pwd)
program=${1:?"usage: $0 <an array-configuration test program>"}
program=$(cd "$(dirname "$program")" && pwd)/$(basename "$program")
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/refusing" "$scratch/refusing_mounts" "$scratch/tmp"

# An unshare that refuses, as in a container whose seccomp filter refuses
# new namespaces: found first in PATH, it stands for the machine's own.
printf '#!/bin/sh\necho "unshare: unshare failed: Operation not permitted" >&2\nexit 1\n' > "$scratch/refusing/unshare"
# The array test program as its start-up runs it where no namespace can be
# made: it starts again through the wrapper, which cannot make one, and skips
# every test. It runs here inside the mounts that the runner made for it, so
# that even its start reaches no /run or /dev/shm but those.
printf '#!/bin/sh\nexec env -u PRIVATE_MOUNTS_RUN -u PRIVATE_MOUNTS_STARTED_AGAIN -u PRIVATE_MOUNTS_OPTIONS PATH="%s:$PATH" "%s" "$@"\n' \
  "$scratch/refusing" "$program" > "$scratch/skipping_everything"
# A process that ends well without GoogleTest's summary, as a program that
# exits from a test's child, or a wrapper that starts nothing, does.
printf '#!/bin/sh\nexit 0\n' > "$scratch/no_summary"
# A mount that refuses, as under a security profile that lets a process make
# a mount namespace and refuses it any file system.
printf '#!/bin/sh\necho "mount: /dev/shm: permission denied." >&2\nexit 32\n' > "$scratch/refusing_mounts/mount"
chmod +x "$scratch/refusing/unshare" "$scratch/refusing_mounts/mount" "$scratch/skipping_everything" "$scratch/no_summary"

failures=0
# check <case> <expected exit: 0 or non-zero> <text the output holds, or ""> <environment...> -- <runner's arguments...>
check() {
  local name=$1 expected=$2 text=$3 output status=0; shift 3
  local -a environment=()
  while [ "$1" != -- ]; do environment+=("$1"); shift; done
  shift
  output=$(env -u PRIVATE_MOUNTS_OPTIONS -u GTEST_FILTER TMPDIR="$scratch/tmp" SANITIZED_TEST_JOBS=2 \
    "${environment[@]}" "$top/tools/run_tests" "$@" 2>&1) || status=$?
  if { [ "$expected" = 0 ] && [ "$status" -ne 0 ]; } || { [ "$expected" != 0 ] && [ "$status" -eq 0 ]; }; then
    echo "FAILED: $name: the runner ended with $status, expected $expected; it printed:"
    echo "$output"
    failures=$((failures + 1))
  elif [ -n "$text" ] && ! grep -qF -- "$text" <<< "$output"; then
    echo "FAILED: $name: the runner's output lacks \"$text\"; it printed:"
    echo "$output"
    failures=$((failures + 1))
  else
    echo "ok: $name"
  fi
}

# Where unshare refuses, the runner starts no program: it says why and fails.
check "a refusing unshare" non-zero "no mount namespace can be made here" \
  PATH="$scratch/refusing:$PATH" -- "" "$program"

# ctest, as the kalvex tests run: a folder of tests as GoogleTest's discovery
# declares them, one per test case, each started by its program's path and
# skipped when its output says so. Three programs: one whose tests pass and
# skip, one whose only test skips, and one that declared none.
mkdir "$scratch/ctest"
printf '#!/bin/sh\ncase "$1" in *Skips) echo "[  SKIPPED ] ${1#*=}" ;; esac\n' > "$scratch/ctest/mixed"
cp "$scratch/ctest/mixed" "$scratch/ctest/skipping"
cp "$scratch/ctest/mixed" "$scratch/ctest/empty"
chmod +x "$scratch/ctest/mixed" "$scratch/ctest/skipping" "$scratch/ctest/empty"
for test in mixed:Mixed.Passes mixed:Mixed.Skips skipping:Skipping.Skips; do
  printf 'add_test(%s "%s" "--gtest_filter=%s")\n' "${test#*:}" "$scratch/ctest/${test%%:*}" "${test#*:}"
  printf 'set_tests_properties(%s PROPERTIES SKIP_REGULAR_EXPRESSION "\\\\[  SKIPPED \\\\]")\n' "${test#*:}"
done > "$scratch/ctest/CTestTestfile.cmake"
printf '%s\n' "$scratch/ctest/mixed" > "$scratch/ctest/mixed.list"
printf '%s\n' "$scratch/ctest/mixed" "$scratch/ctest/skipping" > "$scratch/ctest/skipping.list"
printf '%s\n' "$scratch/ctest/mixed" "$scratch/ctest/empty" > "$scratch/ctest/empty.list"
check "ctest: a program whose tests pass and skip" 0 "" \
  -- --ctest "$scratch/ctest" "$scratch/ctest/mixed.list" -R "^Mixed"
check "ctest: a program whose every test skips" non-zero "skipping: skipped every one of its 1 tests" \
  -- --ctest "$scratch/ctest" "$scratch/ctest/skipping.list"
check "ctest: a program without tests" non-zero "empty: ran no test" \
  -- --ctest "$scratch/ctest" "$scratch/ctest/empty.list"
check "ctest: no test at all" non-zero "No tests were found" \
  -- --ctest "$scratch/ctest" "$scratch/ctest/mixed.list" -R "^NoSuchTest"
: > "$scratch/ctest/nothing.list"
check "ctest: a list that names no program" non-zero "no test program is listed in" \
  -- --ctest "$scratch/ctest" "$scratch/ctest/nothing.list"

# A stage whose list of programs came out empty: nothing to run is a failure,
# said before any namespace is asked for.
check "no program at all" non-zero "no test program was given to run" \
  -- ""
check "no program at all, where unshare refuses" non-zero "no test program was given to run" \
  PATH="$scratch/refusing:$PATH" -- ""

# The others start programs in mounts of their own, which this machine must
# be able to make.
if [ -z "$("$top/cmake/private_mounts.sh" --options)" ]; then
  echo "FAILED: no mount namespace can be made here, so the runner's other cases cannot run" \
    "(see cmake/private_mounts.sh: run as root, or allow unprivileged user namespaces)"
  exit 1
fi
# Where the namespace can be made but nothing mounted in it, the wrapper
# starts a program as it is: the runner starts none, and says why.
check "a mount that refuses" non-zero \
  "a mount namespace can be made here, but nothing can be mounted in it (mount: /dev/shm: permission denied.)" \
  PATH="$scratch/refusing_mounts:$PATH" -- "" "$program"
# The first test case of the program, "Suite.Name" (suite lines end in ".",
# test lines are indented; gtest_main prints a line of its own first). awk
# reads the list to its end: leaving early would cut the program off with a
# broken pipe, which pipefail makes this script's failure.
one_test=$("$program" --gtest_list_tests | awk '
  /^[^ ]/ && /\.$/ { suite = $1; next }
  /^  / && suite != "" && first == "" { first = suite $1 }
  END { print first }')
[ -n "$one_test" ] || { echo "FAILED: $program lists no test"; exit 1; }

check "a filter that selects no test" non-zero "${program##*/}: ran no test" \
  GTEST_FILTER=NoSuchSuite.NoSuchTest -- "" "$program"
check "a program whose start-up skips every test" non-zero "skipped every one of its" \
  -- "" "$scratch/skipping_everything"
check "a process that ends without GoogleTest's summary" non-zero "ended without GoogleTest's summary" \
  RUN_TESTS_SHARDS=1 -- "" "$scratch/no_summary"
check "one test in three shards, two of them without a test" 0 "" \
  GTEST_FILTER="$one_test" RUN_TESTS_SHARDS=3 -- "" "$program"

[ "$failures" -eq 0 ]
