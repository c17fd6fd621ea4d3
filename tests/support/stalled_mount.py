#!/usr/bin/python3
# A file system holding one file, a copy of a real movie, whose reads never
# return past the movie's first part: a network mount that stopped answering.
# Everything else (listing, sizes, opening, closing) answers at once.
# Usage: stalled_mount.py MOVIE MOUNTPOINT NAME ANSWERED_BYTES MARKER
# MARKER is a file made when the first read stalls.
# Runs in the foreground until killed; unmount with fusermount3 -u -z.
import errno
import os
import stat
import sys
import threading

import fusepy


class StalledMovie(fusepy.Operations):
    def __init__(self, movie, name, answered, marker):
        self.movie = movie
        self.marker = marker
        self.name = "/" + name
        self.answered = answered
        self.size = os.path.getsize(movie)
        self.never = threading.Event()

    def getattr(self, path, fh=None):
        if path == "/":
            return {"st_mode": stat.S_IFDIR | 0o755, "st_nlink": 2}
        if path == self.name:
            return {"st_mode": stat.S_IFREG | 0o444, "st_nlink": 1, "st_size": self.size}
        raise fusepy.FuseOSError(errno.ENOENT)

    def readdir(self, path, fh):
        return [".", "..", self.name[1:]]

    def open(self, path, flags):
        if path != self.name:
            raise fusepy.FuseOSError(errno.ENOENT)
        return 0

    def read(self, path, size, offset, fh):
        if offset >= self.answered:
            open(self.marker, "a").close()
            self.never.wait()  # the stall: this read never returns
        with open(self.movie, "rb") as movie:
            movie.seek(offset)
            return movie.read(min(size, self.answered - offset))


def main():
    movie, mountpoint, name, answered, marker = sys.argv[1:6]
    # direct_io: every read of the program reaches this process as it was made,
    # without the kernel reading ahead into the stalled part on its own.
    fusepy.FUSE(StalledMovie(movie, name, int(answered), marker), mountpoint, foreground=True, direct_io=True,
                ro=True)


if __name__ == "__main__":
    main()
