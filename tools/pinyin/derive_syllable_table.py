#!/usr/bin/env python3
"""Derives the pinyin syllable table of foundation/pinyin_table.inc from the per-character
readings of Debian's golang-github-mozillazg-go-pinyin-dev (its pinyin_dict.go).

GB2312 orders its level-1 characters (0xB0A1-0xD7F9) by reading, so every character is given
one of its readings such that the readings never go backwards in that order; among such
assignments the one with the fewest syllable groups wins, then the one using the most
first-listed readings. Each group gives one row: the syllable and the code of its first
character, (first byte * 256 + second byte) - 65536. u-umlaut is written v (lv, nv), but
lue and nue.

    apt-get download golang-github-mozillazg-go-pinyin-dev && dpkg -x *.deb x
    python3 derive_syllable_table.py x/usr/share/gocode/src/github.com/mozillazg/go-pinyin/pinyin_dict.go
"""
import re
import sys
import unicodedata


def plain(reading):
    text = unicodedata.normalize('NFD', reading).replace('u\u0308', 'v')
    text = ''.join(c for c in text if not unicodedata.combining(c))
    return text.replace('lve', 'lue').replace('nve', 'nue')


def order_key(syllable):
    # GB2312 puts lv between lu and luan, and lue between luan and lun.
    return (syllable.replace('v', 'u'), 'v' in syllable)


def main(path):
    readings = {int(m.group(1), 16): m.group(2).split(',')
                for m in re.finditer(r'0x([0-9A-F]+): "([^"]*)"', open(path, encoding='utf-8').read())}
    chars = []
    for first in range(0xB0, 0xD8):
        for second in range(0xA1, 0xFF):
            if first == 0xD7 and second > 0xF9:
                break
            ch = bytes([first, second]).decode('gb2312')
            options = []
            for r in readings.get(ord(ch), []):
                if plain(r) not in options:
                    options.append(plain(r))
            chars.append(((first << 8 | second) - 65536, options))

    syllables = sorted({s for _, options in chars for s in options}, key=order_key)
    index = {s: i for i, s in enumerate(syllables)}
    count = len(syllables)
    # Score: characters placed (dominant), minus groups, plus first-listed readings.
    placed, group, primary = 10**9, 10**4, 1
    none = float('-inf')
    best = [none] * count       # best score of a chain whose last syllable is s
    steps = []                  # per character: syllable -> (score, previous syllable or -1)
    for _, options in chars:
        prefix = [none] * count  # best over syllables strictly before s
        running, arg = 0, -1
        for i in range(count):
            prefix[i] = (running, arg)
            if best[i] > running:
                running, arg = best[i], i
        choice = {}
        for n, s in enumerate(options):
            i = index[s]
            bonus = placed + (primary if n == 0 else 0)
            start = (prefix[i][0] + bonus - group, prefix[i][1])
            stay = (best[i] + bonus, i) if best[i] != none else (none, -1)
            choice[i] = max(start, stay)
        steps.append(choice)
        for i, (score, _) in choice.items():
            best[i] = max(best[i], score)

    # Walk back from the best end.
    last = max(range(count), key=lambda i: best[i])
    target = best[last]
    assigned = [None] * len(chars)
    for k in range(len(chars) - 1, -1, -1):
        choice = steps[k].get(last)
        if choice is not None and choice[0] == target:
            assigned[k] = syllables[last]
            score, previous = choice
            options = chars[k][1]
            bonus = placed + (primary if options[0] == syllables[last] else 0)
            if previous != last:
                bonus -= group
            target = score - bonus
            last = previous if previous >= 0 else last
    rows = []
    for (code, _), s in zip(chars, assigned):
        if s is not None and (not rows or rows[-1][0] != s):
            rows.append((s, code))
    skipped = sum(s is None for s in assigned)
    print(f'// {len(rows)} rows derived from {len(chars)} characters ({skipped} without a place).')
    for s, code in rows:
        print(f'{{"{s}", {code}}},')


if __name__ == '__main__':
    main(sys.argv[1])
