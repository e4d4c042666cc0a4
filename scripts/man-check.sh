#!/usr/bin/env bash
# Formats each man page under doc/ and fails on any warning man or groff gives about it.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0
for page in doc/*.[0-9]; do
  warnings=$(LC_ALL=C.UTF-8 MANROFFSEQ='' MANWIDTH=80 man --warnings -E UTF-8 -l "$page" 2>&1 >/dev/null || true)
  if [ -n "$warnings" ]; then
    echo "$page:"; echo "$warnings"; status=1
  else
    echo "man: $page ok"
  fi
done
exit $status
