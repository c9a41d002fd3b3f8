"""Static detection of deployable applications in source repositories.

``scan(root)`` analyses a directory on disk; ``analyze(files, contents)``
analyses an inventory supplied by the caller. Both return a ``ScanResult``.
An internal invariant failure raises ``tessan.InternalError``, which derives
from BaseException (not Exception), so that ordinary error handling does not
swallow it.
"""

# The one place the version is written: the build reads it from here.
__version__ = "0.1.0"

from . import _tessan  # noqa: E402
from ._tessan import *  # noqa: F401,F403,E402
from ._tessan import InternalError  # noqa: F401,E402  (outside __all__)

__all__ = list(_tessan.__all__)
