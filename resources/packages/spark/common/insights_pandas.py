"""The insights tables, built with pandas from the (small) aggregated counts that Spark collects."""

import pandas as pd

SHARE_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_addressable_audience"]
SIZE_COLUMNS = ["addressable_audience_size", "count_users_overlap"]
NOT_AVAILABLE = "N/A"


def grouping_table(columns, audience_types, addressable, overlap_counts, matched_noisy, matched_exact,
                   total_publisher, min_segment_size, min_overlap_size, round_floats_to, drop_na_segments):
    """The kept rows of one grouping, sorted by audience type and the grouping's columns.

    addressable: {value tuple: noisy distinct publisher users}; overlap_counts: {(audience type,
    value tuple): noisy distinct matched users}; matched_noisy / matched_exact: {audience type:
    distinct matched users}."""
    values = pd.DataFrame(list(addressable.keys()), columns=columns)
    values["addressable_audience_size"] = list(addressable.values())
    # Text even when there are no audience types (an empty list would make a float column that
    # cannot be merged with the text keys of the counts).
    types = pd.DataFrame({"audience_type": pd.Series(list(audience_types), dtype=str)})
    pairs = types.merge(values, how="cross")
    counts = pd.DataFrame([(key[0], *key[1], count) for key, count in overlap_counts.items()],
                          columns=["audience_type", *columns, "count_users_overlap"])
    pairs = pairs.merge(counts, on=["audience_type", *columns], how="left")

    share_addressable = (pairs["addressable_audience_size"] / total_publisher
                         if total_publisher else pd.Series(float("nan"), index=pairs.index))
    matched = pairs["audience_type"].map(matched_noisy)
    share_overlap = (pairs["count_users_overlap"] / matched).where(matched > 0).fillna(0.0)
    affinity = (share_overlap / share_addressable).where(share_addressable > 0)
    pairs["share_in_addressable_audience"] = share_addressable
    pairs["share_in_overlap"] = share_overlap
    pairs["affinity_ratio"] = affinity

    exact = pairs["audience_type"].map(matched_exact).fillna(0)
    kept = pairs[(pairs["count_users_overlap"] >= min_segment_size) & (exact >= min_overlap_size)
                 & pairs["affinity_ratio"].notna()].copy()
    for name in SHARE_COLUMNS:
        # As floats: without rows a column can be left of object dtype, which does not round.
        kept[name] = kept[name].astype(float).round(round_floats_to)
    kept["count_users_overlap"] = kept["count_users_overlap"].astype(int)
    kept = kept.sort_values(["audience_type", *columns], kind="stable")
    if drop_na_segments and "interest" in columns:
        kept = kept[kept["interest"].notna() & (kept["interest"] != NOT_AVAILABLE)]
    return kept


def rows_of(table, audience_type, columns):
    """The value lists of one audience type's rows, in the order of `columns`."""
    rows = table["audience_type"].isna() if audience_type is None else table["audience_type"] == audience_type
    selected = table[rows][columns]
    return [[value.item() if hasattr(value, "item") else value for value in row]
            for row in selected.itertuples(index=False, name=None)]


def output_columns(grouping, hide_absolute_values):
    return [*grouping, *SHARE_COLUMNS, *([] if hide_absolute_values else SIZE_COLUMNS)]
