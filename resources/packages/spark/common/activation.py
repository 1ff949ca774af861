"""Available audiences, the lookalike user lists of the activated audiences, and one user list
for a requested audience."""

import os
import shutil
from dataclasses import dataclass

import pandas as pd

from . import exclusion_targeting, helper, retarget, utils
from .error import MediaDcrError
from .logger import logger
from .timing import step, timed

LOOKALIKE, RETARGET, EXCLUSION_TARGETING = "lookalike", "retarget", "exclusion_targeting"
ACTIVATION_TYPES = (LOOKALIKE, RETARGET, EXCLUSION_TARGETING)


@dataclass
class RequestedAudience:
    audience_type: str
    reach: float | None
    activation_type: str


# --- lookalike sizes ----------------------------------------------------------------------------

def lookalike_results(scored_users_dir):
    """The scoring results of the one model type of "scored_users.json" (none: empty)."""
    document = utils.read_json(os.path.join(scored_users_dir, "scored_users.json"))
    entries = document["scored_users"]
    if len(entries) > 1:
        raise MediaDcrError.from_safe("Unable to proceed with scored users originating from multiple model types")
    return entries[0]["results"] if entries else []


def addressable_users(result) -> int:
    """The scored users that a lookalike audience can hold: those outside the seed audience."""
    users, in_overlap = result["num_users"], result["num_audience_users_in_overlap"]
    if in_overlap > users:
        raise MediaDcrError.from_safe(
            f"Number of audience users in overlap ({in_overlap}) is greater than the number of users in the file ({users})")
    return users if in_overlap == users else users - in_overlap


def lookalike_size(reach_percent, addressable: int, population: int) -> int:
    """Users of a lookalike audience of the given reach: round(reach / r x A) with r = A / P, at
    most A. The advertised size and the activated list use this one rule."""
    ratio = addressable / population if population else 0.0
    if ratio == 0:
        return 0
    return min(round(reach_percent / 100 / ratio * addressable), addressable)


def _interpolated_quality(roc, reach):
    import numpy as np

    tpr = float(np.interp(reach, roc["reach"], roc["tpr"]))
    fpr = float(np.interp(reach, roc["reach"], roc["fpr"]))
    distance = float(np.hypot(fpr, 1 - tpr))
    best = float(np.min(np.hypot(np.asarray(roc["fpr"]), 1 - np.asarray(roc["tpr"]))))
    score = (1 - distance) / (1 - best) if best < 1 else 0.0
    return {"tpr": round(tpr, 2), "fpr": round(fpr, 2), "score": round(score, 2)}


def lookalike_entry(result):
    population = result["publisher_population_size"]
    addressable = result["num_users"] - result["num_audience_users_in_overlap"]
    ratio = addressable / population if population else 0.0
    quality = result.get("model_quality") or {}
    roc = ((quality.get("post_merge") or {}).get("roc_curve") or {}).get("data")
    filtered = []
    for percent in range(1, int(round(round(ratio, 2) * 100)) + 1):
        filtered.append({
            "audience_type": result["audience_type"],
            "reach": percent,
            "size": lookalike_size(percent, addressable, population),
            "quality": {"roc_curve": _interpolated_quality(roc, percent / 100) if roc else None},
        })
    seed_size = (result["seed_audience_size"] if helper.SCORING_RECORDS_SEED_AUDIENCE_SIZE
                 else result["num_audience_users_in_overlap"])
    return {
        "audience_type": result["audience_type"],
        "addressable_audience_size": population,
        "seed_audience_size": seed_size,
        "filtered_audiences": filtered,
        "quality": None if not roc else {"roc_curve": {
            **roc, "fpr": [round(value, 2) for value in roc["fpr"]], "tpr": [round(value, 2) for value in roc["tpr"]]}},
    }


@timed("compute_available_audiences")
def compute_available_audiences(output_dir, scored_users_dir, overlap_path, matching_path, enable_lookalike,
                                enable_retargeting, enable_exclusion_targeting, ss, temp_dir):
    if not (enable_lookalike or enable_retargeting or enable_exclusion_targeting):
        raise MediaDcrError.from_safe("This data room was not configured to support any activation scheme")
    audiences = {RETARGET: [], LOOKALIKE: [], EXCLUSION_TARGETING: []}
    if enable_lookalike:
        with step("lookalike"):
            audiences[LOOKALIKE] = [lookalike_entry(result) for result in lookalike_results(scored_users_dir)]
    if enable_retargeting:
        with step("retarget"):
            audiences[RETARGET] = retarget.available(ss, overlap_path)
    if enable_exclusion_targeting:
        with step("exclusion_targeting"):
            audiences[EXCLUSION_TARGETING] = exclusion_targeting.available(ss, overlap_path, matching_path)
    utils.write_json(os.path.join(output_dir, "available_audiences.json"), {"available_audiences": audiences})
    logger.info(f"Available audiences: {({kind: len(entries) for kind, entries in audiences.items()})}")


# --- activated lookalike audiences --------------------------------------------------------------

def read_activated_audiences(path):
    """The activated-audiences document; an absent or empty file holds none."""
    if not utils.has_data(path):
        return {"advertiser_manifest_hash": None, "activated_audiences": []}
    return utils.read_json(path)


def _write_user_ids(user_ids, path):
    with open(path, "w") as target:
        target.writelines(f"{user_id}\n" for user_id in user_ids)


@timed("create_activated_audiences")
def create_activated_audiences(ss, output_dir, scored_users_dir, activated_audiences_path, temp_dir):
    results = {result["audience_type"]: result for result in lookalike_results(scored_users_dir)}
    entries = [entry for entry in read_activated_audiences(activated_audiences_path)["activated_audiences"]
               if entry.get("activation_type") == LOOKALIKE]
    os.makedirs(output_dir, exist_ok=True)
    activated, seen = [], set()
    for position, entry in enumerate(entries):
        audience_type, reach = entry["audience_type"], entry["reach"]
        if audience_type not in results:
            raise MediaDcrError.from_safe(f"No set of scored users exists for requested audience type '{audience_type}'")
        if not 0 <= reach <= 100:
            raise MediaDcrError.from_safe(
                f"The reach of the requested audience type '{audience_type}' must lie between 0 and 100")
        if (audience_type, reach) in seen:
            continue
        seen.add((audience_type, reach))
        result = results[audience_type]
        count = lookalike_size(reach, addressable_users(result), result["publisher_population_size"])
        with step("select", position=position):
            users = pd.read_parquet(os.path.join(scored_users_dir, result["path"]))
            users = users.sort_values(["score", "user_id"], ascending=[False, True], kind="stable")
            if entry.get("exclude_seed_audience", False):
                users = users[users["in_overlap"] != 1]
            selected = users["user_id"].head(count)
        users_file = f"users_{position}.csv"
        _write_user_ids(selected, os.path.join(output_dir, users_file))
        activated.append({"audience_type": audience_type, "reach": reach, "num_users": int(len(selected)),
                          "users_file": users_file})
    utils.write_json(os.path.join(output_dir, "activated_audience_users.json"),
                     {"activated_audiences": activated}, indent=2)
    logger.info(f"Activated {len(activated)} lookalike audiences")


# --- one user list ------------------------------------------------------------------------------

def _allowed(document, require_is_published):
    lookalike, retargeting, exclusion = set(), set(), set()
    for entry in document.get("activated_audiences", []):
        kind = entry.get("activation_type")
        if kind not in ACTIVATION_TYPES:
            raise MediaDcrError.from_safe(f"Unknown activation type: '{kind}'")
        if require_is_published and not entry.get("is_published", False):
            continue
        if kind == LOOKALIKE:
            lookalike.add((entry["audience_type"], entry["reach"]))
        elif kind == RETARGET:
            retargeting.add(entry["audience_type"])
        else:
            exclusion.add(entry["audience_type"])
    return lookalike, retargeting, exclusion


def _not_available(audience_type):
    return MediaDcrError.from_safe(f"The requested audience '{audience_type}' is not available")


@timed("get_activated_audience")
def get_activated_audience(requested_audience, activated_audiences_path, lookalike_audiences_dir, overlap_path,
                           matching_path, lookalike_audiences_config_path, output_csv_path, require_is_published,
                           ss, output_dir, temp_dir):
    lookalike, retargeting, exclusion = _allowed(read_activated_audiences(activated_audiences_path),
                                                 require_is_published)
    audience_type, kind = requested_audience.audience_type, requested_audience.activation_type
    if kind == LOOKALIKE:
        if (audience_type, requested_audience.reach) not in lookalike:
            raise _not_available(audience_type)
        users_file = None
        if lookalike_audiences_config_path and os.path.exists(lookalike_audiences_config_path):
            for entry in utils.read_json(lookalike_audiences_config_path)["activated_audiences"]:
                if entry["audience_type"] == audience_type and entry["reach"] == requested_audience.reach:
                    users_file = os.path.join(lookalike_audiences_dir, entry["users_file"])
                    break
        if users_file is None or not os.path.exists(users_file):
            raise MediaDcrError.from_safe(f"No file '{users_file or lookalike_audiences_config_path}' "
                                          "containing the requested audience users")
        os.makedirs(os.path.dirname(output_csv_path) or ".", exist_ok=True)
        shutil.copyfile(users_file, output_csv_path)
    elif kind == RETARGET:
        if audience_type not in retargeting:
            raise _not_available(audience_type)
        retarget.write_users(ss, audience_type, overlap_path, output_csv_path, temp_dir)
    elif kind == EXCLUSION_TARGETING:
        if matching_path is None or not os.path.exists(matching_path):
            raise MediaDcrError.from_safe(f"No file '{matching_path}' containing the publisher users")
        if audience_type not in exclusion:
            raise _not_available(audience_type)
        exclusion_targeting.write_users(ss, audience_type, overlap_path, matching_path, output_csv_path, temp_dir)
    else:
        raise MediaDcrError.from_safe(f"Unknown activation type: '{kind}'")
