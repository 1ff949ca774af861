"""The scoring of the rooms that train and score in one computation: the training data is written
to a scratch directory beside the work database and removed afterwards, so that the node's result
holds only the scored users and their description."""

import os
import shutil
import tempfile

from . import score_users as scoring


def score_users(db_path, output_dir, relevant_users_path, segments_path, matching_db_path, merged_db_path,
                embeddings_path=None, demographics_path=None, top_x_ratio=0.3):
    """Prepares the training data from the ingested datasets and the overlap, then trains the
    models and writes the scored users of every audience type into `output_dir`."""
    scratch = tempfile.mkdtemp(prefix="training_data_", dir=os.path.dirname(os.path.abspath(db_path)))
    try:
        scoring.prepare_training_data(
            db_path=db_path,
            segments_file=segments_path,
            merged_db_path=merged_db_path,
            relevant_users_path=relevant_users_path,
            matching_db_path=matching_db_path,
            output_dir=scratch,
            demographics_file=demographics_path,
            embeddings_file=embeddings_path,
        )
        scoring.score_users(output_dir=output_dir, training_data_dir_path=scratch, top_x_ratio=top_x_ratio)
    finally:
        shutil.rmtree(scratch, ignore_errors=True)
