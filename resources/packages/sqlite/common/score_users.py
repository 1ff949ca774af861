"""The lookalike model: training data per scope, one classifier per scope and audience, the
scored publisher users per audience, the activated audiences cut from them at a reach, the
audience sizes per reach and the model-quality report."""

import csv
import json
import math
import os
from dataclasses import asdict, dataclass
from fractions import Fraction

import numpy as np
import pandas as pd

from . import db
from .error import MediaDcrError
from .helper import determine_num_embeddings_from_table
from .ingest import NA
from .logger import get_logger
from .model_quality import calculate_quality_for_model
from .timing import timed, with_timer_report

NO_SCOPE = "NO_SCOPE"
MIN_CLASS_SIZE = 100
MAX_BALANCING_FACTOR = 10
MODEL_NAME = "XGB"
SCOPES_FILE = "scopes.json"
SCORED_USERS_FILE = "scored_users.json"
ACTIVATED_AUDIENCES_FILE = "activated_audience_users.json"


@dataclass
class AudienceTypeColumn:
    full_name: str
    one_hot_column: str
    number: int


def _exact(value):
    """The decimal value as written (0.29 is 29/100), so that products like 0.29 x 100 are not
    cut below the whole number by binary floating point."""
    return Fraction(repr(float(value)))


def _one_hot_sums(codes, prefix, column, aggregate="SUM"):
    return ", ".join(f"{aggregate}({column} = {int(code)}) AS {prefix}{index}"
                     for index, code in enumerate(codes))


@with_timer_report
@timed("prepare_training_data")
def prepare_training_data(db_path, segments_file, merged_db_path, relevant_users_path, matching_db_path,
                          output_dir="/output", demographics_file=None, embeddings_file=None,
                          timer_ref=None):
    """Writes one training data file per scope and "scopes.json"; returns the audience columns."""
    cursor, connection = db.create_cursor(db_path, output_dir)
    segment_columns = demographic_columns = None
    num_embeddings = None
    if embeddings_file is not None:
        db.attach(cursor, embeddings_file, "embeddings")
        num_embeddings = determine_num_embeddings_from_table(cursor, "embeddings.embeddings")
        if not num_embeddings or num_embeddings <= 0:
            raise MediaDcrError.from_safe("Number of embeddings must be defined and >0")
        with timer_ref.nested("count_users_across_embeddings"):
            universe = cursor.execute("SELECT COUNT(DISTINCT user_id) FROM embeddings.embeddings").fetchone()[0]
    else:
        db.attach(cursor, segments_file, "segments")
        with timer_ref.nested("count_segments"):
            segment_codes = [row[0] for row in cursor.execute(
                "SELECT rowid FROM segments.segment_map WHERE segment != ? ORDER BY segment", (NA,))]
            segment_columns = [f"s_{index}" for index in range(len(segment_codes))]
        with timer_ref.nested("create_segments_encoded"):
            sums = _one_hot_sums(segment_codes, "s_", "segment")
            db.execute(cursor, f"CREATE TABLE segments_encoded AS SELECT user_id{', ' + sums if sums else ''} "
                               f"FROM segments.segments GROUP BY user_id")
            db.execute(cursor, "CREATE INDEX segments_encoded_user_id_index ON segments_encoded (user_id)")
        with timer_ref.nested("count_users_across_segments"):
            universe = cursor.execute("SELECT COUNT(DISTINCT user_id) FROM segments.segments").fetchone()[0]
        if demographics_file is not None:
            db.attach(cursor, demographics_file, "demographics")
            with timer_ref.nested("get_distinct_demographics"):
                demographic_codes = {column: [row[0] for row in cursor.execute(
                    f"SELECT rowid FROM demographics.{column}_map WHERE {column} != ? ORDER BY {column}", (NA,))]
                    for column in ("age", "gender")}
                demographic_columns = [f"{column}_{index}" for column in ("age", "gender")
                                       for index in range(len(demographic_codes[column]))]
            with timer_ref.nested("create_demographics_encoded"):
                sums = ", ".join(part for part in (
                    _one_hot_sums(demographic_codes[column], f"{column}_", column) for column in ("age", "gender"))
                    if part)
                db.execute(cursor, f"CREATE TABLE demographics_encoded AS SELECT user_id{', ' + sums if sums else ''} "
                                   f"FROM demographics.demographics GROUP BY user_id")
                db.execute(cursor, "CREATE INDEX demographics_encoded_user_id_index ON demographics_encoded (user_id)")

    db.attach(cursor, merged_db_path, "overlap")
    with timer_ref.nested("get_audience_types"):
        audience_types = cursor.execute(
            "SELECT audience_type, rowid FROM overlap.audience_type_map WHERE audience_type != ? "
            "ORDER BY audience_type", (NA,)).fetchall()
        audience_columns = [AudienceTypeColumn(name, f"at_{int(code)}", int(code)) for name, code in audience_types]
    with timer_ref.nested("create_audiences_encoded"):
        sums = ", ".join(f"MAX(audience_type = {column.number}) AS {column.one_hot_column}"
                         for column in audience_columns)
        db.execute(cursor, f"CREATE TABLE audiences_encoded AS SELECT user_id{', ' + sums if sums else ''} "
                           f"FROM overlap.merged GROUP BY user_id")
        db.execute(cursor, "CREATE INDEX audiences_encoded_user_id_index ON audiences_encoded (user_id)")

    db.attach(cursor, matching_db_path, "matching")
    db.attach(cursor, relevant_users_path, "relevant_users")
    with timer_ref.nested("get_distinct_scopes"):
        if embeddings_file is not None:
            scopes = [row[0] for row in cursor.execute(
                "SELECT DISTINCT scope FROM embeddings.embeddings ORDER BY scope")]
        else:
            scopes = [NO_SCOPE]

    audience_selects = [f"COALESCE(a.{column.one_hot_column}, 0) AS {column.one_hot_column}"
                        for column in audience_columns]
    if embeddings_file is not None:
        feature_columns = [f"e{index}" for index in range(num_embeddings)]
        feature_selects = [f"e.{column} AS {column}" for column in feature_columns]
    else:
        if segment_columns is None:
            raise AssertionError("Segment column must have been one-hot encoded at this point")
        if demographics_file is not None and demographic_columns is None:
            raise AssertionError("Demographics columns must have been one-hot encoded at this point")
        feature_columns = segment_columns + (demographic_columns or [])
        feature_selects = [f"COALESCE(s.{column}, 0) AS {column}" for column in segment_columns]
        feature_selects += [f"COALESCE(d.{column}, 0) AS {column}" for column in demographic_columns or []]
    columns = ["user_id", "matchable"] + [column.one_hot_column for column in audience_columns] + feature_columns
    selects = ["u.user_id AS user_id",
               "EXISTS (SELECT 1 FROM matching.publisher p WHERE p.user_id = u.user_id) AS matchable"]
    selects += audience_selects + feature_selects

    scopes_info = {}
    for number, scope in enumerate(scopes):
        tags = {"scope": scope}
        file_name = f"training_data_scope_{number}.csv"
        if embeddings_file is not None:
            with timer_ref.nested("determine_relevant_users_for_scope", tags=tags):
                db.execute(cursor, "CREATE TABLE scope_users AS SELECT user_id FROM "
                                   "relevant_users.relevant_publisher_user_ids_by_scope WHERE scope = ?", (scope,))
            with timer_ref.nested("filter_embeddings_to_scope", tags=tags):
                db.execute(cursor, "CREATE TABLE scope_embeddings AS SELECT * FROM embeddings.embeddings "
                                   "WHERE scope = ?", (scope,))
            with timer_ref.nested("create_filtered_embeddings_index", tags=tags):
                db.execute(cursor, "CREATE INDEX scope_embeddings_user_id_index ON scope_embeddings (user_id)")
            joins = "LEFT JOIN scope_embeddings e ON e.user_id = u.user_id"
            users = "scope_users"
        else:
            joins = "LEFT JOIN segments_encoded s ON s.user_id = u.user_id"
            if demographics_file is not None:
                joins += " LEFT JOIN demographics_encoded d ON d.user_id = u.user_id"
            users = "relevant_users.relevant_publisher_user_ids"
        with timer_ref.nested("create_training_data_table", tags=tags):
            db.execute(cursor, f"""
                CREATE TABLE training_data AS
                SELECT {', '.join(selects)}
                FROM {users} u
                LEFT JOIN audiences_encoded a ON a.user_id = u.user_id
                {joins}
                ORDER BY u.user_id""")
        with timer_ref.nested("write_data", tags=tags):
            db.write_csv_file(db_path, os.path.join(output_dir, file_name), "SELECT * FROM training_data")
        for table in ("training_data", "scope_users", "scope_embeddings"):
            db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
        scopes_info[scope] = {
            "file": file_name,
            "columns": columns,
            "audience_type_columns": {column.full_name: column.one_hot_column for column in audience_columns},
        }

    with open(os.path.join(output_dir, SCOPES_FILE), "w") as target:
        json.dump({
            "total_num_users_across_scopes": universe,
            "scopes": scopes_info,
            "audience_type_columns": [asdict(column) for column in audience_columns],
        }, target)
    for table in ("segments_encoded", "demographics_encoded", "audiences_encoded"):
        db.execute(cursor, f"DROP TABLE IF EXISTS {table}")
    connection.commit()
    connection.close()
    return audience_columns


def _dtype(column):
    if column == "user_id":
        return str
    if column.startswith("e"):
        return np.float64
    return np.uint8


def _read_training_data(directory, scope_info):
    columns = scope_info["columns"]
    # Only an empty embedding value is missing: user ids like "NA" stay texts.
    return pd.read_csv(os.path.join(directory, scope_info["file"]), header=None, names=columns,
                       dtype={column: _dtype(column) for column in columns}, keep_default_na=False,
                       na_values={column: [""] for column in columns if _dtype(column) is np.float64})


def scale_up(frame, factor, rng):
    """The rows `factor` times over: its whole part in full copies, plus that many rows drawn
    without replacement for the fraction (the set's size times it, truncated)."""
    whole = math.floor(factor)
    extra = math.floor(len(frame) * (factor - whole))
    parts = [frame] * whole
    if extra > 0:
        parts.append(frame.iloc[rng.choice(len(frame), size=extra, replace=False)])
    return pd.concat(parts) if parts else frame.iloc[:0]


def balance(seed, counterfactual, rng):
    """The seed and the counterfactual rows brought towards equal sizes. Factors are exact
    fractions of the two sizes, capped at 10."""
    if len(seed) >= len(counterfactual):
        factor = min(Fraction(len(seed), len(counterfactual)), MAX_BALANCING_FACTOR)
        return seed, scale_up(counterfactual, factor, rng)
    ratio = Fraction(len(counterfactual), len(seed))
    factor = min(ratio, MAX_BALANCING_FACTOR)
    if ratio >= MAX_BALANCING_FACTOR:
        size = math.floor(factor * len(seed))
        counterfactual = counterfactual.iloc[rng.choice(len(counterfactual), size=size, replace=False)]
    return scale_up(seed, factor, rng), counterfactual


def _warn_not_trained(logger, audience, scope, seed_size):
    if seed_size < MIN_CLASS_SIZE:
        logger.warning(f"Not enough matched users in audience type: '{audience}' within scope: '{scope}'"
                       " This scope will not be used to train lookalike users for this audience_type ")
    else:
        logger.warning(f"Not enough UNMATCHED users in audience type: '{audience}' within scope: '{scope}'."
                       " This scope will not be used to train lookalike users for this audience_type."
                       " This is EXTREMELY surprising, and usually indicates completely inappropriate"
                       " input data has been used for matching")


@with_timer_report
@timed("score_users")
def score_users(output_dir, training_data_dir_path, top_x_ratio=0.3, model_evaluation_config=None,
                timer_ref=None):
    """Trains one classifier per scope and audience, scores every user of the scopes and keeps the
    best-scored top_x_ratio share of the publisher's users per audience."""
    from xgboost import XGBClassifier

    if not 0 <= top_x_ratio <= 1:
        raise AssertionError("Top X ratio must be in the interval [0, 1.0]")
    logger = get_logger()
    with open(os.path.join(training_data_dir_path, SCOPES_FILE)) as source:
        scopes = json.load(source)
    universe = scopes["total_num_users_across_scopes"]
    audience_columns = [AudienceTypeColumn(**column) for column in scopes["audience_type_columns"]]
    pre_evaluations = model_evaluation_config.pre_scope_merge if model_evaluation_config else []
    post_evaluations = model_evaluation_config.post_scope_merge if model_evaluation_config else []
    rng = np.random.default_rng()

    data = {}
    models = {}
    with timer_ref.nested("train_models") as train_timer:
        for scope, info in scopes["scopes"].items():
            with train_timer.nested("read_training_data", tags={"scope": scope}):
                frame = _read_training_data(training_data_dir_path, info)
            audience_by_name = info["audience_type_columns"]
            excluded = {"user_id", "matchable", *audience_by_name.values()}
            features = [column for column in info["columns"] if column not in excluded]
            training = frame[frame["matchable"] == 1]
            data[scope] = (frame.drop(columns=["matchable"]), features)
            for audience in sorted(audience_by_name):
                tags = {"scope": scope, "audience_type": audience}
                is_seed = training[audience_by_name[audience]] == 1
                seed, counterfactual = training[is_seed], training[~is_seed]
                if len(seed) < MIN_CLASS_SIZE or len(counterfactual) < MIN_CLASS_SIZE:
                    _warn_not_trained(logger, audience, scope, len(seed))
                    continue
                with train_timer.nested("data_balancing", tags=tags):
                    seed, counterfactual = balance(seed, counterfactual, rng)
                with train_timer.nested("split_data", tags=tags):
                    features_frame = pd.concat([seed[features], counterfactual[features]])
                    labels = np.concatenate([np.ones(len(seed), dtype=np.uint8),
                                             np.zeros(len(counterfactual), dtype=np.uint8)])
                with train_timer.nested("model_fit", tags=tags):
                    model = XGBClassifier()
                    model.fit(features_frame, labels)
                models[(scope, audience)] = model

    target_size = math.floor(_exact(top_x_ratio) * universe)
    entries = []
    with timer_ref.nested("predict_and_merge") as predict_timer:
        for audience in audience_columns:
            pre_merge = {}
            scored = []
            for scope, info in scopes["scopes"].items():
                model = models.get((scope, audience.full_name))
                if model is None:
                    logger.warning(f"Did not score scope: '{scope}' in audience type: '{audience.full_name}'."
                                   " This is usually because there were not enough users"
                                   " matched in this scope to train an audience.")
                    continue
                tags = {"scope": scope, "audience_type": audience.full_name}
                with predict_timer.nested("read_data", tags=tags):
                    frame, features = data[scope]
                    truth = frame[info["audience_type_columns"][audience.full_name]]
                with predict_timer.nested("score", tags=tags):
                    scores = model.predict_proba(frame[features])[:, 1]
                if pre_evaluations:
                    with timer_ref.nested("model_evaluation", tags=tags) as evaluation_timer:
                        for name, result in calculate_quality_for_model(
                                truth, scores, pre_evaluations, frame[features], evaluation_timer):
                            pre_merge.setdefault(name, []).append({**result, "scope": scope})
                scored.append(pd.DataFrame({"user_id": frame["user_id"], "in_overlap": truth.to_numpy(),
                                            "score": scores}))
            if not scored:
                continue
            tags = {"audience_type": audience.full_name}
            with predict_timer.nested("merge_scopes", tags=tags):
                merged = (pd.concat(scored).groupby("user_id", sort=False)
                          .agg(in_overlap=("in_overlap", "max"), score=("score", "max")).reset_index())
            with predict_timer.nested("sort_all", tags=tags):
                merged = merged.sort_values("score", ascending=False, kind="stable")
            post_merge = {}
            if post_evaluations:
                with predict_timer.nested("model_quality", tags=tags) as quality_timer:
                    for name, result in calculate_quality_for_model(
                            merged["in_overlap"], merged["score"], post_evaluations, None, quality_timer):
                        post_merge[name] = result
            with predict_timer.nested("store_results", tags=tags):
                path = f"scored-users_audience-{audience.number}.csv"
                kept = merged.head(target_size)
                kept[["user_id", "score"]].to_csv(os.path.join(output_dir, path), header=False, index=False)
            entries.append({
                "path": path,
                "audience_type": audience.full_name,
                "model_name": MODEL_NAME,
                "num_users": len(kept),
                "publisher_population_size": universe,
                "model_quality": ({"pre_merge": pre_merge, "post_merge": post_merge}
                                  if pre_merge or post_merge else None),
            })
    with open(os.path.join(output_dir, SCORED_USERS_FILE), "w") as target:
        json.dump({"scored_users": entries}, target, indent=2)


def _scored_users(scored_users_dir):
    with open(os.path.join(scored_users_dir, SCORED_USERS_FILE)) as source:
        return json.load(source)["scored_users"]


def _reach_in_range(reach):
    return (isinstance(reach, (int, float)) and not isinstance(reach, bool)
            and not math.isnan(reach) and 0 <= reach <= 100)


def _users_at_reach(reach, info):
    """(reach / 100) / ratio x num_users, truncated, ratio being the kept share of the
    publisher's users; computed exactly: 0 when nothing was kept."""
    if info["num_users"] == 0 or info["publisher_population_size"] == 0:
        return 0
    ratio = Fraction(info["num_users"], info["publisher_population_size"])
    return math.floor(_exact(reach) / 100 / ratio * info["num_users"])


@with_timer_report
@timed("create_activated_audiences")
def create_activated_audiences(output_dir, scored_users_dir, activated_audiences_path, timer_ref=None):
    """The user list of every requested (audience, reach), cut from the audience's scored users."""
    logger = get_logger()
    scored = {info["audience_type"]: info for info in _scored_users(scored_users_dir)}
    with open(activated_audiences_path) as source:
        requests = json.load(source).get("activated_audiences") or []
    handled = set()
    activated = []
    for position, request in enumerate(requests):
        audience_type, reach = request["audience_type"], request["reach"]
        info = scored.get(audience_type)
        if info is None:
            raise MediaDcrError.from_safe(
                f"No set of scored users exists for requested audience type '{audience_type}'")
        # A request's reach is checked in every mode of the interpreter (not an assertion).
        if not _reach_in_range(reach):
            raise MediaDcrError.from_safe(f"Reach value '{reach}' must be within [0, 100]")
        if (audience_type, reach) in handled:
            continue
        handled.add((audience_type, reach))
        num_users_in_file = info["num_users"]
        if num_users_in_file == 0:
            logger.warning(f"There are no scored users available for audience '{audience_type}'")
        num_users_to_select = _users_at_reach(reach, info)
        if num_users_to_select > num_users_in_file:
            logger.warning(f"Trying to select {num_users_to_select} users while only {num_users_in_file} exist,"
                           f" will select all {num_users_in_file} users.")
            num_users_to_select = num_users_in_file
        users_file = f"users_{position}.csv"
        tags = {"audience_type": audience_type, "reach": reach}
        with timer_ref.nested("select_users", tags=tags) as select_timer:
            with select_timer.nested("read_users", tags=tags):
                with open(os.path.join(scored_users_dir, info["path"]), newline="") as source:
                    reader = csv.reader(source)
                    users = [row[0] for _, row in zip(range(num_users_to_select), reader)]
            with select_timer.nested("write_users", tags=tags):
                with open(os.path.join(output_dir, users_file), "w", newline="") as target:
                    writer = csv.writer(target)
                    writer.writerows([user] for user in users)
        activated.append({"audience_type": audience_type, "reach": reach, "num_users": len(users),
                          "users_file": users_file})
        with open(os.path.join(output_dir, ACTIVATED_AUDIENCES_FILE), "w") as target:
            json.dump({"activated_audiences": activated}, target, indent=2)


@with_timer_report
@timed("compute_audience_sizes")
def compute_audience_sizes(output_dir, scored_users_dir, timer_ref=None):
    """The audience size at every whole reach percentage up to the kept share of each audience.
    The kept share is cut to whole percentages exactly (a share of 0.29 reaches 29, not 28 as
    0.29 x 100 in binary would), never rounded up: no listed size exceeds the kept users."""
    sizes = []
    for info in _scored_users(scored_users_dir):
        if info["num_users"] == 0 or info["publisher_population_size"] == 0:
            continue
        largest_reach = 100 * info["num_users"] // info["publisher_population_size"]
        for reach in range(1, largest_reach + 1):
            sizes.append({"audience_type": info["audience_type"], "reach": reach,
                          "size": _users_at_reach(reach, info)})
    with open(os.path.join(output_dir, "audience_sizes.json"), "w") as target:
        json.dump({"audience_sizes": sizes}, target)


@with_timer_report
@timed("retrieve_model_quality_report")
def retrieve_model_quality_report(output_dir, scored_users_dir, timer_ref=None):
    reports = []
    for info in _scored_users(scored_users_dir):
        if info.get("model_quality") is None:
            raise MediaDcrError.from_safe("No model performance report found in result of score_users")
        reports.append({"audience_type": info["audience_type"], "model_quality": info["model_quality"]})
    with open(os.path.join(output_dir, "model_quality.json"), "w") as target:
        json.dump({"reports": reports}, target)
