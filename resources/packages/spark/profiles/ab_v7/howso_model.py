"""The lookalike model served by the Howso Engine: a trainee trained on the balanced rows, saved in
the temporary directory so that every scoring task can load it."""

import os
import secrets


class Howso:
    def __init__(self, path: str, context_features: list, action_features: list):
        self.path = path
        self.context_features = context_features
        self.action_features = action_features

    @classmethod
    def fit(cls, rows, label: str, temp_dir: str) -> "Howso":
        """`rows`: a pandas frame of the features and the label column."""
        from howso.engine import Trainee
        from howso.utilities import infer_feature_attributes

        context = [column for column in rows.columns if column != label]
        features = infer_feature_attributes(rows)
        trainee = Trainee(features=features)
        try:
            trainee.train(rows)
            trainee.analyze(context_features=context, action_features=[label])
            path = os.path.join(temp_dir, f"trainee-{secrets.token_hex(16)}.caml")
            trainee.save(path)
        finally:
            if hasattr(trainee, "release_resources"):
                trainee.release_resources()
        return cls(path, context, [label])

    def spec(self) -> dict:
        """What a scoring task needs: the saved trainee's path and the two feature lists."""
        return {"path": self.path, "context_features": self.context_features, "action_features": self.action_features}


def predict_proba_true(spec: dict, rows) -> list:
    """The probability of the label value "1" for every row (0 when the engine gives none), from the
    trainee that `spec` names."""
    from howso.engine import load_trainee

    trainee = load_trainee(spec["path"])
    try:
        reaction = trainee.react(rows[spec["context_features"]], context_features=spec["context_features"],
                                 action_features=spec["action_features"],
                                 details={"categorical_action_probabilities": True})
        label = spec["action_features"][0]
        return [float((entry.get(label) or {}).get("1", 0.0))
                for entry in reaction["details"]["categorical_action_probabilities"]]
    finally:
        if hasattr(trainee, "release_resources"):
            trainee.release_resources()
