"""The package's error: a text that may be shown to the user (safe) and one for the log (unsafe)."""

from kelvarion_util.error import SafeError


class MediaDcrError(SafeError):
    def __init__(self, safe_message: str, unsafe_message: str):
        # SafeError's initializer is not run: the guard takes the text from safe_str()
        self.safe_message = safe_message
        self.unsafe_message = unsafe_message

    def safe_str(self) -> str:
        return self.safe_message

    def __str__(self) -> str:
        return self.unsafe_message

    @classmethod
    def from_safe(cls, message: str) -> "MediaDcrError":
        return cls(message, message)
