"""The reach table of a lookalike audience: its size and expected true- and false-positive rates for
every whole percent of reach."""

import os

import numpy as np

from . import utils
from .activation import single_model_results
from .rounding import round_audience_size, round_float
from .timing import timed, with_timer_report


def _interpolate(roc: dict, reach: float) -> tuple:
    order = np.argsort(np.asarray(roc["reach"], dtype=float), kind="stable")
    points = np.asarray(roc["reach"], dtype=float)[order]
    tpr = float(np.interp(reach, points, np.asarray(roc["tpr"], dtype=float)[order]))
    fpr = float(np.interp(reach, points, np.asarray(roc["fpr"], dtype=float)[order]))
    return tpr, fpr


def post_merge_roc(results: dict):
    quality = results.get("model_quality") or {}
    roc = ((quality.get("post_merge") or {}).get("roc_curve") or {}).get("data")
    return roc or None


@with_timer_report
@timed("get_lookalike_audience_statistics")
def get_lookalike_audience_statistics(scored_users_dir, output_dir, temp_dir=None, timer_ref=None):
    results = single_model_results(scored_users_dir, "No output for scored users")
    addressable = results["num_users"] - results["num_audience_users_in_overlap"]
    population = results["publisher_population_size"]
    # An empty population offers no reach.
    q = addressable / population if population else 0.0
    max_percent = int(round(round(q, 2) * 100))
    roc = post_merge_roc(results)
    filtered = []
    for percent in range(1, max_percent + 1):
        point = None
        if roc is not None:
            tpr, fpr = _interpolate(roc, percent / 100)
            point = {"tpr": round_float(tpr), "fpr": round_float(fpr)}
        filtered.append({"reach": percent,
                         "size": round_audience_size(round((percent / 100) / q * addressable)),
                         "quality": {"roc_curve": point}})
    # Without a post-merge ROC result (the room asks for no such evaluation) the quality holds no curve.
    quality = {"roc_curve": None}
    if roc is not None:
        quality = {"roc_curve": {
            "auc": roc["auc"], "fpr": [round_float(value) for value in roc["fpr"]],
            "tpr": [round_float(value) for value in roc["tpr"]], "reach": roc["reach"],
            "test_set_size": round_audience_size(roc["test_set_size"]),
            "test_set_positive_examples_size": round_audience_size(roc["test_set_positive_examples_size"])}}
    utils.write_json(os.path.join(output_dir, "lookalike_audience.json"), {
        "addressable_audience_size": round_audience_size(population),
        "seed_audience_size": round_audience_size(results["seed_audience_size"]),
        "filtered_audiences": filtered,
        "quality": quality,
    })
