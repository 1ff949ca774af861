"""Overlap and segment insights of the advertiser's audiences or of the activated lookalike
audiences: "overlap.json" (audience and overlap sizes) and "segments.json" (affinity tables per
audience and aggregation). Every published count is blurred (see `sql.COUNT_BLUR`)."""

import csv
import json
import os
import re
import secrets

from . import db, sql
from .error import MediaDcrError
from .logger import get_logger
from .timing import timed, with_timer_report

AUDIENCE_SEPARATOR = "@@"
AGGREGATION_COLUMNS = ("interest", "age", "gender")
RESULT_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_addressable_audience",
                  "addressable_audience_size", "count_users_overlap"]
DEMOGRAPHICS_AGGREGATIONS = [["interest"], ["age"], ["gender"], ["interest", "age"],
                             ["interest", "gender"], ["age", "gender"]]
# Users files of activated audiences are named by the activation step after request positions.
_USERS_FILE = re.compile(r"[A-Za-z0-9_][A-Za-z0-9_.-]*")


def split_audience_type(text):
    """(name, reach) of a modelled audience's type text "name@@reach"; (text, None) otherwise."""
    name, separator, reach = text.rpartition(AUDIENCE_SEPARATOR)
    if not separator:
        return text, None
    try:
        return name, float(reach)
    except ValueError:
        return text, None


@timed("prepare_advertiser_data")
def prepare_advertiser_data(output_dir, db_path, audiences_path, timer_ref=None):
    """The advertiser's (matching id, audience) codes and the size of every audience."""
    cursor, connection = db.create_cursor(db_path, output_dir)
    db.attach(cursor, audiences_path, "audiences")
    db.execute(cursor, "CREATE TABLE advertiser AS SELECT matching_id, audience_type FROM audiences.advertiser")
    db.execute(cursor, "CREATE INDEX advertiser_matching_id_index ON advertiser (matching_id)")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_index ON advertiser (audience_type)")
    db.execute(cursor, """
        CREATE TABLE advertiser_audience_type_count AS
        SELECT a.audience_type AS audience_type, m.audience_type AS audience_type_str,
               COUNT(*) AS audience_type_count
        FROM advertiser a JOIN audiences.audience_type_map m ON m.rowid = a.audience_type
        GROUP BY a.audience_type""")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_count_index "
                       "ON advertiser_audience_type_count (audience_type)")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_str_count_index "
                       "ON advertiser_audience_type_count (audience_type_str)")
    db.detach(cursor, "audiences")
    connection.commit()
    connection.close()


def prepare_advertiser_data_for_created_audiences(db_path, output_dir, created_audiences_dir,
                                                  created_audiences_config_path):
    """The activated audiences as advertiser audiences: the audience at position i has the code
    i, the type text "name@@reach" and its users as matching ids."""
    audiences = []
    if os.path.exists(created_audiences_config_path):
        with open(created_audiences_config_path) as source:
            audiences = json.load(source).get("activated_audiences") or []
    if not audiences:
        raise MediaDcrError.from_safe("There are no activated audiences to compute insights for")
    cursor, connection = db.create_cursor(db_path, output_dir)
    db.execute(cursor, "CREATE TABLE advertiser (matching_id TEXT, audience_type INTEGER)")
    db.execute(cursor, "CREATE TABLE advertiser_audience_type_count "
                       "(audience_type INTEGER, audience_type_str TEXT, audience_type_count INTEGER)")
    db.execute(cursor, "CREATE TABLE audience_type_map (audience_type TEXT NOT NULL UNIQUE)")
    for code, audience in enumerate(audiences):
        users_file = str(audience["users_file"])
        if not _USERS_FILE.fullmatch(users_file):
            raise MediaDcrError(safe_message="Invalid users file in the activated audiences",
                                unsafe_message=f"Invalid users file name {users_file!r}")
        type_text = f"{audience['audience_type']}{AUDIENCE_SEPARATOR}{audience['reach']}"
        db.execute(cursor, "CREATE TABLE audience_users (user_id TEXT)")
        db.import_csv_file(db_path, os.path.join(created_audiences_dir, users_file), "audience_users")
        db.execute(cursor, "INSERT INTO advertiser (matching_id, audience_type) "
                           "SELECT user_id, ? FROM audience_users", (code,))
        db.execute(cursor, "DROP TABLE audience_users")
        db.execute(cursor, "INSERT INTO advertiser_audience_type_count VALUES (?, ?, ?)",
                   (code, type_text, audience["num_users"]))
        db.execute(cursor, "INSERT INTO audience_type_map (rowid, audience_type) VALUES (?, ?)",
                   (code, type_text))
    db.execute(cursor, "CREATE INDEX advertiser_matching_id_index ON advertiser (matching_id)")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_index ON advertiser (audience_type)")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_count_index "
                       "ON advertiser_audience_type_count (audience_type)")
    db.execute(cursor, "CREATE INDEX advertiser_audience_type_count_str_index "
                       "ON advertiser_audience_type_count (audience_type_str)")
    connection.commit()
    connection.close()


class _RoundedCounts:
    """Counts rounded to multiples of the bucket size: halves away from zero in SQL, the
    publisher total in Python with halves to even."""

    writes_total = False

    def __init__(self, bucket):
        self.bucket = bucket
        self.sql = sql.create_round_integer_fn(bucket)

    def register(self, connection):
        pass

    def total(self, value):
        if not self.bucket:
            return value
        quotient, remainder = divmod(value, self.bucket)
        if 2 * remainder > self.bucket or (2 * remainder == self.bucket and quotient % 2):
            quotient += 1
        return quotient * self.bucket


class _NoisyCounts:
    """Counts with Laplace noise (the SQL function "add_noise"), or exact when switched off."""

    writes_total = True

    def __init__(self, include_noise):
        self.include_noise = include_noise

    def register(self, connection):
        db.create_udf_add_noise(connection, self.include_noise)

    @staticmethod
    def sql(expression):
        return f"add_noise({expression})"

    def total(self, value):
        return db.add_noise(value) if self.include_noise else db.no_noise(value)


if sql.COUNT_BLUR == "noise":

    def generate_seed():
        """The first 4 bytes of the hexadecimal "RESULT_HASH_HASH", unsigned little-endian."""
        return int.from_bytes(bytes.fromhex(os.environ["RESULT_HASH_HASH"])[:4], "little")

    @with_timer_report
    @timed("data_insights")
    def compute_data_insights(db_path, segments_path, relevant_users_path,
                              min_postmatch_postround_segment_size, min_overlap_size_in_statistics,
                              matching_path=None, demographics_path=None, round_floats_to=3,
                              output_dir="/output", drop_na_segments=True, store_results_as_csv=False,
                              aggregations_override=None, add_noise=True, timer_ref=None):
        # Seeded once per call from the task's result hash: a task run again gets the same noise.
        db.seed_noise(generate_seed())
        return _compute_data_insights(
            _NoisyCounts(add_noise), timer_ref, db_path, segments_path, relevant_users_path,
            min_postmatch_postround_segment_size, min_overlap_size_in_statistics, matching_path,
            demographics_path, round_floats_to, output_dir, drop_na_segments, store_results_as_csv,
            aggregations_override)

else:

    @with_timer_report
    @timed("data_insights")
    def compute_data_insights(db_path, segments_path, relevant_users_path,
                              min_postmatch_postround_segment_size, min_overlap_size_in_statistics,
                              round_counts_to, matching_path=None, demographics_path=None,
                              round_floats_to=3, output_dir="/output", drop_na_segments=True,
                              store_results_as_csv=False, aggregations_override=None, timer_ref=None):
        if (round_counts_to and min_overlap_size_in_statistics
                and min_overlap_size_in_statistics < round_counts_to):
            raise AssertionError("Min overlap by audience size must be at least the bucket size")
        return _compute_data_insights(
            _RoundedCounts(round_counts_to), timer_ref, db_path, segments_path, relevant_users_path,
            min_postmatch_postround_segment_size, min_overlap_size_in_statistics, matching_path,
            demographics_path, round_floats_to, output_dir, drop_na_segments, store_results_as_csv,
            aggregations_override)


def _write_json(path, value, indent=None):
    with open(path, "w") as target:
        json.dump(value, target, indent=indent)


def _compute_data_insights(blur, timer_ref, db_path, segments_path, relevant_users_path,
                           min_postmatch_postround_segment_size, min_overlap_size_in_statistics,
                           matching_path, demographics_path, round_floats_to, output_dir,
                           drop_na_segments, store_results_as_csv, aggregations_override):
    if isinstance(round_floats_to, bool) or not isinstance(round_floats_to, int):
        raise ValueError(f"round_floats_to must be an integer, not {round_floats_to!r}")
    logger = get_logger()
    cursor, connection = db.create_cursor(db_path, output_dir)
    blur.register(connection)
    with_demographics = demographics_path is not None
    aggregations = [list(aggregation) for aggregation in (
        aggregations_override or (DEMOGRAPHICS_AGGREGATIONS if with_demographics else [["interest"]]))]
    for aggregation in aggregations:
        if not aggregation or set(aggregation) - set(AGGREGATION_COLUMNS):
            raise ValueError(f"unsupported aggregation {aggregation!r}")
    min_segment_size = min_postmatch_postround_segment_size or 0
    min_overlap_size = min_overlap_size_in_statistics or 0
    # Only the activated (modelled) audiences carry their reach in the audience type text.
    modelled = cursor.execute("SELECT 1 FROM sqlite_master WHERE type = 'table' "
                              "AND name = 'audience_type_map'").fetchone() is not None

    db.attach(cursor, relevant_users_path, "relevant_users")
    db.attach(cursor, segments_path, "segments")
    if matching_path is not None:
        db.attach(cursor, matching_path, "matching")
    if with_demographics:
        db.attach(cursor, demographics_path, "demographics")

    with timer_ref.nested("publisher_base"):
        if matching_path is not None:
            matching_id = "p.matching_id"
            matching_join = "LEFT JOIN matching.publisher p ON p.user_id = r.user_id"
        else:
            matching_id, matching_join = "r.user_id", ""
        if with_demographics:
            interest, age, gender = "COALESCE(s.segment, -1)", "COALESCE(d.age, -1)", "COALESCE(d.gender, -1)"
            demographics_join = "LEFT JOIN demographics.demographics d ON d.user_id = r.user_id"
        else:
            interest, age, gender, demographics_join = "s.segment", "-2", "-2", ""
        db.execute(cursor, f"""
            CREATE TABLE publisher_base AS
            SELECT r.user_id AS user_id, {matching_id} AS matching_id, {interest} AS interest,
                   {age} AS age, {gender} AS gender
            FROM relevant_users.relevant_publisher_user_ids r
            {matching_join}
            LEFT JOIN segments.segments s ON s.user_id = r.user_id
            {demographics_join}""")
        db.execute(cursor, "CREATE INDEX publisher_base_matching_id_index ON publisher_base (matching_id)")
        for number, aggregation in enumerate(aggregations):
            db.execute(cursor, f"CREATE INDEX publisher_base_aggregation_{number}_index "
                               f"ON publisher_base ({', '.join(aggregation)}, user_id)")

    with timer_ref.nested("matching"):
        # The publisher base is read in its own order, each row looking up its advertiser rows by
        # their index; left to itself, SQLite walks it through an index of an aggregation and
        # fetches every row from somewhere else in the table. The groups come out of the
        # grouping's own sort, in the same order either way.
        db.execute(cursor, """
            CREATE TABLE matched AS
            SELECT MIN(pb.matching_id) AS matching_id, a.audience_type AS audience_type,
                   pb.interest AS interest, MIN(pb.age) AS age, MIN(pb.gender) AS gender
            FROM advertiser a JOIN publisher_base pb NOT INDEXED ON pb.matching_id = a.matching_id
            GROUP BY pb.user_id, a.audience_type, pb.interest""")
        db.execute(cursor, "CREATE INDEX matched_matching_id_index ON matched (matching_id)")
        db.execute(cursor, "CREATE INDEX matched_audience_type_index ON matched (audience_type, matching_id)")
        for number, aggregation in enumerate(aggregations):
            db.execute(cursor, f"CREATE INDEX matched_aggregation_{number}_index "
                               f"ON matched (audience_type, {', '.join(aggregation)}, matching_id)")

    with timer_ref.nested("count_audience"):
        db.execute(cursor, f"""
            CREATE TABLE matched_audience_type_count AS
            SELECT audience_type, COUNT(DISTINCT matching_id) AS audience_type_count_unrounded,
                   {blur.sql("COUNT(DISTINCT matching_id)")} AS audience_type_count
            FROM matched GROUP BY audience_type ORDER BY audience_type""")

    with timer_ref.nested("overlap_statistics"):
        statistics = []
        for audience_type, advertiser_size, overlap_size in cursor.execute(f"""
                SELECT c.audience_type_str, {blur.sql("c.audience_type_count")},
                       {blur.sql("COALESCE(m.audience_type_count_unrounded, 0)")}
                FROM advertiser_audience_type_count c
                LEFT JOIN matched_audience_type_count m ON m.audience_type = c.audience_type
                ORDER BY c.audience_type_str""").fetchall():
            # Blurred on their own (noise), the overlap could come out above the audience it is
            # part of.
            statistics.append({
                "audience_type": audience_type,
                "advertiser_size": advertiser_size,
                "overlap_size": min(overlap_size, advertiser_size) if overlap_size >= min_overlap_size else 0,
            })
        overlap = {"overlap_statistics": statistics}
        if not blur.writes_total:
            _write_json(os.path.join(output_dir, "overlap.json"), overlap, indent=2)

    with timer_ref.nested("count_total_publisher"):
        total = cursor.execute("SELECT COUNT(*) FROM relevant_users.relevant_publisher_user_ids").fetchone()[0]
        total_publisher = blur.total(total)
        if blur.writes_total:
            overlap["total_publisher"] = total_publisher
            _write_json(os.path.join(output_dir, "overlap.json"), overlap, indent=2)

    with timer_ref.nested("distinct_values"):
        possible_values = {"interest": [row[0] for row in cursor.execute(
            "SELECT DISTINCT segment FROM segments.segment_map ORDER BY segment")]}
        if with_demographics:
            for column in ("age", "gender"):
                possible_values[column] = [row[0] for row in cursor.execute(
                    f"SELECT DISTINCT {column} FROM demographics.{column}_map ORDER BY {column}")]

    audiences = cursor.execute("SELECT audience_type, audience_type_str FROM advertiser_audience_type_count "
                               "ORDER BY audience_type_str").fetchall()
    entries = {}
    csv_paths = {}
    for aggregation in aggregations:
        tags = {"aggregation": "-".join(aggregation)}
        groups = ", ".join(column if column in aggregation else f"-1 AS {column}"
                           for column in AGGREGATION_COLUMNS)
        group_by = ", ".join(aggregation)
        with timer_ref.nested("publisher_segment_count", tags=tags):
            db.execute(cursor, f"""
                CREATE TABLE publisher_segment_count AS
                SELECT {groups}, {blur.sql("COUNT(DISTINCT user_id)")} AS segment_count
                FROM publisher_base GROUP BY {group_by} ORDER BY {group_by}""")
        with timer_ref.nested("share_in_overlap", tags=tags):
            db.execute(cursor, f"""
                CREATE TABLE matched_segment_count AS
                SELECT audience_type, {groups}, {blur.sql("COUNT(DISTINCT matching_id)")} AS overlap_count
                FROM matched GROUP BY audience_type, {group_by} ORDER BY audience_type, {group_by}""")
            db.execute(cursor, """
                CREATE TABLE combined AS
                SELECT c.audience_type AS audience_type, g.interest AS interest, g.age AS age,
                       g.gender AS gender, g.segment_count AS addressable_audience_size,
                       COALESCE(o.overlap_count, 0) AS count_users_overlap,
                       COALESCE(g.segment_count * 1.0 / ?, 0) AS share_in_addressable_audience,
                       COALESCE(o.overlap_count * 1.0 / m.audience_type_count, 0.0) AS share_in_overlap,
                       CASE WHEN o.audience_type IS NULL THEN 0
                            ELSE COALESCE(m.audience_type_count_unrounded, 0) END AS matched_count
                FROM advertiser_audience_type_count c
                CROSS JOIN publisher_segment_count g
                LEFT JOIN matched_segment_count o
                       ON o.audience_type = c.audience_type AND o.interest = g.interest
                      AND o.age = g.age AND o.gender = g.gender
                LEFT JOIN matched_audience_type_count m ON m.audience_type = c.audience_type""",
                       (total_publisher,))
        with timer_ref.nested("affinity_ratio", tags=tags):
            if with_demographics:
                age_text = "COALESCE(am.age, 'N/A')"
                gender_text = "COALESCE(gm.gender, 'N/A')"
                demographics_maps = ("LEFT JOIN demographics.age_map am ON am.rowid = f.age "
                                     "LEFT JOIN demographics.gender_map gm ON gm.rowid = f.gender")
            else:
                age_text = gender_text = "'N/A'"
                demographics_maps = ""
            drop_na = ("AND f.interest IS NOT NULL AND COALESCE(sm.segment, 'N/A') != 'N/A'"
                       if drop_na_segments and "interest" in aggregation else "")
            rows = cursor.execute(f"""
                WITH filtered AS (
                    SELECT *, share_in_overlap / NULLIF(share_in_addressable_audience, 0) AS affinity_ratio
                    FROM combined)
                SELECT f.audience_type, COALESCE(sm.segment, 'N/A') AS interest, {age_text} AS age,
                       {gender_text} AS gender, ROUND(f.affinity_ratio, ?), ROUND(f.share_in_overlap, ?),
                       ROUND(f.share_in_addressable_audience, ?), f.addressable_audience_size,
                       f.count_users_overlap
                FROM filtered f
                LEFT JOIN segments.segment_map sm ON sm.rowid = f.interest
                {demographics_maps}
                WHERE f.count_users_overlap >= ? AND f.matched_count >= ?
                  AND f.affinity_ratio IS NOT NULL {drop_na}
                ORDER BY f.audience_type, interest, age, gender""",
                (round_floats_to, round_floats_to, round_floats_to, min_segment_size, min_overlap_size),
            ).fetchall()
        by_audience = {}
        for row in rows:
            texts = dict(zip(AGGREGATION_COLUMNS, row[1:4]))
            by_audience.setdefault(row[0], []).append(
                [texts[column] for column in aggregation] + [float(row[4]), float(row[5]), float(row[6]),
                                                             int(row[7]), int(row[8])])
        for code, type_text in audiences:
            name = split_audience_type(type_text)[0] if modelled else type_text
            audience_rows = by_audience.get(code, [])
            entries.setdefault(type_text, []).append({
                "id": secrets.token_hex(32),
                "aggregation": [{"column": column, "possible_values": possible_values.get(column, [])}
                                for column in aggregation],
                "audience_type": name,
                "columns": aggregation + RESULT_COLUMNS,
                "rows": audience_rows,
            })
            paths = csv_paths.setdefault(type_text, [])
            if store_results_as_csv:
                # Named by the audience code: advertiser texts never become file names.
                path = os.path.join(output_dir, f"audience-{code}_{'-'.join(aggregation)}.csv")
                with open(path, "w", newline="") as target:
                    writer = csv.writer(target)
                    writer.writerow(aggregation + RESULT_COLUMNS)
                    writer.writerows(audience_rows)
                paths.append(path)
        with timer_ref.nested("cleanup", tags=tags):
            for table in ("publisher_segment_count", "matched_segment_count", "combined"):
                db.execute(cursor, f"DROP TABLE {table}")
        logger.debug("Aggregation %s: %d rows", group_by, len(rows))

    with timer_ref.nested("write_segments"):
        result = []
        for type_text, audience_entries in entries.items():
            name, reach = split_audience_type(type_text) if modelled else (type_text, None)
            audience = {"audience_type": name, "aggregations": audience_entries}
            if reach is not None:
                audience["reach"] = reach
            result.append(audience)
        _write_json(os.path.join(output_dir, "segments.json"), {"audiences": result})
    return csv_paths
