"""The room's settings "lm_dcr_config.json" as the scripts of version-3 rooms read them: those of
version 2 plus exclusion targeting. The package's behaviour that differs between room versions
follows `VERSION`."""

import json
import os
from dataclasses import dataclass

from .error import MediaDcrError
from .logger import DEBUG_MODE_VARIABLE, get_logger
from . import model_quality

VERSION = 3


class ModelEvaluationConfig(model_quality.ModelEvaluationConfig):
    """The evaluations of a scoring run; both lists may be left out."""

    def __init__(self, pre_scope_merge=(), post_scope_merge=()):
        super().__init__(pre_scope_merge, post_scope_merge)


@dataclass
class Config:
    enable_debug_mode: bool
    enable_insights: bool
    enable_retargeting: bool
    enable_lookalike: bool
    hide_absolute_values_from_insights: bool
    model_evaluation: ModelEvaluationConfig | None
    enable_exclusion_targeting: bool


def load_config(path):
    """Reads the settings (every switch required) and sets the debug-mode variable of the process."""
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"Cannot load config from path '{path}' as it does not exist")
    with open(path) as source:
        document = json.load(source)
    get_logger().info("Config:\n" + json.dumps(document, indent=2))
    switches = {field: bool(document[member]) for member, field in (
        ("enableDebugMode", "enable_debug_mode"), ("enableInsights", "enable_insights"),
        ("enableRetargeting", "enable_retargeting"), ("enableLookalike", "enable_lookalike"),
        ("hideAbsoluteValuesFromInsights", "hide_absolute_values_from_insights"),
        ("enableExclusionTargeting", "enable_exclusion_targeting"))}
    evaluation = document.get("modelEvaluation")
    config = Config(**switches, model_evaluation=None if evaluation is None else (
        ModelEvaluationConfig.with_stringified_types(evaluation.get("preScopeMerge"),
                                                     evaluation.get("postScopeMerge"))))
    os.environ[DEBUG_MODE_VARIABLE] = "true" if config.enable_debug_mode else "false"
    return config
