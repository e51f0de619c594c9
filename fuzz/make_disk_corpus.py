#!/usr/bin/env python3
"""Writes the starting corpus of the disk image fuzz targets (container,
d88, fat, diskimage) into fuzz/corpus/: small FAT12 volumes made by mkfs.fat
and filled by mcopy (dosfstools, mtools), in the containers' layouts.

Usage: fuzz/make_disk_corpus.py   (run again only to change the corpus)
"""
import os
import struct
import subprocess
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
SONG = b" 120   0   0\r\n    5   a    0   0    0   0    0   0    0   0    0   0    0   0    0   0\r\n"


def volume(kib, files, folders=()):
    with tempfile.TemporaryDirectory() as work:
        path = os.path.join(work, "v")
        subprocess.run(["mkfs.fat", "-C", path, str(kib), "-F", "12", "-S", "512", "-s", "1",
                        "-r", "16", "-f", "2"], check=True, stdout=subprocess.DEVNULL)
        env = dict(os.environ, MTOOLS_SKIP_CHECK="1")
        for folder in folders:
            subprocess.run(["mmd", "-i", path, "::" + folder], check=True, env=env)
        for name, data in files:
            src = os.path.join(work, "f")
            with open(src, "wb") as f:
                f.write(data)
            subprocess.run(["mcopy", "-i", path, src, "::" + name], check=True, env=env)
        with open(path, "rb") as f:
            return bytearray(f.read())


def rename(image, stand_in, name):
    """Gives a directory entry a raw Shift-JIS name."""
    at = image.find(stand_in)
    image[at:at + 11] = name
    return image


def fdi_header(data, sector, spt, heads, cyls, kind=0x90):
    return struct.pack("<8I", 0, kind, 4096, len(data), sector, spt, heads, cyls).ljust(4096, b"\0") + data


def nhd_header(data, cyls, heads, spt, sector):
    h = bytearray(512)
    h[0:15] = b"T98HDDIMAGE.R0\0"
    struct.pack_into("<IIHHH", h, 0x110, 512, cyls, heads, spt, sector)
    return bytes(h) + data


def hard_disk(vol, cyls, heads, spt):
    cylinder = heads * spt * 512
    disk = bytearray(cyls * cylinder)
    disk[0:2] = b"\xeb\x1e"
    disk[510:512] = b"\x55\xaa"
    entry = struct.pack("<BBxxxxxxBBHBBH16s", 0xA0, 0xA1, 0, 0, 1, spt - 1, heads - 1, cyls - 1,
                        b"MS-DOS 5.00     ")
    disk[512:512 + 32] = entry
    disk[cylinder:cylinder + len(vol)] = vol
    return bytes(disk)


def d88(tracks, sector_size, per_track, fill):
    n = {128: 0, 256: 1, 512: 2, 1024: 3}[sector_size]
    header = bytearray(0x2B0)
    header[0:4] = b"TEST"
    header[0x1B] = 0x20
    body = bytearray()
    for t in range(tracks):
        struct.pack_into("<I", header, 0x20 + 4 * t, 0x2B0 + len(body))
        for r in reversed(range(1, per_track + 1)):
            body += struct.pack("<BBBBHBBB5xH", t // 2, t % 2, r, n, per_track, 0, 0, 0, sector_size)
            start = (t * per_track + r - 1) * sector_size
            body += fill[start:start + sector_size].ljust(sector_size, b"\0")
    struct.pack_into("<I", header, 0x1C, 0x2B0 + len(body))
    return bytes(header + body)


def set_fat12(image, fat, cluster, value):
    at = fat + cluster + cluster // 2
    v = struct.unpack_from("<H", image, at)[0]
    v = (v & 0x000F) | (value << 4) if cluster & 1 else (v & 0xF000) | value
    struct.pack_into("<H", image, at, v)


def write(target, name, data):
    folder = os.path.join(HERE, "corpus", target)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as f:
        f.write(data)


def main():
    files = [("SONG.SDT", SONG), ("SJ000001.SDT", SONG * 8)]
    vol = rename(volume(48, files, ["SONGS"]), b"SJ000001SDT", "曲一    SDT".encode("cp932"))
    write("fat", "songs-and-a-folder", vol)
    cyclic = bytearray(vol)
    set_fat12(cyclic, 512, 5, 4)  # the second song's last cluster points back to its first
    write("fat", "cycle", cyclic)

    # 48 KB volumes in each container: 12 cylinders x 1 head x 8 sectors.
    write("diskimage", "fdi-floppy", fdi_header(bytes(vol), 512, 8, 1, 12))
    disk = hard_disk(vol, 4, 1, 32)  # 4 cylinders of 32 sectors, the partition from cylinder 1
    write("diskimage", "hdi-hard-disk", fdi_header(disk, 512, 32, 1, 4, kind=0))
    write("diskimage", "nhd-hard-disk", nhd_header(disk, 4, 1, 32, 512))
    write("diskimage", "d88-floppy", d88(12, 512, 8, bytes(vol)))

    tiny = bytes(range(256)) * 8
    write("container", "fdi", fdi_header(tiny[:1024], 512, 2, 1, 1))
    write("container", "nhd", nhd_header(tiny[:1024], 1, 1, 2, 512))
    write("container", "d88", d88(2, 256, 2, tiny))
    write("container", "unknown", b"no disk image at all")
    write("d88", "two-tracks", d88(2, 256, 2, tiny))
    write("d88", "four-tracks-of-128", d88(4, 128, 3, tiny))


if __name__ == "__main__":
    main()
