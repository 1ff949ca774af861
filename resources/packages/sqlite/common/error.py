"""The package's error: a safe message for the room's users and a full one for the log."""

import re

from kelvarion_util.error import SafeError

_SYNTAX_ERROR = re.compile(r'near "(.*)": syntax error', re.DOTALL)
_NO_COLUMN = re.compile(r"no such column: (.*)", re.DOTALL)
_NO_TABLE = re.compile(r"no such table: (.*)", re.DOTALL)


class MediaDcrError(SafeError):
    """`safe_str()` is the text that may be shown to users, `str()` the full detail."""

    def __init__(self, *, safe_message, unsafe_message):
        # The base initializer is deliberately not run: the platform's wrapper takes the safe
        # text from `safe_str()`.
        self.args = (unsafe_message,)
        self._safe_message = safe_message
        self._unsafe_message = unsafe_message

    def safe_str(self):
        return self._safe_message

    def __str__(self):
        return self._unsafe_message

    @classmethod
    def from_safe(cls, message):
        return cls(safe_message=message, unsafe_message=message)

    @classmethod
    def from_sqlite(cls, error):
        text = str(error)
        m = _SYNTAX_ERROR.fullmatch(text)
        if m:
            return cls(safe_message=f"Syntax error near '{m.group(1)}'", unsafe_message=text)
        m = _NO_COLUMN.fullmatch(text)
        if m:
            return cls(safe_message=f"No column '{m.group(1)}' in input data", unsafe_message=text)
        m = _NO_TABLE.fullmatch(text)
        if m:
            return cls(
                safe_message=f"Cannot read from input node '{m.group(1)}' as it is not available",
                unsafe_message=text,
            )
        return cls(safe_message="SQL engine internal error", unsafe_message=text)

    @classmethod
    def from_sqlite_cli_result(cls, result):
        return cls(
            safe_message=f"Data import failed with exit code {result.returncode}",
            unsafe_message=f"Data import failed, output:\n{result.stdout}\nerror:\n{result.stderr}",
        )
