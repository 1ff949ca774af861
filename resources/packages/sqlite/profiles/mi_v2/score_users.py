"""The lookalike model: training data per scope, classifiers per scope and audience, the scored
publisher users per audience and the model-quality report.

Version 3 rooms hold a tenth of every scope's users out of training and measure the models'
quality on them, train several model types, and group "scored_users.json" by model type."""

import enum
import json
import os
from dataclasses import asdict, dataclass

import numpy as np
import pandas as pd

from . import db
from .config import VERSION
from .error import MediaDcrError
from .helper import determine_num_embeddings_from_table
from .ingest import NA
from .logger import get_logger
from .model_quality import calculate_quality_for_model
from .timing import timed, with_timer_report

NO_SCOPE = "NO_SCOPE"
MIN_CLASS_SIZE = 100
MAX_BALANCING_FACTOR = 10
HOLDOUT_SHARE = 0.1
SCOPES_FILE = "scopes.json"
SCORED_USERS_FILE = "scored_users.json"


class ModelType(enum.Enum):
    XGB = 1
    LOGIT = 2
    KNN = 3


@dataclass
class AudienceTypeColumn:
    full_name: str
    one_hot_column: str
    number: int


def _one_hot(codes, prefix, column):
    return [f"SUM({column} = {int(code)}) AS {prefix}{index}" for index, code in enumerate(codes)]


def _map_codes(cursor, table, column):
    return [row[0] for row in cursor.execute(
        f"SELECT rowid FROM {table} WHERE {column} != ? ORDER BY {column}", (NA,))]


@with_timer_report
@timed("prepare_training_data")
def prepare_training_data(db_path, segments_file, merged_db_path, relevant_users_path, matching_db_path,
                          output_dir="/output", demographics_file=None, embeddings_file=None, timer_ref=None):
    """One training file per scope (the embedding scopes, or "NO_SCOPE" with one-hot segments and
    demographics) and their index "scopes.json"."""
    cursor, connection = db.create_cursor(db_path, output_dir)
    with timer_ref.nested("features"):
        if embeddings_file is not None:
            db.attach(cursor, embeddings_file, "embeddings")
            num_embeddings = determine_num_embeddings_from_table(cursor, "embeddings.embeddings")
            if not num_embeddings or num_embeddings <= 0:
                raise MediaDcrError.from_safe("Number of embeddings must be defined and >0")
            universe = cursor.execute("SELECT COUNT(DISTINCT user_id) FROM embeddings.embeddings").fetchone()[0]
            scopes = [row[0] for row in cursor.execute("SELECT DISTINCT scope FROM embeddings.embeddings ORDER BY scope")]
            features = [f"e{index}" for index in range(num_embeddings)]
            feature_selects = [f"f.{column} AS {column}" for column in features]
        else:
            db.attach(cursor, segments_file, "segments")
            sums = _one_hot(_map_codes(cursor, "segments.segment_map", "segment"), "s_", "segment")
            db.execute(cursor, f"CREATE TABLE features AS SELECT {', '.join(['user_id', *sums])} "
                               "FROM segments.segments GROUP BY user_id")
            features = [f"s_{index}" for index in range(len(sums))]
            if demographics_file is not None:
                db.attach(cursor, demographics_file, "demographics")
                demographics = []
                for column in ("age", "gender"):
                    demographics += _one_hot(_map_codes(cursor, f"demographics.{column}_map", column),
                                             f"{column}_", column)
                db.execute(cursor, f"CREATE TABLE demographic_features AS SELECT "
                                   f"{', '.join(['user_id', *demographics])} FROM demographics.demographics GROUP BY user_id")
                db.execute(cursor, "CREATE INDEX demographic_features_index ON demographic_features (user_id)")
                demographic_columns = [select.rsplit(" AS ", 1)[1] for select in demographics]
            else:
                demographic_columns = []
            db.execute(cursor, "CREATE INDEX features_index ON features (user_id)")
            if len(features) != len(sums):
                raise MediaDcrError.from_safe("Segment column must have been one-hot encoded at this point")
            if demographics_file is not None and demographic_columns is None:
                raise MediaDcrError.from_safe("Demographics columns must have been one-hot encoded at this point")
            universe = cursor.execute("SELECT COUNT(DISTINCT user_id) FROM segments.segments").fetchone()[0]
            scopes = [NO_SCOPE]
            feature_selects = [f"COALESCE(f.{column}, 0) AS {column}" for column in features]
            feature_selects += [f"COALESCE(g.{column}, 0) AS {column}" for column in demographic_columns]
            features = features + demographic_columns

    db.attach(cursor, merged_db_path, "overlap")
    db.attach(cursor, matching_db_path, "matching")
    db.attach(cursor, relevant_users_path, "relevant_users")
    with timer_ref.nested("audiences"):
        audience_columns = [AudienceTypeColumn(name, f"at_{int(code)}", int(code)) for name, code in cursor.execute(
            "SELECT audience_type, rowid FROM overlap.audience_type_map WHERE audience_type != ? "
            "ORDER BY audience_type", (NA,)).fetchall()]
        seeds = [f"MAX(audience_type = {column.number}) AS {column.one_hot_column}" for column in audience_columns]
        db.execute(cursor, f"CREATE TABLE seeds AS SELECT {', '.join(['user_id', *seeds])} "
                           "FROM overlap.matched GROUP BY user_id")
        db.execute(cursor, "CREATE INDEX seeds_index ON seeds (user_id)")
    columns = ["user_id", "matchable"] + [column.one_hot_column for column in audience_columns] + features
    selects = ["u.user_id AS user_id",
               "EXISTS (SELECT 1 FROM matching.publisher p WHERE p.user_id = u.user_id) AS matchable"]
    selects += [f"COALESCE(a.{column.one_hot_column}, 0) AS {column.one_hot_column}" for column in audience_columns]
    selects += feature_selects

    scopes_info = {}
    for number, scope in enumerate(scopes):
        file_name = f"training_data_scope_{number}.csv"
        with timer_ref.nested("write_scope", tags={"scope": scope}):
            if embeddings_file is not None:
                # The scope is data: it selects rows as a parameter, never as SQL text.
                for table, source in (("scope_users", "relevant_users.relevant_publisher_user_ids_by_scope"),
                                      ("scope_embeddings", "embeddings.embeddings")):
                    db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
                    db.execute(cursor, f"CREATE TABLE {table} AS SELECT * FROM {source} WHERE scope = ?", (scope,))
                db.execute(cursor, "CREATE INDEX scope_embeddings_index ON scope_embeddings (user_id)")
                users, joins = "scope_users", "JOIN scope_embeddings f ON f.user_id = u.user_id"
            else:
                users = "relevant_users.relevant_publisher_user_ids"
                joins = "LEFT JOIN features f ON f.user_id = u.user_id"
                if demographic_columns:
                    joins += " LEFT JOIN demographic_features g ON g.user_id = u.user_id"
            db.execute(cursor, "DROP TABLE IF EXISTS training_data")
            db.execute(cursor, f"""
                CREATE TABLE training_data AS SELECT {', '.join(selects)}
                FROM {users} u LEFT JOIN seeds a ON a.user_id = u.user_id {joins}
                ORDER BY u.user_id""")
            db.write_csv_file(db_path, os.path.join(output_dir, file_name), "SELECT * FROM training_data")
        scopes_info[scope] = {
            "file": file_name,
            "columns": columns,
            "audience_type_columns": {column.full_name: column.one_hot_column for column in audience_columns},
        }
    for table in ("training_data", "scope_users", "scope_embeddings"):
        db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
    connection.close()
    with open(os.path.join(output_dir, SCOPES_FILE), "w") as target:
        json.dump({"total_num_users_across_scopes": universe, "scopes": scopes_info,
                   "audience_type_columns": [asdict(column) for column in audience_columns]}, target)
    return audience_columns


def _read_training_data(directory, info):
    columns = info["columns"]
    dtypes = {column: str if column == "user_id" else np.float64 if column.startswith("e") else np.int64
              for column in columns}
    # Only an empty embedding value is missing: user ids like "NA" stay texts.
    return pd.read_csv(os.path.join(directory, info["file"]), header=None, names=columns, dtype=dtypes,
                       keep_default_na=False, na_values={c: [""] for c, t in dtypes.items() if t is np.float64})


def scale_up(frame, factor, rng):
    """`int(factor)` whole copies of the rows plus a sample without replacement of
    int(rows x (factor - int(factor))) of them."""
    whole = int(factor)
    extra = int(len(frame) * (factor - whole))
    parts = [frame] * whole
    if extra > 0:
        parts.append(frame.iloc[rng.choice(len(frame), size=extra, replace=False)])
    return pd.concat(parts) if parts else frame.iloc[:0]


def balance(seed, counterfactual, rng):
    """Brings the seed (positive) and counterfactual (negative) rows towards equal sizes, scaling
    by at most 10."""
    if len(seed) >= len(counterfactual):
        return seed, scale_up(counterfactual, min(len(seed) / len(counterfactual), MAX_BALANCING_FACTOR), rng)
    ratio = len(counterfactual) / len(seed)
    if ratio >= MAX_BALANCING_FACTOR:
        size = int(MAX_BALANCING_FACTOR * len(seed))
        counterfactual = counterfactual.iloc[rng.choice(len(counterfactual), size=size, replace=False)]
    return scale_up(seed, min(ratio, MAX_BALANCING_FACTOR), rng), counterfactual


def _model_types(model_types):
    types = [ModelType.XGB] if model_types is None else list(model_types)
    for model_type in types:
        if not isinstance(model_type, ModelType):
            raise MediaDcrError.from_safe(f"Unknown model type: {model_type}")
    return types


def _classifier(model_type):
    if model_type is ModelType.XGB:
        from xgboost import XGBClassifier
        return XGBClassifier()
    if model_type is ModelType.LOGIT:
        from sklearn.linear_model import LogisticRegression
        return LogisticRegression()
    from sklearn.neighbors import KNeighborsClassifier
    return KNeighborsClassifier(n_neighbors=3)


def _evaluate(truth, prediction, evaluations, features, timer):
    """(name, {"data": ...}) per evaluation; version 3 adds to the ROC curve the share of
    predictions at or above each of its thresholds ("reach") and the number of labels."""
    truth, prediction = np.asarray(truth), np.asarray(prediction)
    if len(truth) != len(prediction):
        raise MediaDcrError.from_safe("Predicted and test label vectors have unequal length")
    results = calculate_quality_for_model(truth, prediction, evaluations, features, timer)
    if VERSION >= 3:
        from sklearn import metrics

        for name, result in results:
            if name == "roc_curve":
                thresholds = metrics.roc_curve(truth, prediction)[2]
                result["data"]["reach"] = [float(np.mean(prediction >= threshold)) for threshold in thresholds]
                result["data"]["test_set_size"] = len(truth)
    return results


def _warn_not_trained(audience, scope, seed_size):
    if seed_size < MIN_CLASS_SIZE:
        get_logger().warning(f"Not enough matched users in audience type '{audience}' within scope '{scope}': "
                             "this scope is not used to train lookalike users for it")
    else:
        get_logger().warning(f"Not enough unmatched users in audience type '{audience}' within scope '{scope}': "
                             "this scope is not used to train lookalike users for it")


def _merge(scored):
    """Per user the best score; version 2 takes the largest in_overlap of any scope, version 3 the
    in_overlap of the best-scored row, and a user is held out when any scope held it out."""
    frame = pd.concat(scored)
    if VERSION >= 3:
        held = frame.groupby("user_id", sort=False)["held_out"].any()
        best = frame.sort_values("score", ascending=False, kind="stable").drop_duplicates("user_id")
        merged = best.drop(columns=["held_out"]).join(held, on="user_id")
    else:
        merged = (frame.groupby("user_id", sort=False)
                  .agg(in_overlap=("in_overlap", "max"), score=("score", "max"), held_out=("held_out", "any"))
                  .reset_index())
    return merged.sort_values("score", ascending=False, kind="stable").reset_index(drop=True)


def _select(merged, target):
    """The first `target` users, then as many non-seed users of the rest (in score order) as there
    are seed users among the first; and that number of seed users."""
    first = merged.iloc[:target]
    in_overlap = int(first["in_overlap"].sum())
    rest = merged.iloc[target:]
    extra = rest[rest["in_overlap"] == 0].iloc[:in_overlap]
    return pd.concat([first, extra]), in_overlap


@with_timer_report
@timed("score_users")
def score_users(output_dir, training_data_dir_path, top_x_ratio=0.3, model_evaluation_config=None,
                model_types=None, store_scored_users=True, timer_ref=None):
    if not 0 <= top_x_ratio <= 1:
        raise AssertionError("Top X ratio must be in the interval [0, 1.0]")
    types = _model_types(model_types) if VERSION >= 3 else [ModelType.XGB]
    with open(os.path.join(training_data_dir_path, SCOPES_FILE)) as source:
        scopes = json.load(source)
    universe = scopes["total_num_users_across_scopes"]
    audience_columns = [AudienceTypeColumn(**column) for column in scopes["audience_type_columns"]]
    pre_evaluations = model_evaluation_config.pre_scope_merge if model_evaluation_config else []
    post_evaluations = model_evaluation_config.post_scope_merge if model_evaluation_config else []
    rng = np.random.default_rng()

    data, held_out, models = {}, {}, {}
    with timer_ref.nested("train_models") as train_timer:
        for scope, info in scopes["scopes"].items():
            frame = _read_training_data(training_data_dir_path, info)
            by_name = info["audience_type_columns"]
            excluded = {"user_id", "matchable", *by_name.values()}
            features = [column for column in info["columns"] if column not in excluded]
            data[scope] = (frame, features)
            matchable = (frame["matchable"] == 1).to_numpy()
            for audience in sorted(by_name):
                held = np.zeros(len(frame), dtype=bool)
                if VERSION >= 3:
                    size = int(int(matchable.sum()) * HOLDOUT_SHARE)
                    if size < 1:
                        raise MediaDcrError.from_safe("Not enough users in seed audience to create holdout test set")
                    held[rng.choice(len(frame), size=size, replace=False)] = True
                held_out[(scope, audience)] = held
                training = frame[matchable & ~held]
                is_seed = training[by_name[audience]] == 1
                seed, counterfactual = training[is_seed], training[~is_seed]
                if len(seed) < MIN_CLASS_SIZE or len(counterfactual) < MIN_CLASS_SIZE:
                    _warn_not_trained(audience, scope, len(seed))
                    continue
                tags = {"scope": scope, "audience_type": audience}
                with train_timer.nested("data_balancing", tags=tags):
                    seed, counterfactual = balance(seed, counterfactual, rng)
                    rows = pd.concat([seed[features], counterfactual[features]])
                    labels = np.concatenate([np.ones(len(seed), dtype=np.uint8),
                                             np.zeros(len(counterfactual), dtype=np.uint8)])
                for model_type in types:
                    with train_timer.nested("model_fit", tags={**tags, "model": model_type.name}):
                        model = _classifier(model_type)
                        model.fit(rows, labels)
                        models[(model_type, scope, audience)] = model

    target = int(top_x_ratio * universe)
    groups = []
    with timer_ref.nested("predict_and_merge") as predict_timer:
        for model_type in types:
            results = []
            for audience in audience_columns:
                pre_merge, scored = {}, []
                for scope, info in scopes["scopes"].items():
                    model = models.get((model_type, scope, audience.full_name))
                    if model is None:
                        continue
                    frame, features = data[scope]
                    truth = frame[info["audience_type_columns"][audience.full_name]].to_numpy()
                    scores = model.predict_proba(frame[features])[:, 1]
                    held = held_out[(scope, audience.full_name)]
                    if pre_evaluations:
                        rows = held if VERSION >= 3 else np.ones(len(frame), dtype=bool)
                        if rows.any():
                            for name, result in _evaluate(truth[rows], scores[rows], pre_evaluations,
                                                          frame[features][rows], predict_timer):
                                pre_merge.setdefault(name, []).append({**result, "scope": scope})
                    scored.append(pd.DataFrame({"user_id": frame["user_id"], "in_overlap": truth,
                                                "score": scores, "held_out": held}))
                if not scored:
                    continue
                merged = _merge(scored)
                post_merge = {}
                evaluated = merged[merged["held_out"]] if VERSION >= 3 else merged
                if post_evaluations and len(evaluated):
                    for name, result in _evaluate(evaluated["in_overlap"], evaluated["score"], post_evaluations,
                                                  None, predict_timer):
                        post_merge[name] = result
                kept, in_overlap = _select(merged, target)
                path = f"scored-users_audience-{audience.number}.csv"
                if store_scored_users:
                    kept[["user_id", "score", "in_overlap"]].to_csv(os.path.join(output_dir, path),
                                                                   header=False, index=False)
                results.append({
                    "path": path,
                    "audience_type": audience.full_name,
                    "model_name": model_type.name,
                    "num_users": len(kept),
                    "publisher_population_size": universe,
                    "model_quality": {"pre_merge": pre_merge, "post_merge": post_merge}
                    if pre_merge or post_merge else None,
                    "num_audience_users_in_overlap": in_overlap,
                })
            if results:
                groups.append({"model_name": model_type.name, "results": results})
    with open(os.path.join(output_dir, SCORED_USERS_FILE), "w") as target_file:
        if VERSION >= 3:
            json.dump({"scored_users": groups}, target_file)
        else:
            json.dump({"scored_users": groups[0]["results"] if groups else []}, target_file, indent=2)


def scored_results(scored_users_dir):
    """The scored audiences of one set of scores: version 3 files hold one group per model type,
    of which there must be at most one."""
    with open(os.path.join(scored_users_dir, SCORED_USERS_FILE)) as source:
        scored = json.load(source)["scored_users"]
    if VERSION < 3:
        return scored
    if len(scored) > 1:
        raise MediaDcrError.from_safe("Unable to proceed with scored users originating from multiple model types")
    return scored[0]["results"] if scored else []


@with_timer_report
@timed("retrieve_model_quality_report")
def retrieve_model_quality_report(output_dir, scored_users_dir, timer_ref=None):
    with open(os.path.join(scored_users_dir, SCORED_USERS_FILE)) as source:
        scored = json.load(source)["scored_users"]
    if VERSION >= 3:
        report = {"reports_by_model": [
            {"model_name": group["model_name"],
             "reports_by_audience": [{"audience_type": result["audience_type"],
                                      "model_quality": result.get("model_quality")} for result in group["results"]]}
            for group in scored]}
    else:
        reports = []
        for result in scored:
            if result.get("model_quality") is None:
                raise MediaDcrError.from_safe("No model performance report found in result of score_users")
            reports.append({"audience_type": result["audience_type"], "model_quality": result["model_quality"]})
        report = {"reports": reports}
    with open(os.path.join(output_dir, "model_quality.json"), "w") as target:
        json.dump(report, target)
