# SPDX-License-Identifier: MIT
import os
import sys
from typing import Iterator, List, Literal, Optional, Protocol, Tuple, Union, final

if sys.version_info >= (3, 12):
    from collections.abc import Buffer as _Buffer
else:
    _Buffer = Union[bytes, bytearray, memoryview]

class _ReadInto(Protocol):
    def readinto(self, buffer: bytearray, /) -> Optional[int]: ...

class _Read(Protocol):
    def read(self, size: int, /) -> Optional[_Buffer]: ...

class _Write(Protocol):
    def write(self, data: bytes, /) -> Optional[int]: ...

_Path = Union[str, "os.PathLike[str]", "os.PathLike[bytes]"]
_Name = Union[str, bytes, "os.PathLike[str]", "os.PathLike[bytes]"]
_Source = Union[_Path, _Buffer, _ReadInto, _Read]
_Output = Union[_Path, _Write]
# Where tokens end: the program's listing rules (a tag ends at the first '>'; a line feed is
# only ever a token's last byte), an HTML tokenizer's, or XML's (under these two a line end
# inside a tag stays a line feed inside the token and in an attribute's value).
_Rules = Literal["listing", "html", "xml"]

__version__: str
library_version: str
TOKEN_MAX: int

class DataWarning(UserWarning): ...

@final
class Token:
    def __init__(
        self,
        kind: str,
        data: _Buffer,
        line: int = 1,
        offset: int = 0,
        column: int = 1,
        truncated: bool = False,
        continued: bool = False,
        line_feed: bool = False,
    ) -> None: ...
    @property
    def kind(self) -> str: ...
    @property
    def data(self) -> bytes: ...
    @property
    def line(self) -> int: ...
    @property
    def offset(self) -> int: ...
    @property
    def column(self) -> int: ...
    @property
    def truncated(self) -> bool: ...
    @property
    def continued(self) -> bool: ...
    @property
    def line_feed(self) -> bool: ...
    def __eq__(self, other: object) -> bool: ...
    def __hash__(self) -> int: ...

@final
class TokenIterator(Iterator[Token]):
    def __iter__(self) -> "TokenIterator": ...
    def __next__(self) -> Token: ...
    def close(self) -> None: ...
    def __enter__(self) -> "TokenIterator": ...
    def __exit__(self, *args: object) -> None: ...

def tokens(source: _Source, *, rules: _Rules = "listing") -> TokenIterator: ...
def listing(
    source: _Source,
    *,
    verbose: bool = False,
    numbered: bool = False,
    reports: Optional[List[str]] = None,
    name: Optional[_Name] = None,
    rules: _Rules = "listing",
) -> bytes: ...
def list_file(
    source: _Source,
    output: _Output,
    *,
    verbose: bool = False,
    numbered: bool = False,
    reports: Optional[List[str]] = None,
    name: Optional[_Name] = None,
    rules: _Rules = "listing",
) -> None: ...
def text(source: _Source, /) -> bytes: ...
def attributes(
    tag: _Buffer, *, decode: bool = False, rules: _Rules = "listing"
) -> List[Tuple[bytes, Optional[bytes]]]: ...
