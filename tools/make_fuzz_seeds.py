#!/usr/bin/env python3
"""Writes the seed corpus of the import fuzz target (fuzz/corpus/import_fuzz/).

Each seed is: one byte n, n bytes of kobs.cfg settings, then a captured log in Shift-JIS.
The logs cover every screen the import recognises, in both header forms and both mail
schemes, so that the fuzzer starts from inputs that reach deep into each capture.
"""
import os
import sys

def sj(s):
    return s.encode('cp932')

def log(lines):
    return b''.join(sj(l) + b'\r\n' for l in lines)

PROMPT = '続きを表示しますか[y/n/c]? '

articles = [
    ' Note 12  パソコン雑談 (pc.chat)', '[ BASENOTE ]', 'Title: はじめまして',
    'Bytes: 24  Date: 10:23pm 03/07/95  Author: abcd1234 (たろう)',
    'こんにちは、皆さん', PROMPT, '二行目です', '',
    ' Note 12  パソコン雑談 (pc.chat)', '[ RESPONSE: 1 ] Closed', 'Title: はじめまして',
    'Bytes: 12  Date: 12:05am 03/08/95  Author: user0001 (はなこ)', 'よろしく', '',
    'Note 3 Games talk (game.talk)', '[ RESPONSE: 2 ] Author Write Only', 'Title: Scores',
    'Bytes: 10 Date: 1:02pm 1/2/96 Author: someone9 (x)', 'abcdefgh', 'MENU>>',
]
listing = [
    ' 番号 差出人   差出日時         行数/サイズ タイトル',
    '   1  abcd1234   95/03/07 22:15     12/   90 hello',
    '   2  outsider   95/03/07 22:16      3/   60 second',
    '',
    'メール番号 1',
    'From abcd1234 Tue Mar 07 22:15:09 1995',
    'From: abcd1234 (Taro)',
    'To: user0001, abcd1234@ascii-net.or.jp',
    '    user0001',
    'Subject: hi',
    '',
    '\x1b$B$3$s$K$A$O\x1b(J',
    'body',
    'メール番号 2',
    'From outsider@example.com Wed Apr 12 01:02:03 1995',
    'To: nobody12',
    '',
    'text',
]
separated = [
    'From abcd1234 Tue Mar 07 22:15:09 1995', 'From: abcd1234 (Taro)', 'To: user0001', '',
    'first mail', 'From user0001 Sat Dec 31 23:59:59 1994', 'Cc: abcd1234', '', 'second', 'MENU>>',
]
announce = [
    'お知らせ一覧 (ann.board)',
    '[ ANNOUNCE 1 ]', 'Title: 新サービス開始', 'Bytes: 20  Date: 1995/03/07 10:23', 'サービスを始めます', '',
    '[ NEWS 2 ]', 'Title: News item', 'Bytes: 5  Date: 1995/03/08 11:00', 'news', '',
    '[ ANNOUNCE 1 ]', 'Title: again', 'Bytes: 5  Date: 1995/03/09 11:00', 'old',
]
cfg_plain = '#mes\r\n$C-- $B $N/$R by $A ($H) $D $T$C\r\n#ann\r\nお知らせ一覧 (ann.board)\r\n\r\n'
cfg_reg = '#reg\r\nyes\r\n#gma\r\nyes\r\n#prm\r\nMENU>>\r\n'
cfg_max = '#max\r\n10\r\n#gma\r\nyes\r\n'

seeds = {
    'articles': (cfg_plain, log(articles)),
    'listing': (cfg_plain, log(listing)),
    'separated': (cfg_reg, log(separated)),
    'announce': (cfg_plain, log(announce)),
    'everything': (cfg_max, log(articles + listing + announce)),
    'empty': ('', b''),
}
out = sys.argv[1] if len(sys.argv) > 1 else 'fuzz/corpus/import_fuzz'
os.makedirs(out, exist_ok=True)
for name, (cfg, body) in seeds.items():
    c = sj(cfg)
    assert len(c) < 256
    with open(os.path.join(out, name), 'wb') as f:
        f.write(bytes([len(c)]) + c + body)
