#!/usr/bin/env python3
"""Stages the assets the web page starts with, and the songs it fetches once the game runs.

    stage-assets.py ASSETS FONT_DIR OUT_ASSETS OUT_SONGS

OUT_ASSETS gets a copy of ASSETS without the songs (audio/music_*.wav), with
  - fonts/DejaVuSans.ttf and fonts/DejaVuSans-Bold.ttf from FONT_DIR, cut down to the characters
    the game can show (every character in the scene, template and data files, printable ASCII,
    Latin-1 and the common punctuation) with pyftsubset;
  - audio/later.json, which tells the game each song's length before its file is there.
OUT_SONGS gets each song as Ogg Vorbis (oggenc), named as later.json says.
"""
import json
import os
import shutil
import subprocess
import sys
import wave

SONG_PREFIX = 'music_'
FONTS = ('DejaVuSans.ttf', 'DejaVuSans-Bold.ttf')


def characters(assets):
    chars = set(chr(c) for c in range(0x20, 0x7f))
    chars |= set(chr(c) for c in range(0xa0, 0x100))
    chars |= set('\u2013\u2014\u2018\u2019\u201c\u201d\u2022\u2026\u00d7\u2190\u2192\u2605\u2606\u2713\u2715')

    def walk(value):
        if isinstance(value, str):
            chars.update(value)
        elif isinstance(value, list):
            for v in value:
                walk(v)
        elif isinstance(value, dict):
            for k, v in value.items():
                walk(k)
                walk(v)

    for folder, _, files in os.walk(assets):
        for name in files:
            if name.endswith('.json'):
                with open(os.path.join(folder, name), encoding='utf-8') as f:
                    walk(json.load(f))
    return ''.join(sorted(c for c in chars if c >= ' '))


def main():
    if len(sys.argv) != 5:
        sys.exit(__doc__)
    assets, font_dir, out_assets, out_songs = sys.argv[1:]
    shutil.rmtree(out_assets, ignore_errors=True)
    shutil.rmtree(out_songs, ignore_errors=True)
    songs = sorted(n for n in os.listdir(os.path.join(assets, 'audio')) if n.startswith(SONG_PREFIX) and n.endswith('.wav'))
    shutil.copytree(assets, out_assets, ignore=lambda d, names: songs if os.path.samefile(d, os.path.join(assets, 'audio')) else [])
    os.makedirs(out_songs)

    later = {}
    for song in songs:
        name = song[:-4]
        with wave.open(os.path.join(assets, 'audio', song), 'rb') as w:
            later[name] = {'file': name + '.ogg', 'rate': w.getframerate(), 'channels': w.getnchannels(), 'frames': w.getnframes()}
        subprocess.run(['oggenc', '--quiet', '-q', '2', '-o', os.path.join(out_songs, name + '.ogg'),
                        os.path.join(assets, 'audio', song)], check=True)
    with open(os.path.join(out_assets, 'audio', 'later.json'), 'w', encoding='utf-8') as f:
        json.dump(later, f, indent=1, sort_keys=True)
        f.write('\n')

    os.makedirs(os.path.join(out_assets, 'fonts'), exist_ok=True)
    text = characters(assets)
    for font in FONTS:
        subprocess.run(['pyftsubset', os.path.join(font_dir, font), '--text=' + text, '--layout-features=*', '--drop-tables+=FFTM',
                        '--output-file=' + os.path.join(out_assets, 'fonts', font)], check=True)


if __name__ == '__main__':
    main()
