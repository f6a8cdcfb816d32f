"""The archive of the --shifts tests and of its benchmark's dense pairs: many
small members and links with headers alike, as Python's tarfile writes
them, and the same archive without one member.

    members = tar_members(random.Random(8))
    tar_bytes(members)              # the whole archive
    tar_bytes(members, REMOVED)     # without ./cmd195, 18,663 bytes of text
"""
import io
import tarfile

REMOVED = "./cmd195"


def tar_members(rng):
    """420 members of a folder like /usr/share/bash-completion/completions,
    in the order of their names: text of the words of shell completion
    scripts (100 to 6,000 bytes) and, about four in ten, symbolic links to
    another member; ./cmd195 is text of 18,663 bytes. As (name, data, link):
    data None for a link, link None for text."""
    words = [b"local", b"cur", b"prev", b"words", b"cword", b"_init_completion", b"||", b"return",
             b"case", b"esac", b"COMPREPLY=($(compgen", b"-W", b'"$cur"', b"))", b"if", b"then",
             b"fi", b"--help", b"-f", b"_filedir", b";;", b"\n", b"    "]
    members = []
    for n in range(420):
        name = "./cmd%03d" % n
        if n != 195 and rng.random() < 0.4:
            members.append((name, None, "cmd%03d" % rng.randrange(420)))
        else:
            size = 18663 if n == 195 else rng.randrange(100, 6000)
            text = b""
            while len(text) < size:
                text += rng.choice(words) + b" "
            members.append((name, text[:size], None))
    return members


def tar_bytes(members, skip=None):
    """The archive of MEMBERS without the one named SKIP, as tarfile writes
    it (GNU format, padded to a record of 10240 bytes)."""
    out = io.BytesIO()
    with tarfile.open(fileobj=out, mode="w", format=tarfile.GNU_FORMAT) as tar:
        for name, data, link in members:
            if name == skip:
                continue
            info = tarfile.TarInfo(name)
            info.mtime, info.mode, info.uname, info.gname = 1600000000, 0o644, "root", "root"
            if link is not None:
                info.type, info.linkname = tarfile.SYMTYPE, link
                tar.addfile(info)
            else:
                info.size = len(data)
                tar.addfile(info, io.BytesIO(data))
    return out.getvalue()
