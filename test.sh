#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite.
#   ./test.sh            release build, all tests
#   ./test.sh asan       the same under AddressSanitizer + UndefinedBehaviorSanitizer
#   ./test.sh PRESET -R REGEX   extra arguments go to ctest
set -euo pipefail
cd "$(dirname "$0")"
source tools/setup.sh

preset="${1:-release}"
[ $# -gt 0 ] && shift
vl_install_packages
vl_build "$preset"
ctest --test-dir "$(vl_build_dir "$preset")" --output-on-failure -j "$(nproc)" --timeout 300 "$@"
