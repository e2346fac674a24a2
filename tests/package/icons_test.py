#!/usr/bin/env python3
"""The icons in app/ are what scripts/make-icon draws today, in the sizes each platform asks for.

A drawing changed without the icons made again, or one icon edited by hand, would leave the
platforms with different pictures; a lost size would leave a desktop scaling another one.
Usage: tests/package/icons_test.py SOURCE_DIR   (ctest runs it, Linux build)
"""
import os
import struct
import subprocess
import sys
import tempfile
import zlib

PNG_SIZES = [16, 22, 24, 32, 48, 64, 128, 256]
ICO_SIZES = [256, 64, 48, 40, 32, 24, 20, 16]
failures = []


def fail(message):
    failures.append(message)


def png_pixels(data, name):
    """(width, height, raw RGBA rows) of an 8-bit RGBA PNG without interlace."""
    if data[:8] != b"\x89PNG\r\n\x1a\n":
        fail("%s: not a PNG" % name)
        return None
    pos, ihdr, idat = 8, None, b""
    while pos < len(data):
        length, kind = struct.unpack(">I4s", data[pos:pos + 8])
        body = data[pos + 8:pos + 8 + length]
        if kind == b"IHDR":
            ihdr = struct.unpack(">IIBBBBB", body)
        elif kind == b"IDAT":
            idat += body
        pos += 12 + length
    if not ihdr or ihdr[2:] != (8, 6, 0, 0, 0):
        fail("%s: not 8-bit RGBA without interlace: %r" % (name, ihdr))
        return None
    return ihdr[0], ihdr[1], zlib.decompress(idat)


def ico_directory(data):
    """(directory width, height, bits, image width, height, bits, the image's bytes) per entry:
    a PNG's from its header, a bitmap's from its BITMAPINFOHEADER."""
    count = struct.unpack("<HHH", data[:6])[2]
    entries = []
    for i in range(count):
        w, h, _, _, _, bits, length, offset = struct.unpack("<BBBBHHII",
                                                            data[6 + 16 * i:22 + 16 * i])
        image = data[offset:offset + length]
        if image[:8] == b"\x89PNG\r\n\x1a\n":
            width, height, depth, kind = struct.unpack(">IIBB", image[16:26])
            # 8 bits a channel, colour and alpha: 32 bits a pixel.
            header_bits = depth * 4 if kind == 6 else depth
        else:
            _, width, height, _, header_bits = struct.unpack("<IiiHH", image[:16])
            height //= 2  # the bitmap's height counts the image and its mask
        entries.append((w or 256, h or 256, bits, width, height, header_bits, image))
    return entries


def bitmap_alphas(image):
    """The alpha of every pixel of a 32-bit icon bitmap."""
    size = struct.unpack("<i", image[4:8])[0]
    return image[40 + 3:40 + size * size * 4:4]


def main():
    src = sys.argv[1]
    app = os.path.join(src, "app")
    with tempfile.TemporaryDirectory() as fresh:
        subprocess.run([os.path.join(src, "scripts", "make-icon"), fresh], check=True)
        made = sorted(os.listdir(os.path.join(fresh, "icons")))
        kept = sorted(os.listdir(os.path.join(app, "icons")))
        if made != kept:
            fail("app/icons holds %s; make-icon makes %s" % (kept, made))

        def read(root, name):
            with open(os.path.join(root, name), "rb") as f:
                return f.read()

        # Byte for byte where nothing compresses; PNGs by their pixels, since zlib versions differ.
        name = os.path.join("icons", "pelmora.svg")
        if read(app, name) != read(fresh, name):
            fail("app/%s is not what make-icon draws; run scripts/make-icon" % name)
        kept_ico = ico_directory(read(app, "Pelmora.ico"))
        made_ico = ico_directory(read(fresh, "Pelmora.ico"))
        if [e[:6] for e in kept_ico] != [e[:6] for e in made_ico] or any(
                (png_pixels(k[6], "Pelmora.ico") != png_pixels(m[6], "Pelmora.ico"))
                if k[6][:4] == b"\x89PNG" else k[6] != m[6] for k, m in zip(kept_ico, made_ico)):
            fail("app/Pelmora.ico is not what make-icon draws; run scripts/make-icon")
        for size in PNG_SIZES:
            name = os.path.join("icons", "pelmora-%d.png" % size)
            if not os.path.exists(os.path.join(app, name)):
                fail("app/%s is missing" % name)
                continue
            ours = png_pixels(read(app, name), name)
            if ours and ours != png_pixels(read(fresh, name), name):
                fail("app/%s is not what make-icon draws; run scripts/make-icon" % name)
            if ours and ours[:2] != (size, size):
                fail("app/%s is %dx%d" % (name, ours[0], ours[1]))

    # The Windows icon: every size, 32 bits each with an alpha channel that edges fade in,
    # directory and image agreeing; the largest one a PNG, the others bitmaps.
    entries = ico_directory(read(app, "Pelmora.ico"))
    if [e[0] for e in entries] != ICO_SIZES:
        fail("Pelmora.ico has sizes %s, not %s" % ([e[0] for e in entries], ICO_SIZES))
    for w, h, bits, width, height, header_bits, image in entries:
        if (w, h, bits) != (width, height, header_bits) or w != h or bits != 32:
            fail("Pelmora.ico: entry %dx%d/%d bits holds a %dx%d/%d bits image"
                 % (w, h, bits, width, height, header_bits))
        if (image[:4] == b"\x89PNG") != (w == 256):
            fail("Pelmora.ico: the %d pixel entry is %s" % (w, "a PNG" if w != 256 else "no PNG"))
        if image[:4] == b"\x89PNG":
            # make-icon's rows are unfiltered: a filter byte, then RGBA.
            pixels = png_pixels(image, "Pelmora.ico")
            rows = [pixels[2][y * (1 + 4 * w):(y + 1) * (1 + 4 * w)] for y in range(w)] if pixels else []
            alphas = b"".join(row[1 + 3::4] for row in rows)
        else:
            alphas = bitmap_alphas(image)
        if not (0 in alphas and 255 in alphas and any(0 < a < 255 for a in alphas)):
            fail("Pelmora.ico: the %d pixel entry has no edges that fade" % w)

    # The scalable icon is the same drawing: a square canvas with the envelope and three bars.
    svg = read(app, os.path.join("icons", "pelmora.svg")).decode()
    if 'viewBox="0 0 256 256"' not in svg or svg.count("<rect") != 8 or svg.count("<line") != 2:
        fail("icons/pelmora.svg is not the envelope over three framed bars")

    for f in failures:
        print("icons_test: " + f, file=sys.stderr)
    if failures:
        sys.exit(1)
    print("icons_test: every icon is the one drawing, in every size")


if __name__ == "__main__":
    main()
