#!/usr/bin/env python3
"""Pictures for the desktops suite that no packaged tool makes as it needs them.

  pictures.py heif-irot FILE ANGLE
      Gives the primary picture of a HEIF file an irot property (ANGLE x 90 degrees
      anticlockwise), in place. heif-enc in Debian 12 cannot write one, and a newer one only
      turns what its input's EXIF says.
  pictures.py halves-png FILE WIDTH HEIGHT TOP BOTTOM-LEFT BOTTOM-RIGHT [turned]
      Writes a PNG of three colours (each "r,g,b"): the top half, and the bottom half's left
      and right; "turned" stores it a quarter turn anticlockwise.
  pictures.py p3-png FILE WIDTH HEIGHT R G B
      Writes a PNG tagged with a Display P3 ICC profile: a flat patch R,G,B over the middle
      half of each side on a grey ground. Values are stored as given, in P3.

Only the standard library, so that it runs in the chroots as it is.
"""
import struct
import sys
import zlib


# ---- HEIF: an irot property on the primary item --------------------------------------------

def boxes(data, start, end):
    """(type, offset, size, header size) of each box between start and end."""
    found = []
    offset = start
    while offset + 8 <= end:
        size, kind = struct.unpack_from(">I4s", data, offset)
        header = 8
        if size == 1:
            size = struct.unpack_from(">Q", data, offset + 8)[0]
            header = 16
        elif size == 0:
            size = end - offset
        if size < header or offset + size > end:
            raise ValueError("damaged box %r at %d" % (kind, offset))
        found.append((kind, offset, size, header))
        offset += size
    return found


def child(data, parent, kind, full_box=False):
    _, offset, size, header = parent
    start = offset + header + (4 if full_box else 0)
    for box in boxes(data, start, offset + size):
        if box[0] == kind:
            return box
    raise ValueError("no %r box" % kind)


def heif_irot(path, angle):
    data = bytearray(open(path, "rb").read())
    top = boxes(data, 0, len(data))
    meta = next(b for b in top if b[0] == b"meta")
    pitm = child(data, meta, b"pitm", True)
    pitm_version = data[pitm[1] + pitm[3]]
    primary = struct.unpack_from(">I" if pitm_version else ">H", data, pitm[1] + pitm[3] + 4)[0]
    iprp = child(data, meta, b"iprp", True)
    ipco = child(data, iprp, b"ipco")
    ipma = child(data, iprp, b"ipma")
    iloc = child(data, meta, b"iloc", True)
    if any(b[0] == b"irot" for b in boxes(data, ipco[1] + ipco[3], ipco[1] + ipco[2])):
        raise ValueError("already turned")
    new_index = len(boxes(data, ipco[1] + ipco[3], ipco[1] + ipco[2])) + 1

    # The association: ipma's flag 1 means 15-bit property indices. The property is marked
    # essential, as a transform must be.
    at = ipma[1] + ipma[3]
    version = data[at]
    wide = struct.unpack_from(">I", data, at)[0] & 1
    at += 4
    count = struct.unpack_from(">I", data, at)[0]
    at += 4
    insert_at = None
    for _ in range(count):
        item = struct.unpack_from(">I" if version else ">H", data, at)[0]
        at += 4 if version else 2
        associations = data[at]
        count_at = at
        at += 1 + associations * (2 if wide else 1)
        if item == primary:
            insert_at = at
            data[count_at] = associations + 1
            break
    if insert_at is None:
        raise ValueError("primary item %d has no properties" % primary)
    association = struct.pack(">H", 0x8000 | new_index) if wide else bytes([0x80 | new_index])
    if not wide and new_index > 0x7F:
        raise ValueError("too many properties")
    irot = struct.pack(">I4sB", 9, b"irot", angle & 3)
    grown = len(association) + len(irot)
    ipco_end = ipco[1] + ipco[2]

    # Everything after meta moves by `grown` bytes: iloc's file offsets follow (construction
    # method 0; method 1 points into idat, inside meta, and moves with it only when idat
    # comes after the insertion, which heif-enc never writes).
    shift_file_offsets(data, iloc, meta[1] + meta[2], grown)
    for box in (meta, iprp, ipco, ipma):
        if box[3] != 8:
            raise ValueError("64-bit box sizes are not handled")
        struct.pack_into(">I", data, box[1], box[2] + (len(irot) if box is ipco else
                                                         len(association) if box is ipma else grown))
    # Insert the later position first so that the earlier one stays valid.
    if insert_at > ipco_end:
        data[insert_at:insert_at] = association
        data[ipco_end:ipco_end] = irot
    else:
        raise ValueError("ipma before ipco is not handled")
    open(path, "wb").write(data)


def read_uint(data, at, size):
    return int.from_bytes(data[at:at + size], "big") if size else 0


def write_uint(data, at, size, value):
    data[at:at + size] = value.to_bytes(size, "big")


def shift_file_offsets(data, iloc, moved_from, grown):
    at = iloc[1] + iloc[3]
    version = data[at]
    at += 4
    offset_size, length_size = data[at] >> 4, data[at] & 15
    base_size, index_size = data[at + 1] >> 4, data[at + 1] & 15
    at += 2
    count = struct.unpack_from(">I" if version == 2 else ">H", data, at)[0]
    at += 4 if version == 2 else 2
    for _ in range(count):
        at += 4 if version == 2 else 2
        method = 0
        if version in (1, 2):
            method = struct.unpack_from(">H", data, at)[0] & 15
            at += 2
        at += 2  # data reference index
        base_at = at
        base = read_uint(data, at, base_size)
        at += base_size
        extents = struct.unpack_from(">H", data, at)[0]
        at += 2
        if method == 0 and base_size and base >= moved_from:
            write_uint(data, base_at, base_size, base + grown)
            base = None
        for _ in range(extents):
            if version in (1, 2) and index_size:
                at += index_size
            offset = read_uint(data, at, offset_size)
            if method == 0 and base is not None and base + offset >= moved_from:
                if not offset_size:
                    raise ValueError("an extent without an offset")
                write_uint(data, at, offset_size, offset + grown)
            at += offset_size + length_size


# ---- A PNG in Display P3 ----------------------------------------------------------------

def s15(value):
    return struct.pack(">i", round(value * 65536))


def xyz(x, y, z):
    return b"XYZ " + bytes(4) + s15(x) + s15(y) + s15(z)


def mluc(text):
    encoded = text.encode("utf-16-be")
    return b"mluc" + bytes(4) + struct.pack(">II2s2sII", 1, 12, b"en", b"US", len(encoded), 28) + encoded


def display_p3_profile():
    # Display P3 as an ICC v4 matrix/TRC display profile: P3 primaries and D65 white adapted to
    # the D50 connection space (Bradford, the "chad" matrix), and the sRGB curve.
    curve = b"para" + bytes(4) + struct.pack(">HH", 3, 0) + b"".join(
        s15(v) for v in (2.4, 1 / 1.055, 0.055 / 1.055, 1 / 12.92, 0.04045))
    chad = b"sf32" + bytes(4) + b"".join(s15(v) for v in (
        1.047882, 0.022919, -0.050201, 0.029587, 0.990479, -0.017059, -0.009232, 0.015076, 0.751678))
    tags = [
        (b"desc", mluc("Display P3")),
        (b"cprt", mluc("No copyright, use freely")),
        (b"wtpt", xyz(0.964203, 1.0, 0.824905)),
        (b"chad", chad),
        (b"rXYZ", xyz(0.515121, 0.241196, -0.001053)),
        (b"gXYZ", xyz(0.291977, 0.692245, 0.041885)),
        (b"bXYZ", xyz(0.157104, 0.066574, 0.784073)),
        (b"rTRC", curve), (b"gTRC", curve), (b"bTRC", curve),
    ]
    table_size = 4 + 12 * len(tags)
    body = b""
    entries = b""
    placed = {}
    for signature, content in tags:
        if content not in placed:
            placed[content] = 128 + table_size + len(body)
            body += content + bytes(-len(content) % 4)
        entries += signature + struct.pack(">II", placed[content], len(content))
    size = 128 + table_size + len(body)
    header = (struct.pack(">I4sI4s4s4s", size, b"", 0x04300000, b"mntr", b"RGB ", b"XYZ ")
              + struct.pack(">6H", 2024, 1, 1, 0, 0, 0) + b"acsp" + bytes(4) + struct.pack(">I", 0)
              + bytes(8) + bytes(8) + struct.pack(">I", 0)
              + s15(0.9642) + s15(1.0) + s15(0.8249) + bytes(4) + bytes(16) + bytes(28))
    assert len(header) == 128
    return header + struct.pack(">I", len(tags)) + entries + body


def png_chunk(kind, content):
    return struct.pack(">I", len(content)) + kind + content + struct.pack(">I", zlib.crc32(kind + content))


def write_png(path, width, height, colour_at, profile=None):
    """An 8-bit RGB PNG with no chunk but the pixels (and the profile when given), so that no
    gamma or chromaticity chunk says something of its own about the colours."""
    rows = bytearray()
    for y in range(height):
        rows.append(0)
        for x in range(width):
            rows += colour_at(x, y)
    png = (b"\x89PNG\r\n\x1a\n"
           + png_chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0))
           + (png_chunk(b"iCCP", b"Display P3\x00\x00" + zlib.compress(profile)) if profile else b"")
           + png_chunk(b"IDAT", zlib.compress(bytes(rows)))
           + png_chunk(b"IEND", b""))
    open(path, "wb").write(png)


def p3_png(path, width, height, colour):
    ground = bytes((128, 128, 128))
    patch = bytes(colour)

    def colour_at(x, y):
        inside = height // 4 <= y < height * 3 // 4 and width // 4 <= x < width * 3 // 4
        return patch if inside else ground
    write_png(path, width, height, colour_at, display_p3_profile())


def halves_png(path, width, height, top, left, right, turned):
    """Upright, the top half is TOP and the bottom half LEFT beside RIGHT, so that a picture
    shown turned, upside down or mirrored shows the wrong colour somewhere. Turned, the
    pixels are stored a quarter turn anticlockwise (HEIGHT x WIDTH), as a camera held
    upright writes them: EXIF orientation 6 and irot 3 turn them back."""
    top, left, right = bytes(top), bytes(left), bytes(right)

    def upright(x, y):
        return top if y < height // 2 else left if x < width // 2 else right
    if turned:
        write_png(path, height, width, lambda x, y: upright(width - 1 - y, x))
    else:
        write_png(path, width, height, upright)


def main(argv):
    try:
        if len(argv) == 4 and argv[1] == "heif-irot":
            heif_irot(argv[2], int(argv[3]))
        elif len(argv) == 8 and argv[1] == "p3-png":
            p3_png(argv[2], int(argv[3]), int(argv[4]), [int(v) for v in argv[5:8]])
        elif len(argv) in (8, 9) and argv[1] == "halves-png" and argv[8:] in ([], ["turned"]):
            colours = [[int(v) for v in c.split(",")] for c in argv[5:8]]
            halves_png(argv[2], int(argv[3]), int(argv[4]), *colours, len(argv) == 9)
        else:
            print(__doc__, file=sys.stderr)
            return 2
    except (OSError, ValueError, StopIteration, struct.error) as error:
        print("pictures.py: %s" % error, file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
