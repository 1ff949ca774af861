"""The package's error: a safe text that the enclave's error guard may show to the user, and an
unsafe text for the log."""

try:  # the enclave's guard reports the safe text of its own error type
    from kelvarion_util.error import SafeError as _Base
except ImportError:  # outside the enclave (tools, tests without the utility package)
    _Base = Exception


class MediaDcrError(_Base):
    def __init__(self, safe_message: str, unsafe_message: str | None = None):
        super().__init__(safe_message)
        self.safe_message = safe_message
        self.unsafe_message = safe_message if unsafe_message is None else unsafe_message

    def __str__(self) -> str:
        return self.safe_message

    @classmethod
    def from_safe(cls, message: str) -> "MediaDcrError":
        return cls(message, message)
