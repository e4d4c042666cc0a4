#!/usr/bin/env bash
# `make demo`: sets up a fresh working directory for kobs under demo/work (kobs --init:
# its kobs.cfg, the six working directories and the help files) and shows what kobs does
# there. The terminal's encoding is left to the locale, as a user's kobs.cfg leaves it;
# the demo runs kobs in a UTF-8 locale so that it looks the same on any terminal, and
# shows the Shift-JIS store files through iconv.
set -uo pipefail
kobs=$(realpath "${1:-build/kobs}")
root=$(cd "$(dirname "$0")/.." && pwd)
work=$root/demo/work
export LC_ALL=C.UTF-8
# A demo/work that holds only what the last demo left (nothing changed after its closing
# mark) is made anew; one that the person used is kept aside, never removed.
if [ -e "$work" ]; then
  if [ -f "$work/.demo-done" ] && [ -z "$(find "$work" -newer "$work/.demo-done" -print -quit)" ]; then
    echo "demo: starting afresh in demo/work"
    rm -rf "$work"
  else
    kept=$root/demo/work.$(date +%Y%m%d-%H%M%S)
    mv "$work" "$kept"
    echo "demo: starting afresh; the previous demo/work is kept as ${kept#"$root"/}"
  fi
fi
mkdir -p "$work"
(cd "$work" && "$kobs" --init >/dev/null) || { echo "demo: kobs --init failed"; exit 1; }

# Runs kobs in the demo directory with the arguments and shows its output and status.
run() {
  echo "\$ kobs $*"
  (cd "$work" && "$kobs" "$@" </dev/null)
  echo "(exit status $?)"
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

# The reader on the demo store, as the demo user (no password asked, unread boards marked).
# On a terminal it is yours: full screen, in the terminal's character set (? for help, Ctrl-D
# to leave). Elsewhere a short session is played from a pipe on the dumb console and its
# transcript shown: the board list, the first board read on with n and l, a search back for
# an author, the upload window, and out.
printf '#cpw\r\nno\r\n#new\r\nyes\r\n' >>"$work/kobs.cfg"
echo "== the reader: kobs demo0001"
if [ -t 0 ] && [ -t 1 ]; then
  printf '#trm\r\npc98\r\n' >>"$work/kobs.cfg"
  read -r -p "Press Enter to open the reader (Ctrl-D in the reader leaves it) " _ || exit 0
  # What the person does in the reader is theirs: the closing mark comes before it.
  touch "$work/.demo-done"
  (cd "$work" && "$kobs" demo0001)
  echo "(exit status $?)"
  exit 0
fi
echo "keys: Enter (board 1), n, l (next unread), [ tanaka Enter (search back), @ (upload list), q, Q, Ctrl-D"
(cd "$work" && printf '\rnl[tanaka\r@qQ\004' | "$kobs" demo0001)
echo "(exit status $?)"
echo
echo "usr/demo0001.seq (the read marks the session left):"
cat "$work/usr/demo0001.seq"

# The closing mark: files changed after it are the person's own.
touch "$work/.demo-done"
