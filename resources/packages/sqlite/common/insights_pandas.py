"""In-memory reference computation of the overlap and segment insights over the CSV files
(publisher users taken from the segments, counts rounded to buckets or exact). The enclave
scripts do not use it; it serves to check the SQL computation on small data."""

import math

import pandas as pd

NA = "N/A"
AGGREGATION_COLUMNS = ("interest", "age", "gender")
DEMOGRAPHICS_AGGREGATIONS = [["interest"], ["age"], ["gender"], ["interest", "age"],
                             ["interest", "gender"], ["age", "gender"]]


def _read(path, names):
    frame = pd.read_csv(path, header=None, dtype=str, keep_default_na=False)
    frame = frame.reindex(columns=range(len(names)), fill_value="")
    frame.columns = names
    return frame


def round_half_away(value, bucket):
    if not bucket:
        return int(value)
    return int(math.floor(value / bucket + 0.5)) * bucket


def round_half_even(value, bucket):
    if not bucket:
        return int(value)
    quotient, remainder = divmod(int(value), bucket)
    if 2 * remainder > bucket or (2 * remainder == bucket and quotient % 2):
        quotient += 1
    return quotient * bucket


def _codes(values):
    """Codes of demographic texts: -1 for a missing value, else the rank among distinct values."""
    distinct = sorted({value for value in values if value != ""})
    rank = {value: code for code, value in enumerate(distinct)}
    return [rank.get(value, -1) for value in values]


def compute_data_insights(audiences_csv, segments_csv, matching_csv=None, demographics_csv=None,
                          round_counts_to=None, round_floats_to=3, min_postmatch_postround_segment_size=None,
                          min_overlap_size_in_statistics=None, drop_na_segments=True,
                          aggregations_override=None):
    """{"overlap_statistics": [...], "total_publisher": n, "rows": {audience: {aggregation: rows}}}
    with rows as in "segments.json"."""
    bucket = round_counts_to
    min_segment = min_postmatch_postround_segment_size or 0
    min_overlap = min_overlap_size_in_statistics or 0
    advertiser = _read(audiences_csv, ["matching_id", "audience_type"]).drop_duplicates()
    segments = _read(segments_csv, ["user_id", "segment"])
    users = pd.DataFrame({"user_id": segments["user_id"].drop_duplicates()})
    with_demographics = demographics_csv is not None
    aggregations = aggregations_override or (DEMOGRAPHICS_AGGREGATIONS if with_demographics else [["interest"]])

    base = users
    if matching_csv is not None:
        matching = _read(matching_csv, ["user_id", "matching_id"])
        base = base.merge(matching, on="user_id", how="left")
    else:
        base = base.assign(matching_id=base["user_id"])
    base = base.merge(segments, on="user_id", how="left").rename(columns={"segment": "interest"})
    if with_demographics:
        base["interest"] = base["interest"].fillna(NA)
        demographics = _read(demographics_csv, ["user_id", "age", "gender"])
        demographics["age_code"] = _codes(demographics["age"])
        demographics["gender_code"] = _codes(demographics["gender"])
        base = base.merge(demographics[["user_id", "age_code", "gender_code"]], on="user_id", how="left")
        base["age"] = base.pop("age_code").fillna(-1).astype(int)
        base["gender"] = base.pop("gender_code").fillna(-1).astype(int)
        age_text = dict(zip(demographics["age_code"], demographics["age"]))
        gender_text = dict(zip(demographics["gender_code"], demographics["gender"]))
        age_text[-1] = gender_text[-1] = NA
    else:
        base["age"] = base["gender"] = -2
        age_text = gender_text = {}

    joined = advertiser.merge(base, on="matching_id")
    matched = (joined.groupby(["user_id", "audience_type", "interest"], dropna=False)
               .agg(matching_id=("matching_id", "min"), age=("age", "min"), gender=("gender", "min"))
               .reset_index())
    matched_count = matched.groupby("audience_type")["matching_id"].nunique()
    advertiser_count = advertiser.groupby("audience_type").size()

    statistics = []
    for audience in sorted(advertiser_count.index):
        overlap_size = round_half_away(matched_count.get(audience, 0), bucket)
        statistics.append({"audience_type": audience,
                           "advertiser_size": round_half_away(advertiser_count[audience], bucket),
                           "overlap_size": overlap_size if overlap_size >= min_overlap else 0})
    total = round_half_even(len(users), bucket)

    rows = {audience: {} for audience in sorted(advertiser_count.index)}
    for aggregation in aggregations:
        key = tuple(aggregation)
        publisher_groups = base.groupby(aggregation, dropna=True)["user_id"].nunique()
        matched_groups = matched.groupby(["audience_type", *aggregation], dropna=True)["matching_id"].nunique()
        for audience in rows:
            audience_matched = round_half_away(matched_count.get(audience, 0), bucket)
            result = []
            for group, size in publisher_groups.items():
                group = group if isinstance(group, tuple) else (group,)
                segment_count = round_half_away(size, bucket)
                raw_overlap = matched_groups.get((audience, *group))
                overlap = round_half_away(raw_overlap, bucket) if raw_overlap is not None else 0
                share_addressable = segment_count / total if total else 0
                share_overlap = overlap / audience_matched if audience_matched else 0.0
                if not share_addressable:
                    continue
                affinity = share_overlap / share_addressable
                unrounded = matched_count.get(audience, 0) if raw_overlap is not None else 0
                if overlap < min_segment or unrounded < min_overlap:
                    continue
                values = dict(zip(aggregation, group))
                texts = {"interest": values.get("interest"),
                         "age": age_text.get(values.get("age"), NA),
                         "gender": gender_text.get(values.get("gender"), NA)}
                if drop_na_segments and "interest" in aggregation and texts["interest"] in (NA, None):
                    continue
                result.append([texts[column] for column in aggregation] + [
                    round_half_away_float(affinity, round_floats_to),
                    round_half_away_float(share_overlap, round_floats_to),
                    round_half_away_float(share_addressable, round_floats_to),
                    segment_count, overlap])
            result.sort(key=lambda row: [str(value) for value in row[:len(aggregation)]])
            rows[audience][key] = result
    return {"overlap_statistics": statistics, "total_publisher": total, "rows": rows}


def round_half_away_float(value, digits):
    scaled = abs(value) * 10 ** digits
    return math.copysign(math.floor(scaled + 0.5) / 10 ** digits, value)
