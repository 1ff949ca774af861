"""Statistics of the publisher's validated datasets, computed with pandas: the users of each
dataset, the limit checks and the segment and demographics distributions over the considered
users, written as JSON (by default "/output/statistics.json").

Users are distinct "user_id" values throughout; a missing or empty age or gender counts as "n/a".
The labs of versions 0 and 1 always have segments; from version 2 on they may lack them."""

import functools
import gc
import json
import os

import pandas as pd

VERSION = 2

MISSING = "n/a"
LIMITS = {"max_age_values": 20, "max_gender_values": 5, "max_segments": 2000, "min_segments": 10,
          "max_embeddings": 200, "min_embeddings": 10}
# Table -> the names of its columns in the validated file (the embeddings add their values) and
# the columns the statistics keep.
COLUMNS = {
    "matching": (["user_id", "matching_id"], ["user_id"]),
    "segments": (["user_id", "segment"], ["user_id", "segment"]),
    "demographics": (["user_id", "age", "gender"], ["user_id", "age", "gender"]),
    "embeddings": (["user_id", "scope"], ["user_id"]),
}
MEMBERS = {"matching": "dataset_users", "segments": "dataset_segments", "demographics": "dataset_demographics",
           "embeddings": "dataset_embeddings"}
DATASET_FILE = "dataset.csv"


def dataset_file(path):
    """The validated dataset's file: `path` itself, or the file "dataset.csv" in the directory."""
    return os.path.join(path, DATASET_FILE) if os.path.isdir(path) else path


def load_table(name, path):
    """The frame of table `name` (its kept columns) and the number of columns of the dataset."""
    names, kept = COLUMNS[name]
    try:
        import kelvarion_util

        frame = kelvarion_util.read_tabular_data(path)
        return frame[kept], len(frame.columns)
    except Exception:
        file = dataset_file(path)
        with open(file) as source:
            first = source.readline().strip()
        count = len(first.split(",")) if first else len(names)
        if name == "embeddings":
            names = names + [f"v{index}" for index in range(count - len(names))]
        frame = pd.read_csv(file, header=None, names=names, dtype=str, usecols=kept, na_values=[])
        return frame, count


def load_tables(paths):
    """Table name -> frame, embeddings last, and the number of embeddings (None without them)."""
    tables, embeddings = {}, None
    for name, path in paths:
        if name != "embeddings":
            tables[name] = load_table(name, path)[0]
    for name, path in paths:
        if name == "embeddings":
            frame, count = load_table(name, path)
            tables[name], embeddings = frame[["user_id"]], count - 2
    return tables, embeddings


def count_users(tables):
    users = {name: set(frame["user_id"].dropna()) for name, frame in tables.items()}
    counts = {name: len(values) for name, values in users.items()}
    counts["all"] = len(functools.reduce(set.union, users.values(), set()))
    del users
    gc.collect()
    return counts


def check(tables, embeddings, limits):
    errors = []
    if "segments" in tables:
        segments = tables["segments"]["segment"].dropna().nunique()
        if segments > limits["max_segments"]:
            errors.append(f"ERROR: At most {limits['max_segments']} distinct segments are supported, found {segments}.")
        if segments < limits["min_segments"]:
            errors.append(f"ERROR: At least {limits['min_segments']} distinct segments are required, found {segments}.")
    if "demographics" in tables:
        ages = tables["demographics"]["age"].dropna().nunique()
        genders = tables["demographics"]["gender"].dropna().nunique()
        if ages > limits["max_age_values"]:
            errors.append(f"ERROR: At most {limits['max_age_values']} distinct age values are supported, found {ages}.")
        if genders > limits["max_gender_values"]:
            errors.append(
                f"ERROR: At most {limits['max_gender_values']} distinct gender values are supported, found {genders}.")
    if "embeddings" in tables:
        if embeddings > limits["max_embeddings"]:
            errors.append(
                f"ERROR: At most {limits['max_embeddings']} distinct embeddings are supported, found {embeddings}.")
        if embeddings < limits["min_embeddings"]:
            errors.append(
                f"ERROR: At least {limits['min_embeddings']} distinct embeddings are required, found {embeddings}.")
    return errors


def shares(counts, whole):
    return {key: (value / whole if whole else 0.0) for key, value in counts.items()}


def with_rest(distribution, key):
    """`key` takes what the other keys leave of the whole: the users the rows do not place."""
    distribution[key] = 1.0 - sum(value for name, value in distribution.items() if name != key)
    return distribution


def segments_distributions(segments, considered, matchable):
    per_user = segments.dropna().groupby("user_id")["segment"].nunique()
    counted = per_user.value_counts()
    users = with_rest(shares(counted.to_dict(), len(considered)), 0)
    for number in range(1, int(max(users)) if users else 0):
        users.setdefault(number, 0.0)
    matched = with_rest(shares(per_user[per_user.index.isin(matchable)].value_counts().to_dict(), len(matchable)), 0)
    per_user_distribution = {str(key): [round(share, 4), round(matched.get(key, 0.0), 4)]
                             for key, share in users.items()}
    per_segment = segments.dropna().groupby("segment")["user_id"].nunique().sort_values(ascending=False)
    per_segment_distribution = {segment: round(share, 4)
                                for segment, share in shares(per_segment.to_dict(), len(considered)).items()}
    return per_user_distribution, per_segment_distribution


def demographics_distribution(demographics, considered, matchable):
    rest = (MISSING, MISSING)
    frame = demographics.assign(age=demographics["age"].fillna("").replace("", MISSING),
                                gender=demographics["gender"].fillna("").replace("", MISSING))
    frame = frame.drop_duplicates(["user_id", "age", "gender"])
    counted = frame.groupby(["age", "gender"])["user_id"].nunique().sort_values(ascending=False)
    users = with_rest(shares(counted.to_dict(), len(considered)), rest)
    matched_rows = frame[frame["user_id"].isin(matchable)]
    matched = with_rest(shares(matched_rows.groupby(["age", "gender"])["user_id"].nunique().to_dict(),
                               len(matchable)), rest)
    return {f"{age}||{gender}": [round(share, 4), round(matched.get((age, gender), 0.0), 4)]
            for (age, gender), share in users.items()}


def compute_statistics(paths, limits):
    tables, embeddings = load_tables(paths)
    original = count_users(tables)
    if "embeddings" in tables:
        considered = set(tables["embeddings"]["user_id"].dropna())
    elif "segments" in tables or VERSION < 2:
        considered = set(tables["segments"]["user_id"].dropna())
    else:
        considered = set(tables["matching"]["user_id"].dropna())
    tables = {name: frame[frame["user_id"].isin(considered)] for name, frame in tables.items()}
    filtered = count_users(tables)
    errors = check(tables, embeddings, limits)
    result = {"errors": errors, "original_number_of_unique_users": original,
              "filtered_number_of_unique_users": filtered, "segments_per_user_distributions": None,
              "share_of_users_per_segment_distribution": None, "demographics_distributions": None}
    if not errors:
        matchable = set(tables["matching"]["user_id"].dropna())
        if "segments" in tables:
            per_user, per_segment = segments_distributions(tables["segments"], considered, matchable)
            result["segments_per_user_distributions"] = per_user or None
            result["share_of_users_per_segment_distribution"] = per_segment or None
        if "demographics" in tables:
            result["demographics_distributions"] = (
                demographics_distribution(tables["demographics"], considered, matchable) or None)
    return result


def dataset_paths(config):
    """(table, path) pairs in table order; labs before version 2 always have segments."""
    if VERSION < 2:
        paths = [("segments", config["dataset_segments"]["path"]), ("matching", config["dataset_users"]["path"])]
        optional = ("embeddings", "demographics")
    else:
        paths = [("matching", config["dataset_users"]["path"])]
        optional = ("segments", "embeddings", "demographics")
    paths += [(name, config[MEMBERS[name]]["path"]) for name in optional if config.get(MEMBERS[name]) is not None]
    order = ["segments", "matching", "demographics", "embeddings"] if VERSION < 2 else list(COLUMNS)
    return sorted(paths, key=lambda pair: order.index(pair[0]))


def main():
    config_path = os.environ.get("PDS_CONFIG_PATH", "/input/datalab_config.json")
    result_path = os.environ.get("PDS_RESULT_PATH", "/output/statistics.json")
    if not os.path.exists(config_path):
        raise FileNotFoundError("No data lab config provided")
    with open(config_path) as source:
        config = json.load(source)
    result = compute_statistics(dataset_paths(config), LIMITS)
    with open(result_path, "w") as target:
        target.write(json.dumps(result))


if __name__ == "__main__":
    main()
