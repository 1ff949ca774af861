"""Data-lab computations; the media-insights computations use none of them."""
