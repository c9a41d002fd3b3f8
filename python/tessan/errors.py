"""The errors of the command line, below every other module of it: `cli`
parses and dispatches, `report` renders, `batch` runs many repositories and
`gitsource` reads commits; each imports only the modules below it."""


class UsageError(Exception):
    """An argument refused after parsing (by the library or by a check here)."""


class RepositoryError(Exception):
    """A repository that cannot be analysed at all; the message does not
    repeat the repository's path, which the caller prints beside it."""


def one_line(error):
    text = str(error) or type(error).__name__
    notes = getattr(error, "__notes__", None) or []
    return " ".join([text, *(f"({note})" for note in notes)]).replace("\n", " ")


def library_call(function, *args, **kwargs):
    """Runs a library function; its argument errors become usage errors."""
    try:
        return function(*args, **kwargs)
    except (TypeError, ValueError, OverflowError) as error:
        raise UsageError(one_line(error)) from None


def printable_path(path):
    """A path as a text any output encoding of UTF-8 takes: bytes that are
    not UTF-8 (held as surrogate escapes) and NUL become U+FFFD."""
    if isinstance(path, bytes):
        path = path.decode("utf-8", "surrogateescape")
    text = path.encode("utf-8", "surrogateescape").decode("utf-8", "replace")
    return text.replace("\0", "\ufffd")


def path_problem(path):
    """Why a listed path cannot name a directory, or None when it can."""
    if "\0" in path:
        return "the path holds a NUL byte"
    try:
        path.encode("utf-8")
    except UnicodeEncodeError:
        return "the path is not UTF-8"
    return None
