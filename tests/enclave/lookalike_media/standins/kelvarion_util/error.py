"""Safe errors: only the safe text of a `SafeError` may leave the enclave.

`SafeError` takes its safe text from `safe_str()`, so it works for subclasses that never run its
initializer. `catch_safe_error()` runs its block; a `SafeError` is reported on standard error as
"Error: " and its safe text, any other exception as "Internal error" followed by its traceback.
Either ends the process with status 1.
"""

import contextlib
import sys
import traceback


class SafeError(Exception):
    def __init__(self, message):
        super().__init__(message)
        self._message = message

    def safe_str(self):
        return self._message


@contextlib.contextmanager
def catch_safe_error():
    try:
        yield
    except SafeError as error:
        print("Error: " + error.safe_str(), file=sys.stderr)
        sys.exit(1)
    except Exception:  # noqa: BLE001 - everything else is internal
        print("Internal error", file=sys.stderr)
        traceback.print_exc(file=sys.stderr)
        sys.exit(1)
