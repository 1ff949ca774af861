"""The room version whose contracts this archive has: version 0 ingests the advertiser's audiences
together with the matching data into one "matching.db", writes the overlap statistics with the
overlap, and hides no overlap size in its insights."""

VERSION = 0
