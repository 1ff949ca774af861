"""Lookalike scoring: training data from the publisher's user attributes, per-scope and
per-audience models with a holdout set and balanced training rows, and the merged scores."""

import enum
import os

import numpy as np
import pandas as pd

from . import helper, utils
from .error import MediaDcrError
from .logger import logger
from .model_quality import evaluate
from .timing import step, timed

NOT_AVAILABLE = "N/A"
HOLDOUT_RATIO = 0.1
MIN_ROWS_PER_LABEL = 100
MAX_SCALE = 10
XGB_CHUNK_ROWS = 200_000
XGB_ROUNDS = 100


class ModelType(enum.Enum):
    XGB = 1
    LOGIT = 2
    KNN = 3


# --- training data ------------------------------------------------------------------------------

def encode(values, prefix):
    """{value: prefix + number}, numbered in ascending order of the values."""
    return {value: f"{prefix}{index}" for index, value in enumerate(sorted(values))}


def _distinct_values(df, column):
    return [row[column] for row in df.select(column).distinct().collect()
            if row[column] is not None and row[column] != NOT_AVAILABLE]


def _one_hot(df, column, encoding):
    """Per user, 1 for each encoded value the user has, else 0 (no value becomes SQL text or a
    column name: the columns take the encoded names)."""
    from pyspark.sql import functions as F

    return df.groupBy("user_id").agg(*[
        F.max(F.when(F.col(column) == F.lit(value), 1).otherwise(0)).alias(name)
        for value, name in encoding.items()
    ])


def _join_attributes(users, attributes, names):
    joined = users.join(attributes, "user_id", "left")
    return joined.fillna(0, subset=names) if names else joined


@timed("prepare_training_data")
def prepare_training_data(ss, segments_file, overlap_file, overlap_statistics_file, relevant_users_path,
                          matching_file, temp_dir, output_dir, demographics_file=None, embeddings_file=None):
    from pyspark.sql import functions as F

    with step("import_data"):
        relevant = ss.read.parquet(relevant_users_path).select("user_id", "scope").distinct()
        scopes = sorted(row["scope"] for row in relevant.select("scope").distinct().collect())
        encoded_scopes = encode(scopes, "scope_")
        scope_names = ss.createDataFrame(list(encoded_scopes.items()), "scope string, encoded_scope string")
        users = relevant.join(scope_names, "scope").select("user_id", F.col("encoded_scope").alias("scope"))
    encoded_segments = encoded_ages = encoded_genders = None
    with step("attributes"):
        if embeddings_file is not None:
            embeddings = ss.read.parquet(embeddings_file)
            attribute_columns = sorted((column for column in embeddings.columns
                                        if column.startswith("e") and column[1:].isdigit()),
                                       key=lambda column: int(column[1:]))
            embeddings = embeddings.join(scope_names, "scope").select(
                "user_id", F.col("encoded_scope").alias("scope"), *attribute_columns)
            data = users.join(embeddings, ["user_id", "scope"])
        else:
            data, attribute_columns = users, []
            if segments_file is not None and os.path.exists(segments_file):
                segments = ss.read.parquet(segments_file)
                encoded_segments = encode(_distinct_values(segments, "segment"), "s_")
                data = _join_attributes(data, _one_hot(segments, "segment", encoded_segments),
                                        list(encoded_segments.values()))
                attribute_columns += list(encoded_segments.values())
            if demographics_file is not None:
                demographics = ss.read.parquet(demographics_file)
                encoded_ages = encode(_distinct_values(demographics, "age"), "age_")
                encoded_genders = encode(_distinct_values(demographics, "gender"), "gender_")
                for column, encoding in (("age", encoded_ages), ("gender", encoded_genders)):
                    data = _join_attributes(data, _one_hot(demographics, column, encoding),
                                            list(encoding.values()))
                    attribute_columns += list(encoding.values())
    with step("audiences"):
        audience_types = sorted(entry["audience_type"] for entry in
                                utils.read_json(overlap_statistics_file)["overlap_statistics"])
        encoded_audience_types = encode(audience_types, "at_")
        overlap = ss.read.parquet(overlap_file).select("user_id", "audience_type")
        audience_columns = list(encoded_audience_types.values())
        data = _join_attributes(data, _one_hot(overlap, "audience_type", encoded_audience_types), audience_columns)
        matchable = ss.read.parquet(matching_file).select("user_id").distinct().withColumn("matchable", F.lit(1))
        data = _join_attributes(data, matchable, ["matchable"])
    columns = ["user_id", "scope", "matchable", *audience_columns, *attribute_columns]
    with step("write"):
        utils.write_parquet(data.select(*columns), "training_data.parquet", output_dir, temp_dir,
                            partition_by="scope")
    document = {
        "scopes": list(encoded_scopes.values()),
        "total_num_users_across_scopes": relevant.select("user_id").distinct().count(),
        "path": "training_data.parquet",
        "columns": columns,
        "encoded_scopes": encoded_scopes,
        "encoded_audience_types": encoded_audience_types,
        "encoded_segments": encoded_segments,
        "encoded_age_values": encoded_ages,
        "encoded_gender_values": encoded_genders,
    }
    utils.write_json(os.path.join(output_dir, "training_data.json"), document)
    logger.info(f"Training data: {len(scopes)} scopes, {len(audience_types)} audience types, "
                f"{len(attribute_columns)} attributes")


# --- holdout and balancing ----------------------------------------------------------------------

def holdout_size(matchable_users: int) -> int:
    size = int(HOLDOUT_RATIO * matchable_users)
    if size < 1:
        raise MediaDcrError.from_safe("Not enough users in seed audience to create holdout test set")
    return size


def scale_up(rows: pd.DataFrame, factor: float, rng) -> pd.DataFrame:
    """The rows int(factor) times, plus a sample without repetition of the fractional part."""
    whole = int(factor)
    extra = int(len(rows) * (factor - whole))
    return pd.concat([rows] * whole + [rows.sample(n=extra, random_state=rng)])


def balance(seeds: pd.DataFrame, others: pd.DataFrame, rng):
    """The balanced (seed rows, other rows), or None when either side has fewer than 100 rows."""
    s, n = len(seeds), len(others)
    if s < MIN_ROWS_PER_LABEL or n < MIN_ROWS_PER_LABEL:
        return None
    if s >= n:
        return seeds, scale_up(others, min(s / n, MAX_SCALE), rng)
    factor = min(n / s, MAX_SCALE)
    seeds = scale_up(seeds, factor, rng)
    if n / s >= MAX_SCALE:
        others = others.sample(n=int(factor * s), random_state=rng)
    return seeds, others


# --- models -------------------------------------------------------------------------------------

def _fit_xgb(features, labels, batched):
    import xgboost as xgb

    class Chunks(xgb.DataIter):
        def __init__(self):
            self._start = 0
            super().__init__()

        def next(self, input_data):
            if self._start >= len(features):
                return False
            end = self._start + XGB_CHUNK_ROWS
            input_data(data=features[self._start:end], label=labels[self._start:end])
            self._start = end
            return True

        def reset(self):
            self._start = 0

    matrix = xgb.QuantileDMatrix(Chunks()) if batched else xgb.DMatrix(features, label=labels)
    booster = xgb.train({"objective": "binary:logistic"}, matrix, num_boost_round=XGB_ROUNDS)
    return lambda rows: booster.predict(xgb.DMatrix(rows))


def fit_model(model_type: ModelType, features, labels, batched=True):
    """A scoring function rows -> probability of label 1."""
    if model_type is ModelType.XGB:
        return _fit_xgb(features, labels, batched)
    if model_type is ModelType.KNN:
        from sklearn.neighbors import KNeighborsClassifier

        model = KNeighborsClassifier(n_neighbors=3)
    else:
        from sklearn.linear_model import LogisticRegression

        model = LogisticRegression()
    model.fit(features, labels)
    return lambda rows: model.predict_proba(rows)[:, 1]


# --- scoring ------------------------------------------------------------------------------------

def merge_scopes(scored: list[pd.DataFrame]) -> pd.DataFrame:
    """Per user: the highest score, whether it was held out in any scope, its label; highest
    score first."""
    merged = pd.concat(scored).groupby("user_id", as_index=False).agg(
        score=("score", "max"), holdout=("holdout", "max"), label=("label", "max"))
    return merged.sort_values(["score", "user_id"], ascending=[False, True], kind="stable").reset_index(drop=True)


def select_scored_users(merged: pd.DataFrame, population: int, top_x_ratio: float):
    """The first int(ratio x population) users, then as many label-0 users of the rest as there
    are label-1 users among them (so that leaving out the seed audience still leaves the target
    size); highest score first. Also the label-1 users among the first ones."""
    kept = merged.head(int(top_x_ratio * population))
    in_overlap = int(kept["label"].sum())
    rest = merged.iloc[len(kept):]
    filler = rest[rest["label"] == 0].head(in_overlap)
    selected = pd.concat([kept, filler]).sort_values(["score", "user_id"], ascending=[False, True], kind="stable")
    return selected, in_overlap


def _model_quality(evaluation_config, pre_merge, merged):
    if evaluation_config is None:
        return None
    holdout = merged[merged["holdout"] == 1]
    return {
        "pre_merge": pre_merge,
        "post_merge": {name: {"data": data} for name, data in
                       evaluate(evaluation_config.post_scope_merge, holdout["label"], holdout["score"]).items()},
    }


def _scope_frames(ss, training_data_dir_path, document):
    from pyspark.sql import functions as F

    data = ss.read.parquet(os.path.join(training_data_dir_path, document["path"]))
    for scope in document["scopes"]:
        yield scope, data.filter(F.col("scope") == F.lit(scope)).toPandas()


@timed("score_users")
def score_users(output_dir, ss, training_data_dir_path, top_x_ratio=0.3, model_evaluation_config=None,
                model_types=(ModelType.XGB,), store_scored_users=True, temp_dir=None, use_batched_learning=True,
                balance_data=True):
    document = utils.read_json(os.path.join(training_data_dir_path, "training_data.json"))
    population = document["total_num_users_across_scopes"]
    audiences = document["encoded_audience_types"]
    attributes = [column for column in document["columns"]
                  if column not in ("user_id", "scope", "matchable") and column not in audiences.values()]
    rng = np.random.default_rng()
    pre_scope = model_evaluation_config.pre_scope_merge if model_evaluation_config else []
    # (model type, encoded audience type) -> scored frames of the scopes, pre-merge results
    scored = {}
    for scope, frame in _scope_frames(ss, training_data_dir_path, document):
        with step("scope", scope=scope):
            matchable = frame[frame["matchable"] == 1]
            holdout = matchable.sample(n=holdout_size(len(matchable)), random_state=rng)
            training = matchable.drop(index=holdout.index)
            held_out = frame["user_id"].isin(holdout["user_id"]).astype(int)
            for audience_type, column in audiences.items():
                seeds, others = training[training[column] == 1], training[training[column] == 0]
                balanced = balance(seeds, others, rng) if balance_data else (seeds, others)
                if balanced is None:
                    logger.warning(f"Skipping {column} in {scope}: {len(seeds)} seed and {len(others)} other rows")
                    continue
                rows = pd.concat(balanced)
                for model_type in model_types:
                    with step("model", model=model_type.name, audience=column):
                        model = fit_model(model_type, rows[attributes].to_numpy(dtype=float),
                                          rows[column].to_numpy(), use_batched_learning)
                        scores = model(frame[attributes].to_numpy(dtype=float))
                    result = pd.DataFrame({"user_id": frame["user_id"].to_numpy(), "score": scores,
                                           "holdout": held_out.to_numpy(), "label": frame[column].to_numpy()})
                    entry = scored.setdefault((model_type, column), ([], {}))
                    entry[0].append(result)
                    test = result[result["holdout"] == 1]
                    for name, data in evaluate(pre_scope, test["label"], test["score"]).items():
                        entry[1].setdefault(name, []).append({"data": data, "scope": scope})
    entries = []
    for model_type in model_types:
        results = []
        for audience_type, column in audiences.items():
            if (model_type, column) not in scored:
                continue
            frames, pre_merge = scored[(model_type, column)]
            merged = merge_scopes(frames)
            selected, in_overlap = select_scored_users(merged, population, top_x_ratio)
            path = f"scored-users_model-{model_type.name.lower()}_audience-{column}.parquet"
            if store_scored_users:
                os.makedirs(output_dir, exist_ok=True)
                table = pd.DataFrame({"user_id": selected["user_id"], "score": selected["score"].astype(float),
                                      "in_overlap": selected["label"].astype("int32")})
                table.to_parquet(os.path.join(output_dir, path), index=False)
            result = {"path": path, "audience_type": audience_type, "model_name": model_type.name,
                      "num_users": len(selected), "publisher_population_size": population}
            if helper.SCORING_RECORDS_SEED_AUDIENCE_SIZE:
                result["seed_audience_size"] = int((merged["label"] == 1).sum())
            result["model_quality"] = _model_quality(model_evaluation_config, pre_merge, merged)
            result["num_audience_users_in_overlap"] = in_overlap
            results.append(result)
        entries.append({"model_name": model_type.name, "results": results})
    utils.write_json(os.path.join(output_dir, "scored_users.json"), {"scored_users": entries})
    logger.info(f"Scored users: {[(entry['model_name'], len(entry['results'])) for entry in entries]}")
