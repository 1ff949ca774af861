"""Stand-in for the maker's utility package of the Python worker's image (its Spark part only)."""
