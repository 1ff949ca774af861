"""The room configuration document "lm_dcr_config.json"."""

import json
import os
from dataclasses import dataclass

from .error import MediaDcrError
from .logger import logger
from .model_quality import ModelEvaluationConfig, evaluation_from_type_name


@dataclass(frozen=True)
class Config:
    enable_debug_mode: bool
    enable_insights: bool
    enable_lookalike: bool
    enable_retargeting: bool
    enable_exclusion_targeting: bool
    hide_absolute_values_from_insights: bool
    model_evaluation: ModelEvaluationConfig | None


def load_config(path: str) -> Config:
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"Cannot load config from path '{path}' as it does not exist")
    with open(path) as source:
        document = json.load(source)
    evaluation = document.get("modelEvaluation")
    config = Config(
        enable_debug_mode=bool(document.get("enableDebugMode", False)),
        enable_insights=bool(document.get("enableInsights", False)),
        enable_lookalike=bool(document.get("enableLookalike", False)),
        enable_retargeting=bool(document.get("enableRetargeting", False)),
        enable_exclusion_targeting=bool(document.get("enableExclusionTargeting", False)),
        hide_absolute_values_from_insights=bool(document.get("hideAbsoluteValuesFromInsights", False)),
        model_evaluation=None if evaluation is None else ModelEvaluationConfig(
            pre_scope_merge=[evaluation_from_type_name(name) for name in evaluation.get("preScopeMerge", [])],
            post_scope_merge=[evaluation_from_type_name(name) for name in evaluation.get("postScopeMerge", [])],
        ),
    )
    logger.info(f"Configuration: {config}")
    return config
