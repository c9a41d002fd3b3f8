"""Static detection of deployable applications in source repositories."""

from . import _tessan
from ._tessan import *  # noqa: F401,F403

__all__ = list(getattr(_tessan, "__all__", []))
