"""Overlap of the publisher's matching table with the advertiser's audiences, and its noisy
statistics "overlap.json"."""

import json
import os

from . import db
from .timing import timed, with_timer_report


def generate_seed():
    """The first 4 bytes of the task's hexadecimal "RESULT_HASH_HASH", read little-endian: the
    same task always draws the same noise."""
    digest = bytes.fromhex(os.environ["RESULT_HASH_HASH"])
    if len(digest) < 4:
        raise ValueError("RESULT_HASH_HASH must hold at least four bytes")
    return int.from_bytes(digest[:4], "little")


def blur(add_noise):
    """The count blurring of a noisy computation, its generator seeded for this task."""
    if not add_noise:
        return db.no_noise
    db.seed_noise(generate_seed())
    return db.add_noise


@with_timer_report
@timed("overlap_basic")
def overlap_basic(db_path, matching_path, audiences_path, min_overlap_size_in_statistics=None,
                  output_dir="/output", add_noise=True, hide_absolute_values_from_insights=False,
                  timer_ref=None):
    noisy = blur(add_noise)
    min_overlap = min_overlap_size_in_statistics or 0
    cursor, connection = db.create_cursor(db_path, output_dir)
    db.attach(cursor, matching_path, "matching")
    db.attach(cursor, audiences_path, "audiences")
    with timer_ref.nested("match"):
        # One row per user and audience: a user reached through several matching ids counts once.
        db.execute(cursor, """
            CREATE TABLE matched AS
            SELECT p.user_id AS user_id, a.audience_type AS audience_type, MIN(p.matching_id) AS matching_id
            FROM matching.publisher p JOIN audiences.advertiser a ON a.matching_id = p.matching_id
            GROUP BY p.user_id, a.audience_type""")
        db.execute(cursor, "CREATE INDEX matched_user_id_index ON matched (user_id)")
        db.execute(cursor, "CREATE INDEX matched_audience_type_index ON matched (audience_type, user_id)")
    with timer_ref.nested("count"):
        db.execute(cursor, """
            CREATE TABLE advertiser_audience_type_count AS
            SELECT audience_type, COUNT(*) AS audience_type_count
            FROM audiences.advertiser GROUP BY audience_type""")
        db.execute(cursor, "CREATE TABLE audience_type_map (audience_type TEXT)")
        db.execute(cursor, "INSERT INTO audience_type_map (rowid, audience_type) "
                           "SELECT rowid, audience_type FROM audiences.audience_type_map ORDER BY rowid")
        db.execute(cursor, "CREATE INDEX audience_type_map_index ON audience_type_map (audience_type)")
        counts = cursor.execute("""
            SELECT m.audience_type, c.audience_type_count,
                   (SELECT COUNT(*) FROM matched o WHERE o.audience_type = c.audience_type)
            FROM advertiser_audience_type_count c JOIN audience_type_map m ON m.rowid = c.audience_type
            ORDER BY m.audience_type""").fetchall()
    with timer_ref.nested("statistics"):
        db.execute(cursor, "CREATE TABLE overlap_statistics "
                           "(audience_type TEXT, advertiser_size INTEGER, overlap_size INTEGER)")
        statistics = []
        for audience_type, advertiser_count, matched_count in counts:
            advertiser_size = noisy(advertiser_count)
            overlap_size = noisy(matched_count)
            if overlap_size < min_overlap:
                overlap_size = 0
            db.execute(cursor, "INSERT INTO overlap_statistics VALUES (?, ?, ?)",
                       (audience_type, advertiser_size, overlap_size))
            entry = {"audience_type": audience_type}
            if not hide_absolute_values_from_insights:
                entry["advertiser_size"] = advertiser_size
                entry["overlap_size"] = min(overlap_size, advertiser_size)
            statistics.append(entry)
    for alias in ("matching", "audiences"):
        db.detach(cursor, alias)
    connection.commit()
    connection.close()
    with open(os.path.join(output_dir, "overlap.json"), "w") as target:
        json.dump({"overlap_statistics": statistics}, target, indent=2)
