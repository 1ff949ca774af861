"""qj_media_dcr: the media-insights computations that run inside the room's Python enclave on
Spark: ingestion, relevant users, overlap, insights, lookalike scoring, model quality, available
audiences and activation."""

from . import data_lab, utils
from .activation import (RequestedAudience, compute_available_audiences, create_activated_audiences,
                         get_activated_audience)
from .config import Config, load_config
from .error import MediaDcrError
from .ingest import ingest_audiences, ingest_demographics, ingest_embeddings, ingest_matching, ingest_segments
from .insights import compute_data_insights
from .model_quality import (ModelEvaluationConfig, ModelEvaluationDistanceToEmbedding, ModelEvaluationJaccard,
                            ModelEvaluationRocCurve, retrieve_model_quality_report)
from .overlap import overlap_basic
from .relevant_users import compute_relevant_users
from .score_users import ModelType, prepare_training_data, score_users

__all__ = [
    "Config", "MediaDcrError", "ModelEvaluationConfig", "ModelEvaluationDistanceToEmbedding",
    "ModelEvaluationJaccard", "ModelEvaluationRocCurve", "ModelType", "RequestedAudience",
    "compute_available_audiences", "compute_data_insights", "compute_relevant_users",
    "create_activated_audiences", "get_activated_audience", "ingest_audiences", "ingest_demographics",
    "ingest_embeddings", "ingest_matching", "ingest_segments", "load_config", "overlap_basic",
    "prepare_training_data", "retrieve_model_quality_report", "score_users", "utils",
]
