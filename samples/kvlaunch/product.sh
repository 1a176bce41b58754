#!/bin/sh
# A stand-in product for the launcher demo: says how the launcher started it.
echo "  $(basename "$0") started with $# argument(s):"
for a in "$@"; do
  echo "    [$a]"
done
echo "  and the launcher's variables:"
env | grep -E '^(KORVEL_[A-Z_]*|GLIMPATH|USER_LOCAL|PATH|DFLTINS|THERMODB)=' | sort | sed 's/^/    /'
