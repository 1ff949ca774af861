"""Lookalike models: training data from the publisher's user attributes, per-scope models of a seed
audience with a holdout set and balanced training rows, scores merged over the scopes, the
best-scoring users, the evaluation run per audience type and its model-quality report."""

import enum
import math
import os
import re
import shutil
import tempfile

from . import utils, versions
from .error import MediaDcrError
from .ingest import NA
from .logger import get_logger
from .model_quality import ModelEvaluationConfig, ModelEvaluationRocCurve, calculate_quality_for_model
from .overlap import METADATA_FILE, OverlapMetadata
from .rounding import round_float
from .timing import timed, timer, with_timer_report

logger = get_logger()

TRAINING_HOLDOUT_FRACTION = 0.1
MIN_SCOPE_SEED_SIZE = 100
TOP_RATIO = 0.3
UPSAMPLING_CAP = 10
SAMPLING_SEED = 42
CHUNK_SIZE = 200_000
KNN_NEIGHBOURS = 3
TRAINING_DATA = "training_data"
NOT_SCORED = ("user_id", "matchable", "is_holdout", "label", "scope")
_EMBEDDING_COLUMN = re.compile(r"e\d+")


class ModelType(enum.Enum):
    XGB = 1
    LOGIT = 2
    KNN = 3
    HOWSO = 4


# --- indicator columns ---------------------------------------------------------------------------

def _indicator(condition):
    """A boolean condition as this build's indicator column (boolean, or 16-bit 0/1)."""
    from pyspark.sql import functions as F

    if versions.INDICATORS_AS_INTEGERS:
        return F.when(condition, F.lit(1)).otherwise(F.lit(0)).cast("short")
    return F.coalesce(condition, F.lit(False))


def _is_set(column):
    from pyspark.sql import functions as F

    return column == F.lit(1) if versions.INDICATORS_AS_INTEGERS else column


def _unset():
    return 0 if versions.INDICATORS_AS_INTEGERS else False


# --- training data -------------------------------------------------------------------------------

def _literal_map(mapping: dict):
    from pyspark.sql import functions as F

    return F.create_map(*[F.lit(item) for pair in mapping.items() for item in pair])


def one_hot_encode_property(frame, column: str, prefix: str, values=None):
    """One row per user_id with a column "<prefix>_<i>" per value i (given, or the distinct values
    that are neither null nor "N/A", ascending): set when the user has the value in any row."""
    from pyspark.sql import functions as F

    if values is None:
        values = sorted(row[0] for row in frame.select(frame[column]).distinct().collect()
                        if row[0] is not None and row[0] != NA)
    encoding = {value: f"{prefix}_{index}" for index, value in enumerate(values)}
    if versions.INDICATORS_AS_INTEGERS:
        grouped = frame.groupBy("user_id").agg(F.collect_list(frame[column]).alias("_values"))
        encoded = grouped.select("user_id", *[_indicator(F.array_contains("_values", F.lit(value))).alias(name)
                                             for value, name in encoding.items()])
    else:
        encoded = frame.groupBy("user_id").agg(*[F.max(F.coalesce(frame[column] == F.lit(value), F.lit(False)))
                                                .alias(name) for value, name in encoding.items()])
    return encoded, encoding


def _fill_indicators(frame, names):
    from pyspark.sql import functions as F

    if not names:
        return frame
    return frame.select(*[F.coalesce(frame[name], F.lit(_unset())).cast(frame.schema[name].dataType).alias(name)
                          if name in names else frame[name] for name in frame.columns])


@with_timer_report
@timed("prepare_training_data")
def prepare_training_data(temp_dir, output_dir, ss, relevant_users_path, segments_path, matching_path,
                          overlap_dir, embeddings_path=None, demographics_path=None, timer_ref=None):
    from pyspark.sql import functions as F

    use_embeddings = embeddings_path is not None
    use_demographics = not use_embeddings and demographics_path is not None
    relevant = utils.persist(ss.read.parquet(relevant_users_path).select("user_id", "scope"))
    with timer_ref.nested("get_distinct_scopes"):
        scopes = sorted(row[0] for row in relevant.select("scope").distinct().collect())
    encoded_scopes = {scope: f"scope_{index}" for index, scope in enumerate(scopes)}
    scope_map = _literal_map(encoded_scopes)

    def coded(frame):
        return frame.withColumn("scope", F.coalesce(scope_map[frame["scope"]], frame["scope"]))

    users = coded(relevant)
    with timer_ref.nested("count_relevant_users"):
        total_users = relevant.select("user_id").distinct().count()
    encoded_segments = encoded_ages = encoded_genders = None
    attributes, attribute_names = None, []
    if not use_embeddings and os.path.exists(segments_path):
        attributes, encoded_segments = one_hot_encode_property(ss.read.parquet(segments_path), "segment", "s")
        attribute_names += list(encoded_segments.values())
    if use_demographics:
        demographics = ss.read.parquet(demographics_path)
        ages, encoded_ages = one_hot_encode_property(demographics, "age", "age")
        genders, encoded_genders = one_hot_encode_property(demographics, "gender", "gender")
        demographic = ages.join(genders, "user_id", "full_outer")
        attribute_names += [*encoded_ages.values(), *encoded_genders.values()]
        attributes = demographic if attributes is None else attributes.join(demographic, "user_id", "left")
    metadata = OverlapMetadata.from_file(os.path.join(overlap_dir, METADATA_FILE))
    audience_types = sorted(metadata.audiences)
    overlap = ss.read.parquet(os.path.join(overlap_dir, "overlap.parquet"))
    audience_indicators, encoded_audience_types = one_hot_encode_property(overlap, "audience_type", "at",
                                                                          audience_types)
    if use_embeddings:
        frame = users.join(coded(ss.read.parquet(embeddings_path)), ["user_id", "scope"], "inner")
    elif attributes is not None:
        frame = _fill_indicators(users.join(attributes, "user_id", "left"), attribute_names)
    else:
        frame = users
    matchable = ss.read.parquet(matching_path).select("user_id").distinct().withColumn("_matched", F.lit(True))
    frame = frame.join(matchable, "user_id", "left").withColumn("matchable", _indicator(F.col("_matched"))) \
        .drop("_matched")
    frame = _fill_indicators(frame.join(audience_indicators, "user_id", "left"),
                             list(encoded_audience_types.values()))
    groups = [[name for name in frame.columns if name.startswith(prefix)] for prefix in ("at_", "s_", "age_", "gender_")]
    groups.append([name for name in frame.columns if _EMBEDDING_COLUMN.fullmatch(name)])
    frame = utils.persist(frame.select("user_id", "scope", "matchable", *[name for group in groups for name in group]))
    frame = frame.drop(*groups[0])
    with timer_ref.nested("write_data"):
        utils.write_dataframe_to_parquet(frame, output_dir, TRAINING_DATA, temp_dir, partition_by=["scope"])
    with timer_ref.nested("write_data"):
        utils.write_json(os.path.join(output_dir, "training_data.json"), {
            "scopes": scopes,
            "total_num_users_across_scopes": total_users,
            "path": f"{TRAINING_DATA}.parquet",
            "columns": frame.columns,
            "encoded_scopes": encoded_scopes,
            "encoded_audience_types": encoded_audience_types,
            "encoded_segments": encoded_segments,
            "encoded_age_values": encoded_ages,
            "encoded_gender_values": encoded_genders,
        })
    frame.unpersist()
    relevant.unpersist()


# --- sampling and balancing ----------------------------------------------------------------------

def sample_data_frame(frame, n: int):
    from pyspark.sql import functions as F

    return frame.withColumn("_key", F.rand(SAMPLING_SEED)).orderBy("_key").limit(n).drop("_key")


def scale_up(frame, factor: float):
    """floor(factor) copies of the rows, and a sample for the fraction."""
    whole = int(math.floor(factor))
    result = None
    for _ in range(whole):
        result = frame if result is None else result.unionAll(frame)
    extra = int(math.floor(frame.count() * (factor - whole)))
    if extra > 0:
        sample = sample_data_frame(frame, extra)
        result = sample if result is None else result.unionAll(sample)
    return result


def balance_data(rows, scope: str):
    """The training rows with the seed rows (label set) and the others brought towards equal counts
    (replication capped at 10); None when a side has fewer than 100 rows."""
    seed = rows.filter(_is_set(rows["label"]))
    other = rows.filter(~_is_set(rows["label"]))
    s, c = seed.count(), other.count()
    if s < MIN_SCOPE_SEED_SIZE:
        logger.warning(f"Not enough matched users in scope: '{scope}' This scope will not be used to train "
                       "lookalike users for this audience_type ")
        return None
    if c < MIN_SCOPE_SEED_SIZE:
        logger.warning(f"Not enough UNMATCHED users in scope: '{scope}'. This scope will not be used to train "
                       "lookalike users for this audience_type. This is EXTREMELY surprising, and usually indicates "
                       "completely inappropriate input data has been used for matching")
        return None
    if s >= c:
        return scale_up(other, min(s / c, UPSAMPLING_CAP)).unionAll(seed)
    ratio = c / s
    seeds = scale_up(seed, min(ratio, UPSAMPLING_CAP))
    others = sample_data_frame(other, int(math.floor(UPSAMPLING_CAP * s))) if ratio >= UPSAMPLING_CAP else other
    return seeds.unionAll(others)


# --- models --------------------------------------------------------------------------------------

class ParquetDataIter:
    """Streams the parquet part files of a directory to XGBoost in chunks of CHUNK_SIZE rows."""

    def __new__(cls, *args, **kwargs):
        import xgboost

        class _Iter(xgboost.DataIter):
            def __init__(self, files, features, cache_prefix):
                super().__init__(cache_prefix=cache_prefix)
                self.files = files
                self.features = features
                self._chunks = None

            def _generate(self):
                import pyarrow as pa
                import pyarrow.parquet as pq

                buffered, rows = [], 0
                for path in self.files:
                    for batch in pq.ParquetFile(path).iter_batches(batch_size=CHUNK_SIZE):
                        buffered.append(batch)
                        rows += batch.num_rows
                        while rows >= CHUNK_SIZE:
                            table = pa.Table.from_batches(buffered)
                            yield table.slice(0, CHUNK_SIZE)
                            rest = table.slice(CHUNK_SIZE)
                            buffered, rows = rest.to_batches(), rest.num_rows
                if rows:
                    yield pa.Table.from_batches(buffered)

            def next(self, input_data):
                if self._chunks is None:
                    self._chunks = self._generate()
                table = next(self._chunks, None)
                if table is None:
                    return False
                frame = table.to_pandas()
                input_data(data=frame[self.features].astype("float32"), label=frame["label"].astype("float32"))
                return True

            def reset(self):
                self._chunks = None

        return _Iter(*args, **kwargs)


def _features(columns) -> list:
    return [name for name in columns if name not in NOT_SCORED]


def _fit_xgb(rows, ss, temp_dir):
    import xgboost

    directory = tempfile.mkdtemp(dir=temp_dir)
    partitions = int(ss.conf.get("spark.sql.shuffle.partitions"))
    if versions.LOG_PARTITION_COUNTS:
        logger.debug(f"Writing balanced rows in {partitions} partitions")
    rows.coalesce(partitions).write.parquet(os.path.join(directory, "rows.parquet"))
    parts = os.path.join(directory, "rows.parquet")
    files = [os.path.join(parts, name) for name in os.listdir(parts) if name.endswith(".parquet")]
    features = _features(rows.columns)
    data = xgboost.DMatrix(ParquetDataIter(files, features, os.path.join(directory, "cache")))
    return xgboost.train({"objective": "binary:logistic"}, data)


def fit_models(rows, scope: str, model_types, ss, temp_dir, batched_learning=True, balance=True,
               parent=None) -> dict:
    """Model type name -> model fitted on the scope's training rows (nothing when too few)."""
    from sklearn.linear_model import LogisticRegression
    from sklearn.neighbors import KNeighborsClassifier

    with timer("data_balancing", parent):
        balanced = balance_data(rows, scope) if balance else rows
    if balanced is None:
        return {}
    models = {}
    in_memory = None
    for model_type in model_types:
        with timer("model_fit", parent, tags={"model_type": model_type.name, "scope": scope}):
            if model_type == ModelType.XGB:
                models[model_type.name] = _fit_xgb(balanced, ss, temp_dir)
                continue
            if batched_learning:
                logger.warning(f"Unable to use batched learning mode with model '{model_type.name}'")
            if in_memory is None:
                in_memory = balanced.toPandas()
            features = in_memory[_features(in_memory.columns)]
            labels = in_memory["label"].astype(int)
            if model_type == ModelType.LOGIT:
                models[model_type.name] = LogisticRegression().fit(features.astype(float), labels)
            elif model_type == ModelType.KNN:
                models[model_type.name] = KNeighborsClassifier(n_neighbors=KNN_NEIGHBOURS).fit(features.astype(float), labels)
            else:
                from . import howso_model

                models[model_type.name] = howso_model.Howso.fit(
                    in_memory[[*_features(in_memory.columns), "label"]], "label", temp_dir)
    return models


def _score_function(ss, model, features, model_type):
    """The scoring of a partition's rows, for `mapInPandas`. The fitted model reaches the tasks by
    broadcast; for a Howso trainee only its path and feature lists do, with the scoring function,
    which travels by value (the tasks' Python workers cannot import this package). Builds without
    the Howso model never import its module."""
    predict = None
    if model_type == ModelType.HOWSO:
        from pyspark import cloudpickle

        from . import howso_model

        cloudpickle.register_pickle_by_value(howso_model)
        predict, model = howso_model.predict_proba_true, model.spec()
    broadcast_model = ss.sparkContext.broadcast(model)

    def score(batches):
        import numpy as np

        model = broadcast_model.value
        for frame in batches:
            if len(frame) == 0:
                continue
            matrix = frame[features]
            if predict is not None:
                scores = np.asarray(predict(model, matrix), dtype="float32")
            elif hasattr(model, "predict_proba"):
                scores = model.predict_proba(matrix.astype(float))[:, 1].astype("float32")
            else:
                import xgboost

                scores = model.predict(xgboost.DMatrix(matrix.astype("float32"))).astype("float32")
            yield frame[["user_id", "matchable", "is_holdout", "label"]].assign(score=scores)

    return score


def _scored_schema():
    indicator = "short" if versions.INDICATORS_AS_INTEGERS else "boolean"
    return f"user_id string, matchable {indicator}, is_holdout boolean, label {indicator}, score float"


# --- scoring -------------------------------------------------------------------------------------

def _load_training_data(ss, training_data_dir):
    description = utils.read_json(os.path.join(training_data_dir, "training_data.json"))
    frame = utils.persist(ss.read.parquet(os.path.join(training_data_dir, description["path"])))
    return description, frame


def _holdout(ss, labelled, encoded_scopes):
    """The rows marked `is_holdout`: a sample of every scope's matchable users. Every scope needs
    one: a scope with fewer than ten matchable users fails the scoring."""
    from pyspark.sql import functions as F

    marks = None
    for code in encoded_scopes.values():
        candidates = labelled.filter((labelled["scope"] == F.lit(code)) & _is_set(labelled["matchable"]))
        size = int(math.floor(candidates.count() * TRAINING_HOLDOUT_FRACTION))
        if size < 1:
            raise MediaDcrError.from_safe("Not enough users in seed audience to create holdout test set")
        sample = sample_data_frame(candidates, size).select("user_id", "scope").withColumn("is_holdout", F.lit(True))
        marks = sample if marks is None else marks.unionAll(sample)
    if marks is None:
        return labelled.withColumn("is_holdout", F.lit(False))
    marked = labelled.join(marks, ["user_id", "scope"], "left")
    return utils.persist(marked.withColumn("is_holdout", F.coalesce(marked["is_holdout"], F.lit(False))))


def _collect_holdout(frame):
    rows = frame.filter(frame["is_holdout"]).select("label", "score").collect()
    return [int(row["label"]) for row in rows], [float(row["score"]) for row in rows]


def _predict_and_merge(ss, frame, description, models_by_scope, model_type, evaluation, store_scored_users,
                       top_ratio, output_dir, temp_dir, parent):
    from pyspark.sql import functions as F

    pre_merge, predictions = {}, []
    for scope, code in description["encoded_scopes"].items():
        model = models_by_scope.get(code)
        if model is None:
            logger.warning(f"Did not score scope: '{scope}'. This is usually because there were not enough users "
                           "matched in this scope to train an audience.")
            continue
        with timer("score", parent, tags={"scope": scope}):
            rows = frame.filter(frame["scope"] == F.lit(code))
            features = _features(rows.columns)
            scorer = _score_function(ss, model, features, model_type)
            scored = utils.persist(rows.mapInPandas(scorer, _scored_schema()))
            predictions.append(scored)
        if evaluation is not None and evaluation.pre_scope_merge:
            labels, scores = _collect_holdout(scored)
            if labels:
                with timer("model_evaluation", parent, tags={"scope": scope}):
                    for name, result in calculate_quality_for_model(evaluation.pre_scope_merge, labels, scores).items():
                        pre_merge.setdefault(name, []).append({"data": result, "scope": scope})
    if not predictions:
        return None
    with timer("merge_scopes", parent):
        union = predictions[0]
        for scored in predictions[1:]:
            union = union.unionAll(scored)
        merged = utils.persist(union.groupBy("user_id").agg(
            F.max("score").alias("score"), F.max("is_holdout").alias("is_holdout"), F.first("label").alias("label"))
            .orderBy(F.desc("score")))
    post_merge = {}
    if evaluation is not None and evaluation.post_scope_merge:
        with timer("model_quality", parent):
            labels, scores = _collect_holdout(merged)
            for name, result in calculate_quality_for_model(evaluation.post_scope_merge, labels, scores).items():
                post_merge[name] = {"data": result}
    seed_audience_size = merged.filter(_is_set(merged["label"])).count()
    target = int(math.floor(top_ratio * description["total_num_users_across_scopes"]))
    top = merged.orderBy(F.desc("score")).limit(target)
    in_overlap = top.filter(_is_set(top["label"])).count()
    compensation = (merged.join(top.select("user_id"), "user_id", "left_anti")
                    .filter(~_is_set(F.col("label"))).limit(in_overlap))
    selected = top.unionAll(compensation).orderBy(F.desc("score"))
    num_users = selected.count()
    path = f"scored-users_model-{model_type.name.lower()}.parquet"
    if store_scored_users:
        with timer("store_results", parent):
            scratch = os.path.join(temp_dir, path)
            selected.select("user_id", "score", F.col("label").alias("in_overlap")).coalesce(1) \
                .write.mode("overwrite").parquet(scratch)
            target_path = os.path.join(output_dir, path)
            if os.path.isdir(target_path):
                shutil.rmtree(target_path)
            shutil.copytree(scratch, target_path)
    for scored in predictions:
        scored.unpersist()
    merged.unpersist()
    return {
        "path": path,
        "model_name": model_type.name,
        "num_users": num_users,
        "publisher_population_size": description["total_num_users_across_scopes"],
        "seed_audience_size": seed_audience_size,
        "model_quality": {"pre_merge": pre_merge, "post_merge": post_merge} if pre_merge or post_merge else None,
        "num_audience_users_in_overlap": in_overlap,
    }


@with_timer_report
@timed("score_users")
def score_users(output_dir, ss, seed_audience_path, training_data_dir, model_evaluation_config=None,
                model_types=(ModelType.XGB,), store_scored_users=True, top_ratio=TOP_RATIO, temp_dir="/scratch",
                batched_learning=True, balance=True, timer_ref=None):
    from pyspark.sql import functions as F

    os.makedirs(output_dir, exist_ok=True)
    os.makedirs(temp_dir, exist_ok=True)
    description, frame = _load_training_data(ss, training_data_dir)
    seed = ss.read.parquet(seed_audience_path).select("user_id").distinct().withColumn("_seed", F.lit(True))
    labelled = frame.join(seed, "user_id", "left")
    labelled = labelled.withColumn("label", _indicator(labelled["_seed"])).drop("_seed")
    if versions.LOG_PARTITION_COUNTS:
        logger.debug(f"Training data partitions: {labelled.rdd.getNumPartitions()}")
    marked = _holdout(ss, labelled, description["encoded_scopes"])
    training = marked.filter(_is_set(marked["matchable"]) & ~marked["is_holdout"]).drop("user_id", "matchable", "is_holdout")
    models = {}
    with timer_ref.nested("train_models") as training_timer:
        for code in description["encoded_scopes"].values():
            rows = training.filter(training["scope"] == F.lit(code)).drop("scope")
            fitted = fit_models(rows, code, model_types, ss, temp_dir, batched_learning, balance, training_timer)
            for name, model in fitted.items():
                models.setdefault(name, {})[code] = model
    scored_users = []
    with timer_ref.nested("predict_and_merge") as predict_timer:
        for model_type in model_types:
            if model_type.name not in models:
                continue
            results = _predict_and_merge(ss, marked, description, models[model_type.name], model_type,
                                         model_evaluation_config, store_scored_users, top_ratio, output_dir, temp_dir,
                                         predict_timer)
            if results is not None:
                scored_users.append({"model_name": model_type.name, "results": results})
    utils.write_json(os.path.join(output_dir, "scored_users.json"), {"scored_users": scored_users})
    marked.unpersist()
    frame.unpersist()


# --- the evaluation run and its report ----------------------------------------------------------

@with_timer_report
@timed("score_users_for_model_evaluation")
def score_users_for_model_evaluation(output_dir, ss, overlap_dir, training_data_dir, model_evaluation_config=None,
                                     model_types=(ModelType.XGB,), top_ratio=TOP_RATIO, temp_dir="/scratch",
                                     timer_ref=None):
    from pyspark.sql import functions as F

    if model_evaluation_config is None:
        model_evaluation_config = ModelEvaluationConfig([], [ModelEvaluationRocCurve()])
    metadata = OverlapMetadata.from_file(os.path.join(overlap_dir, METADATA_FILE))
    overlap = ss.read.parquet(os.path.join(overlap_dir, "overlap.parquet"))
    os.makedirs(temp_dir, exist_ok=True)
    user_data = os.path.join(temp_dir, "user_data")
    utils.copy_file_or_dir(training_data_dir, user_data)
    quality_by_type = {}
    for audience_type in metadata.audiences:
        directory = tempfile.mkdtemp(dir=temp_dir)
        seed_path = os.path.join(directory, "seed_audience_user_ids.parquet")
        overlap.filter(overlap["audience_type"] == F.lit(audience_type)).select("user_id").write.parquet(seed_path)
        score_users(output_dir=directory, ss=ss, seed_audience_path=seed_path, training_data_dir=user_data,
                    model_evaluation_config=model_evaluation_config, model_types=model_types,
                    store_scored_users=False, top_ratio=top_ratio, temp_dir=directory)
        scored = utils.read_json(os.path.join(directory, "scored_users.json"))["scored_users"]
        quality_by_type[audience_type] = {entry["model_name"]: entry["results"]["model_quality"] for entry in scored}
        shutil.rmtree(directory, ignore_errors=True)
    utils.write_json(os.path.join(output_dir, "model_quality.json"), {"model_quality_by_audience_type": quality_by_type})


@with_timer_report
@timed("retrieve_model_quality_report")
def retrieve_model_quality_report(output_dir, evaluation_dir, timer_ref=None):
    evaluation = utils.read_json(os.path.join(evaluation_dir, "model_quality.json"))
    models = {}
    for audience_type, by_model in evaluation["model_quality_by_audience_type"].items():
        for name, quality in by_model.items():
            roc = (((quality or {}).get("post_merge") or {}).get("roc_curve") or {}).get("data")
            if not roc:
                raise MediaDcrError.from_safe("No ROC statistics found in evaluation output")
            models.setdefault(name, []).append({
                "seed": {"audience_type": audience_type},
                "quality": {
                    "test_set_size": roc["test_set_size"],
                    "test_set_positive_examples_size": roc["test_set_positive_examples_size"],
                    "roc_curve": {"fpr": [round_float(value) for value in roc["fpr"]],
                                  "tpr": [round_float(value) for value in roc["tpr"]],
                                  "auc": round_float(roc["auc"])},
                },
            })
    utils.write_json(os.path.join(output_dir, "model_quality.json"), {
        "version": "v0", "models": [{"name": name, "instances": instances} for name, instances in models.items()]})
