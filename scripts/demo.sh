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
# The reader's help files (one for each prompt that offers '?') live in the user directory.
cp "$root"/help/*.hlp "$work/usr/"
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

# The log import: the sample log (demo/sample.log, Shift-JIS, of this project's own making)
# piled into the store, with the announcement board named in kobs.cfg and the demo user
# demo0001 registered (no password) so that the sample mails reach a mailbox.
printf '#ann\r\n\x8e\x96\x96\xb1\x8b\xc7\x82\xa9\x82\xe7\x82\xcc\x82\xa8\x92\x6d\x82\xe7\x82\xb9 (ann.info)\r\n\r\n#mes\r\n$C-- $B #$N/$R $A ($D $T)$C\r\n' >>"$work/kobs.cfg"
printf '%-8s %-18s %-18s %-33s\r\n' demo0001 'demo user' '' 'usr\demo0001' >"$work/usr/userfile.kob"
cp "$root/demo/sample.log" "$work/sample.log"
run l sample.log
echo "== the store kobs built in $work/log"
echo "notefile.kob (the board catalogue):"
iconv -f CP932 -t UTF-8 "$work/log/notefile.kob"
for f in "$work"/log/*n.kob; do
  echo "$(basename "$f") (one note record per article):"
  iconv -f CP932 -t UTF-8 "$f"
done
echo "001pcchr.kob (the texts of board pc.chat, each closed by the #mes line):"
iconv -f CP932 -t UTF-8 "$work/log/001pcchr.kob"
