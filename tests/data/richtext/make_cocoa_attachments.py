#!/usr/bin/env python3
# Writes cocoa_attachments.rtfd: a flat RTFD as the original platform lays it out, built
# independently of the codec so that the reader is checked against a second implementation.
# Entries are deliberately out of name order and one file uses the padded form.
import struct
import zlib


def png(w, h, rgb):
    raw = b''.join(b'\x00' + bytes(rgb) * w for _ in range(h))

    def chunk(t, d):
        return struct.pack('>I', len(d)) + t + d + struct.pack('>I', zlib.crc32(t + d) & 0xffffffff)
    return (b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', struct.pack('>IIBBBBB', w, h, 8, 2, 0, 0, 0)) +
            chunk(b'IDAT', zlib.compress(raw)) + chunk(b'IEND', b''))


txt = (b'{\\rtf1\\ansi\\ansicpg1252\\cocoartf2761\n\\cocoatextscaling0\\cocoaplatform0{\\fonttbl\\f0\\fswiss\\fcharset0 Helvetica;}\n'
       b'{\\colortbl;\\red255\\green255\\blue255;}\n{\\*\\expandedcolortbl;;}\n'
       b'\\pard\\tx566\\tx1133\\pardirnatural\\partightenfactor0\n\n'
       b'\\f0\\fs24 \\cf0 Before {{\\NeXTGraphic Pasted Graphic.png \\width2880 \\height1440 \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xac} after\\\n'
       b'{{\\NeXTGraphic blue dot.png \\width200 \\height200 \\appleattachmentpadding0 \\appleembedtype0 \\appleaqc\n}\xac}}')
w = lambda v: struct.pack('<I', v)
files = {b'Pasted Graphic.png': png(4, 2, (255, 0, 0)), b'blue dot.png': png(1, 1, (0, 0, 255)), b'TXT.rtf': txt}
order = [b'TXT.rtf', b'blue dot.png', b'.', b'Pasted Graphic.png']


def file_value(data, padded=False):
    if padded:
        return w(1) + w(0x80000000) + w(len(data)) + w(3) + b'\0\0\0' + data
    return w(1) + w(len(data)) + data


names = [n for n in order if n != b'.']
listing = (w(3) + w(len(names)) + b''.join(w(len(n)) + n for n in names) + b''.join(w(0x10) for _ in names) +
           b''.join(w(1700000000) + w(0o100644) + w(1) + w(0) for _ in names))
values = [listing if n == b'.' else file_value(files[n], padded=(n == b'Pasted Graphic.png')) for n in order]
out = (b'rtfd' + w(0) + w(3) + w(len(order)) + b''.join(w(len(n)) + n for n in order) +
       b''.join(w(len(v)) for v in values) + b''.join(values))
open('cocoa_attachments.rtfd', 'wb').write(out)
