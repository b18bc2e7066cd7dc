#!/usr/bin/env bash
# Installs what is missing, builds everything and runs every test.
# The tests run in a build with AddressSanitizer and UndefinedBehaviorSanitizer.
# JOBS sets the number of build and test jobs.
set -euo pipefail
cd "$(dirname "$0")/.."
jobs=${JOBS:-$(nproc)}
./scripts/install-deps.sh build test
# the third configuration's cross tools: left out, with its build and tests,
# when installing them would remove a package
set +e
thirdcfg_skip=$(./scripts/install-deps.sh cross)
rc=$?
set -e
case $rc in
  0) thirdcfg_skip="" ;;
  2) echo "$thirdcfg_skip" ;;
  *) exit $rc ;;
esac
./scripts/build.sh build -DCMAKE_BUILD_TYPE=Release -DVQ7_TESTS=OFF "-DVQ7_THIRDCFG_SKIP=$thirdcfg_skip"
./scripts/build.sh build-asan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ7_SANITIZE=ON "-DVQ7_THIRDCFG_SKIP=$thirdcfg_skip"
export ASAN_OPTIONS=detect_leaks=0:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
export VQ7_RELEASE_BIN="$PWD/build/bin"
# the threaded tests once more under ThreadSanitizer: only their own target
./scripts/build.sh build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ7_TSAN=ON -- test_tsan
export TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1
(cd build-tsan && ctest --output-on-failure -j"$jobs" -R '^tsan\.')
# the cores and the headless tests once more built by clang, which orders the
# evaluation of arguments otherwise than gcc (no window programs, benchmarks,
# fuzz runs or ARM modules: the builds above cover them)
./scripts/build.sh build-clang -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVQ7_SANITIZE=ON -- headless_checks
(cd build-clang && ctest --output-on-failure -j"$jobs" -LE 'gui|program' -E '^(bench|fuzz|thirdcfg)_')
cd build-asan
ctest --output-on-failure -j"$jobs"
