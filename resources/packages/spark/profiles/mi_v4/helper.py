"""What this build of the package computes differently from the other builds of the same source
tree (each build may replace this file and only this file)."""

# Scoring records carry no "seed_audience_size"; the available lookalike audiences report the seed
# users among the kept users ("num_audience_users_in_overlap") as their seed audience size.
SCORING_RECORDS_SEED_AUDIENCE_SIZE = False
