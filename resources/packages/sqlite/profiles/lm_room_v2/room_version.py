"""The room version whose contracts this archive has: version 2 (and compute version 0) ingests the
advertiser's audiences on their own; versions 0 and 1 ingest them together with the matching data
into one "matching.db"."""

VERSION = 2
