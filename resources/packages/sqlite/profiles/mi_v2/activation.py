"""Activation: the lookalike user lists of the activated audiences, the audiences available for
activation with their sizes, and the user list of one requested audience."""

import csv
import json
import math
import os
import shutil
from dataclasses import dataclass

import numpy as np

from . import db
from .config import VERSION
from .error import MediaDcrError
from .logger import get_logger
from .retarget import export_retarget_audience
from .score_users import scored_results
from .timing import timed, with_timer_report

ACTIVATED_AUDIENCE_USERS_FILE = "activated_audience_users.json"
LOOKALIKE, RETARGET, EXCLUSION_TARGETING = "lookalike", "retarget", "exclusion_targeting"


@dataclass
class RequestedAudience:
    audience_type: str
    reach: float | None
    activation_type: str


def read_activated_audiences(path):
    """The leaf "activated_audiences.json"; a missing or empty leaf holds no audiences."""
    if not os.path.exists(path) or os.path.getsize(path) == 0:
        return {"advertiser_manifest_hash": None, "activated_audiences": []}
    with open(path) as source:
        return json.load(source)


def _addressable(info):
    """The scored users that are not in the seed audience, or all of them when every one is."""
    num_users, in_overlap = info["num_users"], info["num_audience_users_in_overlap"]
    if in_overlap > num_users:
        raise MediaDcrError.from_safe(f"Number of audience users in overlap ({in_overlap}) is greater than the "
                                      f"number of users in the file ({num_users})")
    return num_users if in_overlap == num_users else num_users - in_overlap


@with_timer_report
@timed("create_activated_audiences")
def create_activated_audiences(output_dir, scored_users_dir, activated_audiences_path, timer_ref=None):
    """"users_{ix}.csv" for every activated lookalike audience (ix its position among them) and the
    index "activated_audience_users.json"."""
    logger = get_logger()
    entries = [entry for entry in read_activated_audiences(activated_audiences_path).get("activated_audiences") or []
               if entry.get("activation_type") == LOOKALIKE]
    scored = {info["audience_type"]: info for info in scored_results(scored_users_dir)} if entries else {}
    handled, created = set(), []
    for ix, entry in enumerate(entries):
        audience_type, reach = entry["audience_type"], entry["reach"]
        info = scored.get(audience_type)
        if info is None:
            raise MediaDcrError.from_safe(f"No set of scored users exists for requested audience type '{audience_type}'")
        if isinstance(reach, bool) or not isinstance(reach, (int, float)) or not 0 <= reach <= 100:
            raise ValueError(f"Reach value {reach!r} must be within [0, 100]")
        # Version 0 rooms know no seed exclusion; later leaves must state it on every lookalike entry.
        exclude_seed = entry.get("exclude_seed_audience", False) if VERSION == 0 else entry["exclude_seed_audience"]
        if (audience_type, reach) in handled:
            continue
        handled.add((audience_type, reach))
        addressable = _addressable(info)
        ratio = addressable / info["publisher_population_size"]
        count = int(reach / 100 / ratio * addressable) if ratio > 0 else 0
        if count > addressable:
            logger.warning(f"Trying to select {count} users while only {addressable} exist, "
                           f"will select all {addressable} users.")
            count = addressable
        users = []
        with timer_ref.nested("select_users", tags={"audience_type": audience_type, "reach": reach}):
            with open(os.path.join(scored_users_dir, info["path"]), newline="") as source:
                for row in csv.reader(source):
                    if len(users) == count:
                        break
                    if not (exclude_seed and row[2] == "1"):
                        users.append(row[0])
            users_file = f"users_{ix}.csv"
            with open(os.path.join(output_dir, users_file), "w", newline="") as target:
                csv.writer(target).writerows([user] for user in users)
        created.append({"audience_type": audience_type, "reach": reach, "num_users": len(users),
                        "users_file": users_file})
        with open(os.path.join(output_dir, ACTIVATED_AUDIENCE_USERS_FILE), "w") as target:
            json.dump({"activated_audiences": created}, target, indent=2)


def _max_reach(ratio):
    # Rounded to whole percent as floating point: a ratio of 0.29 gives 28 (0.29 x 100 < 29).
    return int(round(ratio, 2) * 100)


def _roc_quality(curve, reach):
    """The lookalike quality at a reach: one minus the distance of the curve's point at that reach
    to the ideal (0, 1), relative to the best point of the curve."""
    fpr, tpr, reaches = (np.asarray(curve[key], dtype=np.float64) for key in ("fpr", "tpr", "reach"))
    d_min = float(np.min(np.sqrt(fpr ** 2 + (tpr - 1) ** 2)))
    tpr_r, fpr_r = float(np.interp(reach, reaches, tpr)), float(np.interp(reach, reaches, fpr))
    distance = math.sqrt(fpr_r ** 2 + (tpr_r - 1) ** 2)
    score = (1 - distance) / (1 - d_min) if d_min < 1 else 0.0
    return {"tpr": round(tpr_r, 2), "fpr": round(fpr_r, 2), "score": round(score, 2)}


def _lookalike_entries(scored_users_dir):
    entries = []
    for info in scored_results(scored_users_dir):
        addressable = info["num_users"] - info["num_audience_users_in_overlap"]
        ratio = addressable / info["publisher_population_size"]
        reaches = range(1, _max_reach(ratio) + 1) if ratio > 0 else range(0)
        if VERSION < 3:
            entries += [{"audience_type": info["audience_type"], "reach": reach, "activation_type": LOOKALIKE,
                         "size": int(reach / 100 / ratio * addressable)} for reach in reaches]
            continue
        curve = ((info.get("model_quality") or {}).get("post_merge") or {}).get("roc_curve")
        curve = curve["data"] if curve else None
        entries.append({
            "audience_type": info["audience_type"],
            "addressable_audience_size": info["publisher_population_size"],
            "seed_audience_size": info["num_audience_users_in_overlap"],
            "filtered_audiences": [
                {"audience_type": info["audience_type"], "reach": reach,
                 "size": round(reach / 100 / ratio * addressable),
                 "quality": {"roc_curve": _roc_quality(curve, reach / 100) if curve else None}}
                for reach in reaches],
            "quality": {"roc_curve": {**curve, "fpr": [round(v, 2) for v in curve["fpr"]],
                                      "tpr": [round(v, 2) for v in curve["tpr"]]}} if curve else None,
        })
    return entries


def _overlap_statistics(overlap_path, output_dir):
    if overlap_path is None:
        raise MediaDcrError.from_safe("No overlap statistics available as input")
    cursor, connection = db.create_cursor(overlap_path, output_dir)
    try:
        return cursor.execute("SELECT audience_type, overlap_size FROM overlap_statistics "
                              "ORDER BY audience_type").fetchall()
    finally:
        connection.close()


def _publisher_matching_ids(matching_path, output_dir):
    if matching_path is None:
        raise MediaDcrError.from_safe("Matching DB not available as input")
    cursor, connection = db.create_cursor(matching_path, output_dir)
    try:
        return cursor.execute("SELECT COUNT(DISTINCT matching_id) FROM publisher").fetchone()[0]
    finally:
        connection.close()


@with_timer_report
@timed("compute_available_audiences")
def compute_available_audiences(output_dir, scored_users_dir=None, overlap_path=None, enable_lookalike=False,
                                enable_retargeting=False, matching_path=None, enable_exclusion_targeting=False,
                                timer_ref=None):
    if not (enable_lookalike or enable_retargeting or (VERSION >= 3 and enable_exclusion_targeting)):
        raise MediaDcrError.from_safe("This data room was not configured to support any activation scheme")
    lookalike, retarget, exclusion = [], [], []
    if enable_lookalike:
        if scored_users_dir is None:
            raise MediaDcrError.from_safe("No input directory with scored users specified")
        lookalike = _lookalike_entries(scored_users_dir)
    if enable_retargeting:
        retarget = [{"audience_type": name, "size": size} if VERSION >= 3 else
                    {"audience_type": name, "reach": None, "activation_type": RETARGET, "size": size}
                    for name, size in _overlap_statistics(overlap_path, output_dir)]
    if VERSION >= 3 and enable_exclusion_targeting:
        statistics = _overlap_statistics(overlap_path, output_dir)
        total = _publisher_matching_ids(matching_path, output_dir)
        exclusion = [{"audience_type": name, "size": total - size} for name, size in statistics]
    document = {RETARGET: retarget, LOOKALIKE: lookalike, EXCLUSION_TARGETING: exclusion} if VERSION >= 3 \
        else lookalike + retarget
    with open(os.path.join(output_dir, "available_audiences.json"), "w") as target:
        json.dump({"available_audiences": document}, target)


@with_timer_report
@timed("get_activated_audience")
def get_activated_audience(requested_audience, activated_audiences_path, lookalike_audiences_dir, overlap_db_path,
                           lookalike_audiences_config_path, output_csv_path, output_dir="/output",
                           require_is_published=True, matching_db_path=None, timer_ref=None):
    """Writes the user list of the requested audience when the activated audiences allow it."""
    with open(activated_audiences_path) as source:
        activated = json.load(source)
    known = (LOOKALIKE, RETARGET, EXCLUSION_TARGETING) if VERSION >= 3 else (LOOKALIKE, RETARGET)
    allowed = {kind: set() for kind in known}
    for entry in activated.get("activated_audiences") or []:
        kind = entry["activation_type"]
        if kind not in known:
            raise MediaDcrError.from_safe(f"Unknown activation type: '{kind}'")
        if entry.get("is_published", False) or not require_is_published:
            allowed[kind].add((entry["audience_type"], entry["reach"]) if kind == LOOKALIKE else entry["audience_type"])
    not_available = MediaDcrError.from_safe(
        f"The requested audience '{requested_audience.audience_type}' is not available")
    kind = requested_audience.activation_type
    if kind == LOOKALIKE:
        with open(lookalike_audiences_config_path) as source:
            lists = {(entry["audience_type"], entry["reach"]): entry["users_file"]
                     for entry in json.load(source)["activated_audiences"]}
        pair = (requested_audience.audience_type, requested_audience.reach)
        if pair not in allowed[LOOKALIKE]:
            raise not_available
        users_path = os.path.join(lookalike_audiences_dir, lists[pair])
        if not os.path.exists(users_path):
            raise MediaDcrError.from_safe(f"No file '{users_path}' containing the requested audience users")
        shutil.copyfile(users_path, output_csv_path)
    elif kind == RETARGET:
        if requested_audience.audience_type not in allowed[RETARGET]:
            raise not_available
        export_retarget_audience(overlap_db_path, requested_audience.audience_type, output_csv_path, output_dir)
    elif kind == EXCLUSION_TARGETING and VERSION >= 3:
        from .exclusion_targeting import exclusion_targeting

        if matching_db_path is None or not os.path.exists(matching_db_path):
            raise MediaDcrError.from_safe(f"No file '{matching_db_path}' containing the publisher users")
        if requested_audience.audience_type not in allowed[EXCLUSION_TARGETING]:
            raise not_available
        exclusion_targeting(output_dir, overlap_db_path, matching_db_path, output_csv_path,
                            requested_audience.audience_type)
    else:
        raise MediaDcrError.from_safe(f"Unknown activation type: '{requested_audience.activation_type}'")
