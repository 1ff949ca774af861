"""qj_media_dcr: the audience-builder computations that run inside the room's Python enclave on
Spark: data preparation, ingestion and insights, lookalike models, size estimates, audience
listings, user lists and the audience segmentation."""

from . import data_lab, timing, utils  # noqa: F401
from .ingest import *  # noqa: F401,F403
from .error import *  # noqa: F401,F403
from .activation import *  # noqa: F401,F403
from .score_users import *  # noqa: F401,F403
from .insights import *  # noqa: F401,F403
from .relevant_users import *  # noqa: F401,F403
from .overlap import *  # noqa: F401,F403
from .model_quality import *  # noqa: F401,F403
from .logger import *  # noqa: F401,F403
from .config import *  # noqa: F401,F403
from .audience import *  # noqa: F401,F403
from .segmentation import *  # noqa: F401,F403
from .estimate_audience_size import *  # noqa: F401,F403
from .data_attributes import *  # noqa: F401,F403
from .lookalike_audience_statistics import *  # noqa: F401,F403
from .versions import *  # noqa: F401,F403
from .rounding import *  # noqa: F401,F403
from .spark import *  # noqa: F401,F403
