"""The enclave package of media-insights rooms: ingestion of the room's datasets into SQLite, the
relevant publisher users, the overlap with the advertiser's audiences and its insights, the
lookalike model, and the activation of retarget, lookalike (and, from version 3, exclusion
targeting) audiences as user lists. `config.VERSION` is the newest room version whose behaviour
the archive has (version 1 rooms carry the version 2 package: their contracts are the same)."""

from . import insights_pandas, timing
from .activation import (RequestedAudience, compute_available_audiences, create_activated_audiences,
                         get_activated_audience, read_activated_audiences)
from .config import VERSION, Config, load_config
from .db import *  # noqa: F401,F403
from .error import MediaDcrError
from .ingest import ingest_audiences, ingest_demographics, ingest_embeddings, ingest_matching, ingest_segments
from .insights import compute_data_insights
from .logger import configure_logger, get_logger
from .model_quality import ModelEvaluationConfig, ModelEvaluationType
from .overlap import overlap_basic
from .relevant_users import compute_relevant_users
from .retarget import export_retarget_audience
from .score_users import ModelType, prepare_training_data, retrieve_model_quality_report, score_users

ModelEvaluationRocCurve = ModelEvaluationType.ROC_CURVE
ModelEvaluationJaccard = ModelEvaluationType.JACCARD
ModelEvaluationDistanceToEmbedding = ModelEvaluationType.DISTANCE_TO_EMBEDDING

if VERSION >= 3:
    from . import data_lab  # noqa: F401
    from .config import ModelEvaluationConfig  # noqa: F811  both lists optional
    from .exclusion_targeting import exclusion_targeting  # noqa: F401
