#!/usr/bin/env python3
"""Writes demo/sample.log: a captured ASCII-NET session of this project's own making.

Shift-JIS with CR LF line ends, as the terminal program captured it: two boards read in
the blank-led header form and one in the plain form, basenotes with responses (one text
broken by the service's pager prompt, which its "Bytes:" value leaves out), a mail listing with two mails for the demo user,
and one announcement.
"""
import sys

PROMPT = '続きを表示しますか[y/n/c]? '


def article(out, blank_led, number, board_title, board, response, title, clock, date, author, handle, text,
            status_extra=''):
    enc = lambda s: s.encode('cp932')
    # The service's size leaves out its own pager prompt, which is no part of the text.
    body = [l for l in text if l != PROMPT]
    if blank_led:
        size = sum(len(enc(l)) + 1 for l in body)
    else:
        size = sum(len(enc(l)) + 2 for l in body) - 2
    status = '[ BASENOTE ]' if response == 0 else '[ RESPONSE: %d ]' % response
    if status_extra:
        status += ' ' + status_extra
    out += [('' if not blank_led else ' ') + 'Note %d  %s (%s)' % (number, board_title, board), status,
            'Title: ' + title, 'Bytes: %d  Date: %s %s  Author: %s (%s)' % (size, clock, date, author, handle)]
    out += text
    out.append('')


def main(path):
    out = ['ASCII-NET  PC-VAN gateway', 'ID: demo0001', 'MENU>> n pc.chat']
    chat = ('パソコン雑談', 'pc.chat')
    article(out, True, 101, *chat, 0, 'PC-9801 の増設メモリ', '9:15pm', '03/07/95', 'tanaka01', 'たなか',
            ['PC-9801RA に増設メモリを入れようと思っています。', 'お勧めのボードはありますか?',
             '予算は三万円くらいです。'])
    article(out, True, 101, *chat, 1, 'PC-9801 の増設メモリ', '10:02pm', '03/07/95', 'suzuki22', 'すずき',
            ['I/O データのボードが安定していますよ。', PROMPT, 'EMS ドライバも付いてきます。'])
    article(out, True, 101, *chat, 2, 'PC-9801 の増設メモリ', '12:30am', '03/08/95', 'tanaka01', 'たなか',
            ['ありがとうございます。早速買ってきます。'])
    article(out, True, 102, *chat, 0, 'MIFES の設定', '8:00am', '03/08/95', 'yamada33', 'やまだ',
            ['MIFES でタブを 4 桁にする方法を教えてください。'], 'Closed')
    out += ['MENU>> n game.info']
    game = ('ゲーム情報', 'game.info')
    article(out, False, 7, *game, 0, '新作 RPG の話題', '1:45pm', '03/06/95', 'kato0044', 'かとう',
            ['今度の新作 RPG、もう遊びましたか?', '戦闘がとても速くて快適です。'])
    article(out, False, 7, *game, 1, '新作 RPG の話題', '2:10pm', '03/06/95', 'suzuki22', 'すずき',
            ['まだです。週末に買う予定です。'])
    out += ['MENU>> mail']

    mails = [
        ['From tanaka01 Wed Mar 08 07:58:12 1995', 'From: tanaka01 (たなか)', 'To: demo0001',
         'Subject: 例会のお知らせ', '', '来週の例会は土曜日の午後二時からです。', 'よろしくお願いします。'],
        ['From suzuki22 Wed Mar 08 09:03:40 1995', 'From: suzuki22 (すずき)', 'To: demo0001, tanaka01',
         'Subject: メモリの件', '', 'ボードの型番をお送りします。'],
    ]
    out.append(' 番号 差出人   差出日時         行数/サイズ タイトル')
    for i, m in enumerate(mails):
        size = sum(len(l.encode('cp932')) + 1 for l in m)
        # The size stands 22 bytes behind the date column, where the import reads it.
        out.append('  %2d  %-8s   95/03/08 %s%7d/%5d %s' % (i + 1, m[0].split()[1], m[0].split()[5][:5], len(m), size,
                                                          m[3][9:]))
    out.append('')
    for i, m in enumerate(mails):
        out.append('メール番号 %d' % (i + 1))
        out += m
    out += ['MENU>> ann', '事務局からのお知らせ (ann.info)']
    text = ['三月十五日の午前二時から五時まで、', 'システム保守のためサービスを停止します。']
    size = sum(len(l.encode('cp932')) + 1 for l in text)
    out += ['[ ANNOUNCE 1 ]', 'Title: システム保守のお知らせ', 'Bytes: %d  Date: 1995/03/08 10:00' % size]
    out += text
    out += ['', 'MENU>> bye']
    with open(path, 'wb') as f:
        f.write(b''.join(l.encode('cp932') + b'\r\n' for l in out))


main(sys.argv[1] if len(sys.argv) > 1 else 'demo/sample.log')
