"""qj_media_dcr: the publisher's dataset statistics of a data lab, computed inside the room's
Python enclave on Spark (`data_lab`)."""

from . import data_lab
from .error import MediaDcrError

__all__ = ["MediaDcrError", "data_lab"]
