"""Stand-in of snowflake-connector-python for the import script's tests: no network, a stage and a
table described by "/ds_site/snowflake_fake.json", every call recorded in
"/tmp/snowflake_calls.json".

The fake answers only the three statements the import script may send, with their values bound
as parameters (the real connector quotes bound values as SQL string literals):
    LIST %s                          ("@<stage>",)                   -> one row per staged file
    GET %s %s                        ("@<staged file>", "file:///scratch") -> the file in /scratch
    DESCRIBE TABLE IDENTIFIER(%s)    ("<table>",)                    -> the table's rows
Any other statement text fails, so a name spliced into a statement is caught.
"""

import json
import os

FAKE = "/ds_site/snowflake_fake.json"
CALLS = "/tmp/snowflake_calls.json"

_calls = []


def _record(*call):
    _calls.append(list(call))
    with open(CALLS, "w") as out:
        json.dump(_calls, out)


def _setup():
    with open(FAKE) as file:
        return json.load(file)


class ProgrammingError(Exception):
    pass


class Cursor:
    def __init__(self, setup):
        self._setup = setup
        self._rows = []

    def execute(self, statement, params=None):
        params = list(params or [])
        _record("execute", statement, params)
        if statement == "LIST %s" and len(params) == 1:
            self._rows = [[name, len(content or ""), "md5", "date"] for name, content in self._setup["staged"]]
        elif statement == "GET %s %s" and len(params) == 2 and params[1] == "file:///scratch":
            staged = dict((f"@{name}", content) for name, content in self._setup["staged"])
            content = staged.get(params[0])
            if content is not None:
                with open(os.path.join("/scratch", params[0].rsplit("/", 1)[-1]), "w") as out:
                    out.write(content)
            self._rows = []
        elif statement == "DESCRIBE TABLE IDENTIFIER(%s)" and len(params) == 1:
            self._rows = self._setup["describe"]
        else:
            raise ProgrammingError(f"unexpected statement {statement!r}")
        return self

    def fetchall(self):
        return [tuple(row) for row in self._rows]

    def close(self):
        _record("cursor.close")


class Connection:
    def __init__(self, setup):
        self._setup = setup

    def cursor(self):
        return Cursor(self._setup)

    def close(self):
        _record("connection.close")


def connect(**arguments):
    _record("connect", arguments)
    return Connection(_setup())
