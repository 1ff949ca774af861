"""Rounding of published sizes and shares, and the noise added to counts."""

import os

import numpy as np

SEGMENT_ROUNDING = 50
AUDIENCE_ROUNDING = 100
ROUND_FLOATS_TO = 3

NOISE_SCALE = 10.0
NOISE_CLAMP = 0.2
NOISE_SEED_VARIABLE = "RESULT_HASH_HASH"


def _round_to_bucket(value, bucket):
    if bucket <= 1:
        return value
    return int(round(value / bucket)) * bucket


def round_audience_size(value, bucket=AUDIENCE_ROUNDING):
    """The nearest multiple of `bucket`, halves to the even multiple (150 -> 200, 250 -> 200)."""
    return _round_to_bucket(value, bucket)


def round_segment_size(value, bucket=SEGMENT_ROUNDING):
    return _round_to_bucket(value, bucket)


def round_float(value, digits=ROUND_FLOATS_TO):
    return round(float(value), digits)


def _round_column(factor):
    from pyspark.sql import functions as F

    def rounded(column):
        if factor <= 1:
            return column
        return (F.bround(column / F.lit(factor), 0) * F.lit(factor)).cast("int")

    return rounded


def make_round_audience_size_sql(factor=AUDIENCE_ROUNDING):
    return _round_column(factor)


def make_round_segment_size_sql(factor=SEGMENT_ROUNDING):
    return _round_column(factor)


def base_seed() -> int:
    """The first four bytes of the hexadecimal RESULT_HASH_HASH, little-endian; 0 when unset."""
    text = os.environ.get(NOISE_SEED_VARIABLE)
    if not text:
        return 0
    return int.from_bytes(bytes.fromhex(text.strip())[:4], "little")


def make_add_noise_fn(add_noise: bool):
    """(noise function, the same as a Spark function of 32-bit integers). The noise function
    reseeds NumPy's global generator on every call, so a result depends only on the value, the
    seed and the base seed, wherever it is computed: value + Laplace(0, 10), kept within 20 % of
    the value, rounded halves to even."""
    from pyspark.sql import functions as F
    from pyspark.sql import types as T

    base = base_seed()

    def noise(value, seed=None):
        if value is None:
            return None
        if not add_noise:
            return int(value)
        np.random.seed((int(seed) + base) % 2**32 if seed else base % 2**32)
        sample = np.random.laplace(0.0, NOISE_SCALE)
        low, high = sorted((value * (1 - NOISE_CLAMP), value * (1 + NOISE_CLAMP)))
        return int(round(min(max(value + sample, low), high)))

    return noise, F.udf(noise, T.IntegerType())
