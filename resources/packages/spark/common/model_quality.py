"""Model-quality evaluations (ROC curve, Jaccard index) and the model-quality report."""

import os
from dataclasses import dataclass, field

import numpy as np

from . import utils
from .error import MediaDcrError
from .timing import timed


class ModelEvaluation:
    name = ""

    def evaluate(self, labels, scores):
        """The evaluation's result on the test users, or None where it does not apply."""
        raise NotImplementedError


class ModelEvaluationRocCurve(ModelEvaluation):
    name = "roc_curve"

    def evaluate(self, labels, scores):
        return roc_curve(labels, scores)


class ModelEvaluationJaccard(ModelEvaluation):
    name = "jaccard"

    def evaluate(self, labels, scores):
        return jaccard(labels, scores)


class ModelEvaluationDistanceToEmbedding(ModelEvaluation):
    """Needs the users' embedding values, which the scoring does not pass: always left out."""

    name = "distance_to_embedding"

    def evaluate(self, labels, scores):
        return None


EVALUATION_TYPES = {
    "ROC_CURVE": ModelEvaluationRocCurve,
    "JACCARD": ModelEvaluationJaccard,
    "DISTANCE_TO_EMBEDDING": ModelEvaluationDistanceToEmbedding,
}


def evaluation_from_type_name(name: str) -> ModelEvaluation:
    if name not in EVALUATION_TYPES:
        raise MediaDcrError.from_safe(f"Unsupported evaluation type: {name}")
    return EVALUATION_TYPES[name]()


@dataclass
class ModelEvaluationConfig:
    pre_scope_merge: list = field(default_factory=list)
    post_scope_merge: list = field(default_factory=list)


def _both_classes(labels) -> bool:
    return len(np.unique(labels)) == 2


def roc_curve(labels, scores):
    """fpr, tpr, auc, the reach of every threshold (share of test users scoring at least it) and
    the test set sizes; None when the test users are not of both labels."""
    from sklearn import metrics

    labels, scores = np.asarray(labels), np.asarray(scores, dtype=float)
    if not _both_classes(labels):
        return None
    fpr, tpr, thresholds = metrics.roc_curve(labels, scores)
    ordered = np.sort(scores)
    reach = (len(scores) - np.searchsorted(ordered, thresholds, side="left")) / len(scores)
    return {
        "fpr": fpr.tolist(),
        "tpr": tpr.tolist(),
        "auc": float(metrics.auc(fpr, tpr)),
        "reach": reach.tolist(),
        "test_set_size": int(len(labels)),
        "test_set_positive_examples_size": int((labels == 1).sum()),
    }


def jaccard(labels, scores):
    """The Jaccard index of the labels and the predictions above each threshold 0.00 .. 1.00."""
    labels, scores = np.asarray(labels) == 1, np.asarray(scores, dtype=float)
    result = []
    for step in range(101):
        threshold = step / 100
        predicted = scores > threshold
        union = int((labels | predicted).sum())
        score = int((labels & predicted).sum()) / union if union else 0.0
        result.append({"score": score, "threshold": threshold})
    return {"scores": result}


def evaluate(evaluations, labels, scores) -> dict:
    """name -> result of each evaluation that applies."""
    results = {}
    for evaluation in evaluations:
        if isinstance(evaluation, ModelEvaluationDistanceToEmbedding):
            continue
        results[evaluation.name] = evaluation.evaluate(labels, scores)
    return results


@timed("retrieve_model_quality_report")
def retrieve_model_quality_report(output_dir, scored_users_dir):
    scored = utils.read_json(os.path.join(scored_users_dir, "scored_users.json"))
    report = {"reports_by_model": [
        {"model_name": entry["model_name"],
         "reports_by_audience": [{"audience_type": result["audience_type"],
                                  "model_quality": result["model_quality"]}
                                 for result in entry["results"]]}
        for entry in scored["scored_users"]
    ]}
    utils.write_json(os.path.join(output_dir, "model_quality.json"), report)
