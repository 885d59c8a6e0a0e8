# Sourced by test.sh --sanitize and scripts/fuzz.sh: how the sanitizers of the
# sanitized build report. Any report ends the process that made it.
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:suppressions=$supp/asan.supp${QUORVEL_EXTRA_ASAN_OPTIONS:+:$QUORVEL_EXTRA_ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
