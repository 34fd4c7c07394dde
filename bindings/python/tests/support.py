# SPDX-License-Identifier: MIT
"""What the module's tests share: the programs and folders CTest hands over, tokens as
plain tuples, and the source kinds one input can be given as."""
import io
import os
import tempfile

import quarvel

PROGRAM = os.environ.get("QUARVEL_PROGRAM", "quarvel")
JOIN = os.environ.get("QUARVEL_JOIN", "quarvel-join")
TEXT = os.environ.get("QUARVEL_TEXT", "quarvel-text")
TEST_DATA = os.environ.get("QUARVEL_TEST_DATA", os.path.join(os.path.dirname(__file__), "..", "..", "..", "tests", "data"))


def flags(token):
    """'T', 'C' and 'L' for truncated, continued and line_feed, in that order."""
    return "T" * token.truncated + "C" * token.continued + "L" * token.line_feed


def plain(token):
    """A token as (kind, data, line, offset, column, flags)."""
    return (token.kind, token.data, token.line, token.offset, token.column, flags(token))


class ShortReads(io.RawIOBase):
    """A binary file that hands out at most `most` bytes per readinto, and 0 only at the end."""

    def __init__(self, data, most=7):
        self.data, self.at, self.most = data, 0, most

    def readable(self):
        return True

    def readinto(self, buffer):
        n = min(self.most, len(buffer), len(self.data) - self.at)
        buffer[:n] = self.data[self.at:self.at + n]
        self.at += n
        return n


class ReadOnly:
    """An object with read() alone, which returns 1, 2 or 3 bytes at a time."""

    def __init__(self, data):
        self.data, self.at, self.turn = data, 0, 0

    def read(self, size):
        self.turn = self.turn % 3 + 1
        n = min(size, self.turn)
        piece = self.data[self.at:self.at + n]
        self.at += n
        return piece


class Scratch:
    """A temporary folder, removed with its files at the end of the test."""

    def __init__(self, test):
        self.dir = tempfile.TemporaryDirectory(prefix="quarvel-py-")
        test.addCleanup(self.dir.cleanup)

    def path(self, name, data=None):
        path = os.path.join(self.dir.name, name)
        if data is not None:
            with open(path, "wb") as f:
                f.write(data)
        return path


def sources(test, data):
    """(name, source) for each way `data` can be handed to the module."""
    path = Scratch(test).path("input", data)
    yield "bytes", data
    yield "bytearray", bytearray(data)
    yield "memoryview", memoryview(data)
    yield "str path", path
    yield "PathLike", __import__("pathlib").Path(path)
    yield "BytesIO", io.BytesIO(data)
    yield "open file", test.enterContext(open(path, "rb")) if hasattr(test, "enterContext") else open_for(test, path)
    yield "short reads", ShortReads(data)
    yield "read only", ReadOnly(data)


def open_for(test, path):
    f = open(path, "rb")
    test.addCleanup(f.close)
    return f
