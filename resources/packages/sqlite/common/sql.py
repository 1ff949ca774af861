"""How the insight counts are blurred before they leave the enclave: this package rounds them to
multiples of a bucket size in SQL."""

COUNT_BLUR = "round"


def create_round_integer_fn(n):
    """A function turning a column expression into the SQL expression that rounds it to the
    nearest multiple of `n` (halves away from zero); unchanged when `n` is None or 0."""
    if not n:
        return lambda expression: expression
    if isinstance(n, bool) or not isinstance(n, int) or n < 0:
        raise ValueError(f"bucket size must be a positive integer, not {n!r}")
    return lambda expression: f"CAST(ROUND(CAST({expression} AS REAL) / {n}, 0) * {n} AS INTEGER)"
