#!/usr/bin/env python3
"""Writes the seed archives of fuzz_feed_archive into corpus/fuzz_feed_archive.

Each seed is a case the extraction must get right; tst_feed_archive reads the
zip64 one as its fixture too. Run again after changing a case."""
import io
import os
import struct
import zipfile
import zlib

FEED = (b'<?xml version="1.0"?><r><a/><b/><c/><d/><list>'
        b'<Category><CategoryID>1</CategoryID><CategoryName>Books</CategoryName>'
        b'<CategoryParentID>1</CategoryParentID></Category></list></r>')


def archive(entries, links=()):
    data = io.BytesIO()
    with zipfile.ZipFile(data, 'w', zipfile.ZIP_DEFLATED) as z:
        for name, contents in entries:
            info = zipfile.ZipInfo(name)
            info.compress_type = zipfile.ZIP_DEFLATED
            if name in links:
                info.create_system = 3
                info.external_attr = 0o120777 << 16
            z.writestr(info, contents)
    return data.getvalue()


def zip64_claiming(name, contents, compressed_claim):
    """One stored entry whose zip64 sizes claim `compressed_claim` compressed
    bytes; a comment of 20,000 bytes follows, so a reader that trusts the
    claim still finds bytes to read past the entry."""
    name = name.encode()
    crc = zlib.crc32(contents) & 0xFFFFFFFF
    extra = struct.pack('<HHQQ', 1, 16, len(contents), compressed_claim)
    local = struct.pack('<IHHHHHIIIHH', 0x04034B50, 45, 0, 0, 0, 0x21, crc,
                        0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra)) + name + extra
    central = struct.pack('<IHHHHHHIIIHHHHHII', 0x02014B50, 45, 45, 0, 0, 0, 0x21, crc,
                          0xFFFFFFFF, 0xFFFFFFFF, len(name), len(extra), 0, 0, 0, 0, 0) + name + extra
    comment = b'#' * 20000
    body = local + contents
    end = struct.pack('<IHHHHIIH', 0x06054B50, 0, 0, 1, 1, len(central), len(body), len(comment)) + comment
    return body + central + end


SEEDS = {
    'feed.zip': archive([('cats.xml', FEED)]),
    'feed_beside_others.zip': archive([('readme.txt', b'hi'), ('docs/', b''), ('cats.xml', FEED)]),
    'zip64_compressed_size_near_2_63.zip': zip64_claiming('cats.xml', FEED, 0x7FFFFFFFFFFFFF00),
    'parent_folder.zip': archive([('cats.xml', FEED), ('../evil.txt', b'x')]),
    'link.zip': archive([('cats.xml', b'/etc/passwd')], links=('cats.xml',)),
    'two_feeds.zip': archive([('cats.xml', FEED), ('x/CATS.XML', b'<o/>')]),
    'folder_named_as_feed.zip': archive([('cats.xml/x', b'x'), ('cats.xml', FEED)]),
    'part_file_beside_feed.zip': archive([('cats.xml.part', b'<stale/>'), ('cats.xml', FEED)]),
    'feed_only_in_a_folder.zip': archive([('sub/cats.xml', FEED)]),
    'ratio_past_200.zip': archive([('cats.xml', b' ' * (2 * 1024 * 1024))]),
}
SEEDS['truncated.zip'] = SEEDS['feed.zip'][:60]

folder = os.path.join(os.path.dirname(os.path.abspath(__file__)), 'corpus', 'fuzz_feed_archive')
os.makedirs(folder, exist_ok=True)
for name, data in SEEDS.items():
    with open(os.path.join(folder, name), 'wb') as f:
        f.write(data)
