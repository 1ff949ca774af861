"""The number of embedding values of an embeddings file."""

import csv

from .error import MediaDcrError


def determine_num_embeddings(path: str) -> int:
    """The fields of the first line less the user id and the scope."""
    with open(path, newline="") as source:
        first = next(csv.reader(source, delimiter=",", quotechar='"'), None)
    if first is None:
        raise MediaDcrError.from_safe("Unable to determine number of embeddings")
    count = len(first) - 2
    if count == 0:
        raise MediaDcrError.from_safe("Number of embeddings cannot be zero")
    if count < 0:
        raise MediaDcrError.from_safe(
            "Embeddings lines must hold a user id, a scope and the embedding values, but the first line has a single field")
    return count
