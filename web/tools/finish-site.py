#!/usr/bin/env python3
"""Completes the page in SITE (which holds cupful.js, cupful.wasm, cupful.data and songs/ from
the build): the page's own files from WEB (index.html, manifest, service worker), the icons,
the sizes the loading bar weighs, the service worker's list of files and version, and a
pre-compressed copy of each file that compresses (NAME.br, NAME.gz) for servers that send them.

    finish-site.py SITE WEB
"""
import gzip
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
# Already compressed: a second pass only costs the server a choice.
STORED = ('.png', '.ico', '.ogg')


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    site, web = sys.argv[1:]
    for name in os.listdir(site):
        if name.endswith(('.br', '.gz')):
            os.remove(os.path.join(site, name))
    shutil.copy(os.path.join(web, 'manifest.webmanifest'), site)
    subprocess.run([sys.executable, os.path.join(HERE, 'icons.py'), site], check=True)

    sizes = {'wasm': os.path.getsize(os.path.join(site, 'cupful.wasm')),
             'data': os.path.getsize(os.path.join(site, 'cupful.data'))}
    with open(os.path.join(web, 'index.html'), encoding='utf-8') as f:
        page = f.read()
    page, n = re.subn(r'\{[^{}]*\} /\*@SIZES@\*/', json.dumps(sizes), page)
    assert n == 1, 'index.html has no @SIZES@ mark'
    with open(os.path.join(site, 'index.html'), 'w', encoding='utf-8') as f:
        f.write(page)

    # Every file the page may ask for, and a version that changes with any of them.
    files = []
    for folder, _, names in os.walk(site):
        for name in names:
            rel = os.path.relpath(os.path.join(folder, name), site).replace(os.sep, '/')
            if rel not in ('sw.js', 'version.txt') and not rel.endswith(('.br', '.gz')):
                files.append(rel)
    files.sort()
    digest = hashlib.sha256()
    for rel in files:
        digest.update(rel.encode() + b'\0')
        with open(os.path.join(site, rel), 'rb') as f:
            digest.update(hashlib.sha256(f.read()).digest())
    version = digest.hexdigest()[:16]
    urls = ['./'] + [f for f in files if f != 'index.html']
    with open(os.path.join(web, 'sw.js'), encoding='utf-8') as f:
        worker = f.read()
    worker = worker.replace("'@VERSION@'", json.dumps(version))
    worker, n = re.subn(r"\[[^\]]*\] /\*@FILES@\*/", json.dumps(urls), worker)
    assert n == 1, 'sw.js has no @FILES@ mark'
    with open(os.path.join(site, 'sw.js'), 'w', encoding='utf-8') as f:
        f.write(worker)
    with open(os.path.join(site, 'version.txt'), 'w') as f:
        f.write(version + '\n')

    for rel in files + ['sw.js', 'version.txt']:
        path = os.path.join(site, rel)
        if rel.endswith(STORED) or os.path.getsize(path) < 512:
            continue
        subprocess.run(['brotli', '-f', '-q', '11', '-o', path + '.br', path], check=True)
        with open(path, 'rb') as f, open(path + '.gz', 'wb') as out, \
                gzip.GzipFile(filename='', mode='wb', compresslevel=9, fileobj=out, mtime=0) as g:
            shutil.copyfileobj(f, g)
    print(f'web: version {version}, {len(files)} files')


if __name__ == '__main__':
    main()
