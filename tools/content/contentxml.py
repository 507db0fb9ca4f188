"""Pieces the content generators share: writing files under content/, XML attributes,
sub-entity rows and the generated blocks of the catalogue files."""

import os
from xml.sax.saxutils import quoteattr

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), '..', '..', 'content')


class Writer:
    """Writes files under `base`, keeping the names written for the closing count."""

    def __init__(self, base):
        self.base = base
        self.written = []

    def __call__(self, rel, text):
        path = os.path.join(self.base, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, 'w') as f:
            f.write(text)
        self.written.append(rel)


def attrs(d):
    return ''.join(' %s=%s' % (k, quoteattr(str(v))) for k, v in d.items() if v is not None)


def sub(file, pos=None, scale=None):
    a = {'FileName': file}
    if pos:
        a['p3Position'] = '%g,%g,%g' % pos
    if scale:
        a['p3Scale'] = '%g,%g,%g' % scale
    return '        <SubEntity%s/>\n' % attrs(a)


def replace_block(path, begin, end, rows, closing):
    """Puts `rows` between the `begin` and `end` markers before `closing`, replacing an earlier block."""
    with open(path) as f:
        text = f.read()
    if begin in text:
        text = text[:text.index(begin)] + text[text.index(end) + len(end):]
    text = text.replace(closing, begin + rows + end + closing)
    with open(path, 'w') as f:
        f.write(text)
