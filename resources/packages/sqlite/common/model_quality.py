"""Model-quality evaluations of the lookalike models: ROC curve, Jaccard index over thresholds
and distance to the embedding baseline."""

import contextlib
import enum

import numpy as np

from .error import MediaDcrError

# Thresholds 0, 0.01, ..., 1.0: listed from integers so that there are exactly 101 of them.
JACCARD_THRESHOLDS = [step / 100 for step in range(101)]
DISTANCE_SAMPLES = 100
ROLLING_WINDOW = 100


class ModelEvaluationType(enum.Enum):
    ROC_CURVE = "ROC_CURVE"
    JACCARD = "JACCARD"
    DISTANCE_TO_EMBEDDING = "DISTANCE_TO_EMBEDDING"


def roc_curve(truth, prediction, features=None):
    from sklearn import metrics

    fpr, tpr, _ = metrics.roc_curve(np.asarray(truth), np.asarray(prediction))
    return {"fpr": fpr.tolist(), "tpr": tpr.tolist(), "auc": float(metrics.auc(fpr, tpr))}


def jaccard(truth, prediction, features=None):
    truth = np.asarray(truth).astype(bool)
    prediction = np.asarray(prediction)
    scores = []
    for threshold in JACCARD_THRESHOLDS:
        predicted = prediction > threshold
        union = np.count_nonzero(truth | predicted)
        both = np.count_nonzero(truth & predicted)
        scores.append({"score": both / union if union else 0.0, "threshold": threshold})
    return {"scores": scores}


def distance_to_embedding(truth, prediction, features):
    values = np.asarray(features, dtype=np.float64)
    count = len(values)
    if count == 0:
        return {"rolling_full": [], "rolling_hundred": []}
    baseline = values.mean(axis=0)
    ordered = values[np.argsort(-np.asarray(prediction, dtype=np.float64), kind="stable")]
    sums = np.vstack([np.zeros(values.shape[1]), np.cumsum(ordered, axis=0)])
    positions = np.arange(count)
    full = sums[positions + 1] / (positions + 1)[:, None]
    starts = np.maximum(positions + 1 - ROLLING_WINDOW, 0)
    hundred = (sums[positions + 1] - sums[starts]) / (positions + 1 - starts)[:, None]
    samples = [step * count // DISTANCE_SAMPLES for step in range(DISTANCE_SAMPLES)]
    return {
        "rolling_full": np.linalg.norm(full - baseline, axis=1)[samples].tolist(),
        "rolling_hundred": np.linalg.norm(hundred - baseline, axis=1)[samples].tolist(),
    }


_EVALUATIONS = {
    ModelEvaluationType.ROC_CURVE: ("roc_curve", False, roc_curve),
    ModelEvaluationType.JACCARD: ("jaccard", False, jaccard),
    ModelEvaluationType.DISTANCE_TO_EMBEDDING: ("distance_to_embedding", True, distance_to_embedding),
}


def evaluation_name(evaluation):
    return _EVALUATIONS[evaluation][0]


def _evaluation_type(name):
    try:
        return ModelEvaluationType(name)
    except ValueError:
        raise MediaDcrError.from_safe(f"Unsupported evaluation type: {name}") from None


class ModelEvaluationConfig:
    def __init__(self, pre_scope_merge, post_scope_merge):
        self.pre_scope_merge = list(pre_scope_merge)
        self.post_scope_merge = list(post_scope_merge)

    @classmethod
    def with_types(cls, pre_scope_merge, post_scope_merge):
        return cls(pre_scope_merge, post_scope_merge)

    @classmethod
    def with_stringified_types(cls, pre_scope_merge, post_scope_merge):
        return cls([_evaluation_type(name) for name in pre_scope_merge or []],
                   [_evaluation_type(name) for name in post_scope_merge or []])


def calculate_quality_for_model(truth, prediction, evaluations, feature_data=None, timer=None):
    """(name, {"data": result}) per evaluation, in order; those that need embeddings are skipped
    without feature data holding embedding columns ("e..." columns)."""
    has_embeddings = feature_data is not None and any(
        str(column).startswith("e") for column in feature_data.columns)
    results = []
    for evaluation in evaluations:
        name, needs_embeddings, function = _EVALUATIONS[evaluation]
        if needs_embeddings and not has_embeddings:
            continue
        with timer.nested(name) if timer is not None else contextlib.nullcontext():
            results.append((name, {"data": function(truth, prediction, feature_data)}))
    return results
