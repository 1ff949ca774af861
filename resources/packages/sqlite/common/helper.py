"""Width of the embeddings of a CSV file or a table."""

import csv

from .db import quote_identifier


def determine_num_embeddings(path):
    """The number of fields of the first CSV line minus 2 (user id and scope), None without a line."""
    with open(path, newline="") as source:
        first = next(csv.reader(source), None)
    return None if first is None else len(first) - 2


def determine_num_embeddings_from_table(cursor, table):
    """The number of columns of the table's rows minus 2 (user id and scope)."""
    cursor.execute(f"SELECT * FROM {'.'.join(map(quote_identifier, table.split('.')))} LIMIT 1")
    return len(cursor.description) - 2
