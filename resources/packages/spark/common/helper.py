"""What this build of the package computes differently from the other builds of the same source
tree (each build may replace this file and only this file)."""

# Scoring records carry "seed_audience_size" (the label-1 users among all merged users), and the
# available lookalike audiences report it as their seed audience size. Without it, the records have
# no such member and the available audiences report the seed users among the kept users instead.
SCORING_RECORDS_SEED_AUDIENCE_SIZE = True
