"""Safe errors: only the message of a `SafeError` may leave the enclave.

`catch_safe_error(path_transformations)` runs its block; a `SafeError` is reported on standard
error as "Error: " and its message, any other exception as "Internal error" followed by its
traceback with every file name passed through the transformations (as the platform keeps it in
the container log). Either ends the process with status 1.
"""

import contextlib
import sys
import traceback


class SafeError(Exception):
    def __init__(self, message):
        super().__init__(message)
        self.safe_message = message


@contextlib.contextmanager
def catch_safe_error(path_transformations=()):
    try:
        yield
    except SafeError as error:
        print("Error: " + str(error.safe_message), file=sys.stderr)
        sys.exit(1)
    except Exception as error:  # noqa: BLE001 - everything else is internal
        frames = traceback.extract_tb(error.__traceback__)
        for frame in frames:
            for transform in path_transformations:
                frame.filename = transform(frame.filename)
        print("Internal error", file=sys.stderr)
        print("".join(traceback.format_list(frames)), end="", file=sys.stderr)
        print("".join(traceback.format_exception_only(type(error), error)), end="", file=sys.stderr)
        sys.exit(1)
