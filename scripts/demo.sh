#!/usr/bin/env bash
# `make demo`: sets up a fresh working directory for kobs under demo/work (its kobs.cfg and
# the six working directories) and shows what kobs does there. kobs prints Shift-JIS here
# (#enc sjis) and iconv turns it into UTF-8, so the demo looks the same on any terminal.
set -uo pipefail
kobs=$(realpath "${1:-build/kobs}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/demo/work
rm -rf "$work"
mkdir -p "$work"/{log,usr,upl,tmp,prf,mcr}
printf '#log\r\nlog\\\r\n#usr\r\nusr\\\r\n#upl\r\nupl\\\r\n#tmp\r\ntmp\\\r\n#prf\r\nprf\\\r\n#mcr\r\nmcr\\\r\n#enc\r\nsjis\r\n' >"$work/kobs.cfg"

# Runs kobs in the demo directory with the arguments and shows its output and status.
run() {
  echo "\$ kobs $*"
  (cd "$work" && "$kobs" "$@" </dev/null) | iconv -f CP932 -t UTF-8
  echo "(exit status ${PIPESTATUS[0]})"
  echo
}

echo "== kobs in $work"
echo
run "?"
