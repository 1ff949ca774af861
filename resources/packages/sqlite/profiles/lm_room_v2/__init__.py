"""The enclave package of lookalike-media rooms of versions 0 to 2 and of compute version 0: the
room's datasets ingested into SQLite, the relevant users and their overlap with the advertiser's
audiences, the overlap and segment insights, the lookalike model scoring the publisher's users in
one step, the activated audiences and the audience sizes. The room carries no settings file.
`room_version.VERSION` is the room version whose contracts the archive has."""

from . import insights_pandas, timing
from .db import *  # noqa: F401,F403
from .error import MediaDcrError
from .ingest import ingest_demographics, ingest_embeddings, ingest_segments
from .insights import compute_data_insights, prepare_advertiser_data_for_created_audiences
from .logger import configure_logger, get_logger
from .relevant_users import compute_relevant_users
from .room_scoring import score_users
from .room_version import VERSION
from .score_users import compute_audience_sizes, create_activated_audiences, prepare_training_data

if VERSION >= 2:
    from . import overlap
    from .ingest import ingest_audiences, ingest_matching
    from .insights import prepare_advertiser_data
else:
    from . import matching_info as overlap  # its compute_overlap reads the audiences from "matching.db"
    from .matching_info import ingest_matching_info, prepare_advertiser_data
    if VERSION == 0:
        from .matching_info import compute_data_insights  # noqa: F811  no minimum overlap size
