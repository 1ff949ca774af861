"""The room version whose contracts this archive has: version 1 ingests the advertiser's audiences
together with the matching data into one "matching.db"."""

VERSION = 1
