# Sourced by test.sh --sanitize and scripts/fuzz.sh: how the sanitizers of the
# sanitized build report. Any report ends the process that made it.
supp="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
# WebEngine's Chromium frees objects through a base class whose size differs
# from the allocated one (in ~WebContentsAdapter). AddressSanitizer cannot
# suppress that check for one library, only switch it off for the process, so
# it is off; the rest of this project's memory checks stay on.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1:abort_on_error=0:strict_string_checks=1:check_initialization_order=1:new_delete_type_mismatch=0:suppressions=$supp/asan.supp${QUORVEL_EXTRA_ASAN_OPTIONS:+:$QUORVEL_EXTRA_ASAN_OPTIONS}"
export LSAN_OPTIONS="suppressions=$supp/lsan.supp:print_suppressions=0"
export UBSAN_OPTIONS="suppressions=$supp/ubsan.supp:print_stacktrace=1:halt_on_error=1"
