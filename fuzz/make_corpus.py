#!/usr/bin/env python3
"""Writes the seed corpora in corpus/<target>/ from the texts the programs use.

The fuzz targets read their choices (variant, mode, item kinds) from the end of an input
and the text from its front, so each seed is a text followed by a few choice bytes."""
import hashlib
import pathlib

HERE = pathlib.Path(__file__).resolve().parent

TUNES = [
    "t120 l8 n48 n46 n49 n48 n48 n44 l4n41 l8n41 n43 l4n41 n40 p4 l8n41 n43 l4n41 n40 p4 l8n41 n43 l4n46 n44 n0 ",
    "t120 l8 n48 n46 n49 n48 n48 n44 l4n41 l8n45 n48 l4n51 n49 n0 l8n49 n51 l4n49 n48 n0 l8n43 n44 l4n43 n41",
    "t165 a b c d4 a b c d4 g e g e f4", "t180 g e c c d d a b c", "t180 g e f f b b c a d g f e",
    "t222 a b c d a b c d g f e d4", "t255 a b c d a b c d g f d e4", "a c a c a b d",
    "g f e d c b a", "cegec", "l16 o2 > < mn ml ms mf mb", "mb c8. c#4 d-16 p8 o6 b+", "T 200 L 2 E",
]
PATHS = [
    "u1", "bm 160, 100 u1u1r1r1f1g1h1e1", "c1 s8 bm10,10r1 nu2r1", "m+2,-2 m-1,+0",
    "s255 r32767 r32767 d32767 l32767", "c255r1 bu5 m163,100", "U1;R1, d1\n\tl 1",
]
LINES = ["5", "-3.5e2", "abc", '"quoted, text", 12', "1,2,3,4", "  7  ", "1e99999", "&H10"]
KEYS = [
    "type 5\\r\n", "key up up left f9 f10 enter\ntype hello\\e\\bworld\\r\npolls 100\nsnap one\n",
    "# comment\n\ntype \\x41\\t\\\\\nkey ctrl-break\n", "polls 2147483647\nkey pgdn pgup home end ins del space backspace\n",
]
COMMANDS = [
    "dir/w", "ver", "del *.*\ny", "cd\\", "copy *.* c:", "copy *.* a:", "a:", "f:", "dir",
    "copy readme.txt readme.txt", "cd games\ndir ..\\..\\..", "type C:..\\away\\secret.txt",
    "md new\ncd new\nren *.* *.bak", "copy \\games\\*.* a:\\", "rd games", "echo hello > nul",
    "\nver\ncd away\nexit", "del notes.txt", "type con", "copy c:\\away\\*.* a:",
]
WILDCARDS = ["*.*\\x", "*.TXT\\xreadme.txt\\xnotes.text", "A?C.*\\xabc\\xabcd.e", "README.*\\xreadme",
             "*.?*\\A.*\\__"]
PICTURES = [
    "", " bm 160, 100 \r\n", "r1r1\r\n bm 163, 100 \r\n", "u1d1r1l1h1e1g1f1\r\n bm 0, 0 \r\n bm 630, 170 \r\n",
    "r1" * 121 + "\r\n",
]
SETTINGS = [
    (0, "model=FC,ega=60,equipment=41,com1=3F8"), (0, "6.22"), (0, "3.5"), (0, "2026-12-22 14:42:00"),
    (1, "DOSTEN_VIDEO = headless\n# comment\nDOSTEN_BIOS=model=F8\n\nDOSTEN_DOS_VERSION=3.30\n"),
    (2, "headless\\xturbo\\xwav:/tmp/x.wav"),
]

# A recorded run of worm, whole (its checksum holds) and with one of each event.
REPLAYS = [
    'dosten-replay 1\nprogram worm 1\nset DOSTEN_BIOS=model=FC,ega=60,equipment=21,com1=3F8\nset DOSTEN_CLOCK=2026-12-25 18:33:28\nset DOSTEN_DOS_VERSION=6.22\nset DOSTEN_PACE=10\n1 k 20\n53 s mid\n0 k 0043\n21 k 1b\n6 b\nend 1\nsum 33c0dbd9\n',
    "dosten-replay 1\nprogram painter 1\nset DOSTEN_PACE=1\n0 t 55000000\n2 f 61 No space left on device\n"
    "1 s snap one\n0 c\n0 b\nend 0\nsum 00000000\n",
]


def write(target, data):
    folder = HERE / "corpus" / target
    folder.mkdir(parents=True, exist_ok=True)
    (folder / hashlib.sha1(data).hexdigest()[:16]).write_bytes(data)


def main():
    for variant in (0, 1):
        for tune in TUNES:
            write("tune", tune.encode() + bytes([variant]))
        for path in PATHS:
            for mode in range(4):
                write("path", path.encode() + bytes([0x40] * 10) + bytes([mode, variant]))
        for line in LINES:
            write("line_input", line.encode() + bytes([1, 0, 1, 1, variant]))
            write("line_input", b"".join(bytes([1, ord(c)]) for c in line) + b"\x00\r" + bytes([0, 1, 0, 0, variant]))
    for keys in KEYS:
        write("key_script", keys.encode())
    for command in COMMANDS:
        write("dos", command.encode())
    for wildcard in WILDCARDS:
        write("wildcard", wildcard.encode())
    for picture in PICTURES:
        write("picture", picture.encode())
    for selector, text in SETTINGS:
        write("settings", text.encode() + bytes([selector]))
    for replay in REPLAYS:
        write("replay", replay.encode())


if __name__ == "__main__":
    main()
