"""Evaluations of a lookalike model on its held-out users: ROC curve, Jaccard index."""

import enum
from dataclasses import dataclass, field

import numpy as np

from .error import MediaDcrError
from .timing import timer

REACH_STEP = 0.01


class ModelEvaluationType(enum.Enum):
    ROC_CURVE = "ROC_CURVE"
    DISTANCE_TO_EMBEDDING = "DISTANCE_TO_EMBEDDING"
    JACCARD = "JACCARD"


class ModelEvaluation:
    name = ""
    needs_embeddings = False

    def evaluate(self, labels, scores, features=None):
        raise NotImplementedError


class ModelEvaluationRocCurve(ModelEvaluation):
    name = "roc_curve"

    def evaluate(self, labels, scores, features=None):
        return roc_curve(labels, scores)


class ModelEvaluationJaccard(ModelEvaluation):
    name = "jaccard"

    def evaluate(self, labels, scores, features=None):
        return jaccard(labels, scores)


class ModelEvaluationDistanceToEmbedding(ModelEvaluation):
    """Mean distance of the best-scored users' embeddings to the seed users' mean embedding."""

    name = "distance_to_embedding"
    needs_embeddings = True

    def evaluate(self, labels, scores, features=None):
        labels = np.asarray(labels, dtype=bool)
        features = np.asarray(features, dtype=float)
        if not labels.any():
            return {"distance": None}
        centre = features[labels].mean(axis=0)
        order = np.argsort(-np.asarray(scores, dtype=float))[: int(labels.sum())]
        return {"distance": float(np.linalg.norm(features[order] - centre, axis=1).mean())}


_EVALUATIONS = {
    ModelEvaluationType.ROC_CURVE: ModelEvaluationRocCurve,
    ModelEvaluationType.DISTANCE_TO_EMBEDDING: ModelEvaluationDistanceToEmbedding,
    ModelEvaluationType.JACCARD: ModelEvaluationJaccard,
}


def evaluation_of(name: str) -> ModelEvaluation:
    try:
        return _EVALUATIONS[ModelEvaluationType(name)]()
    except ValueError:
        raise MediaDcrError.from_safe(f"Unsupported evaluation type: {name}") from None


@dataclass
class ModelEvaluationConfig:
    pre_scope_merge: list = field(default_factory=list)
    post_scope_merge: list = field(default_factory=list)

    @classmethod
    def with_stringified_types(cls, pre_scope_merge, post_scope_merge) -> "ModelEvaluationConfig":
        return cls([evaluation_of(name) for name in pre_scope_merge or []],
                   [evaluation_of(name) for name in post_scope_merge or []])


def roc_curve(labels, scores) -> dict:
    from sklearn import metrics

    labels = np.asarray(labels).astype(int)
    scores = np.asarray(scores, dtype=float)
    fpr, tpr, thresholds = metrics.roc_curve(labels, scores)
    reach = [float((scores >= threshold).sum() / len(scores)) for threshold in thresholds]
    return {
        "fpr": [float(value) for value in fpr],
        "tpr": [float(value) for value in tpr],
        "auc": float(metrics.auc(fpr, tpr)),
        "reach": reach,
        "test_set_size": int(len(labels)),
        "test_set_positive_examples_size": int(labels.sum()),
    }


def jaccard(labels, scores) -> dict:
    labels = np.asarray(labels).astype(bool)
    scores = np.asarray(scores, dtype=float)
    result = []
    for step in range(101):
        threshold = round(step * REACH_STEP, 2)
        predicted = scores > threshold
        union = int((labels | predicted).sum())
        result.append({"score": int((labels & predicted).sum()) / union if union else 0.0,
                       "threshold": threshold})
    return {"scores": result}


def calculate_quality_for_model(evaluations, labels, scores, features=None, parent=None) -> dict:
    """Evaluation name -> result, in the order given; evaluations that need embeddings run only
    when a feature matrix is given."""
    results = {}
    for evaluation in evaluations:
        if evaluation.needs_embeddings and features is None:
            continue
        with timer(evaluation.name, parent):
            results[evaluation.name] = evaluation.evaluate(labels, scores, features)
    return results
