#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: the normal build and
# its Debian package, then the tests marked for AddressSanitizer and
# ThreadSanitizer in builds of their own.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
"$root/scripts/install.sh"
# Line tables only (-g1): a failing test's backtrace still names its lines, and
# the three builds compile in time for a fresh machine.
BUILD_DIR="$root/build" "$root/scripts/build.sh" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG" -DCMAKE_C_FLAGS_RELWITHDEBINFO="-O2 -g1 -DNDEBUG"

source "$root/scripts/test-env.sh"
pivora_start_services

jobs=$(nproc)
status=0
ctest --test-dir "$root/build" --output-on-failure -j "$jobs" || status=1

# The Debian package of the normal build: lintian, then installed, run and removed.
BUILD_DIR="$root/build" "$root/scripts/package-test.sh" || status=1

for sanitizer in address thread; do
  dir="$root/build-$sanitizer"
  BUILD_DIR="$dir" BUILD_TARGET="sanitized_tests" "$root/scripts/build.sh" \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo -DPIVORA_SANITIZE=$sanitizer -DPIVORA_BUILD_BENCH=OFF
  # Sanitized programs run 5-20 times slower, which stretches every wait on a
  # real sound server, display and decoder; a test that fails there is run once
  # more, and both runs stay in the log so that a flaky one is seen and mended.
  ctest --test-dir "$dir" --output-on-failure -j "$jobs" -L "^$sanitizer\$" --repeat until-pass:2 || status=1
done

# The movie reader under libFuzzer for a minute: any finding fails the run.
"$root/scripts/fuzz.sh" 60 || status=1
exit $status
