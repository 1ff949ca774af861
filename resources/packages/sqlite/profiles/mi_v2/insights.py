"""Segment insights of the advertiser's audiences: per audience and aggregation of the publisher's
interest (segment), age and gender, the affinity of the audience's matched users to each group,
written to "segments.json". Every published count carries Laplace noise."""

import csv
import json
import os
import secrets

from . import db
from .overlap import blur
from .timing import timed, with_timer_report

AUDIENCE_SEPARATOR = "@@"
AGGREGATION_COLUMNS = ("interest", "age", "gender")
SHARE_COLUMNS = ["affinity_ratio", "share_in_overlap", "share_in_addressable_audience"]
COUNT_COLUMNS = ["addressable_audience_size", "count_users_overlap"]
DEMOGRAPHICS_AGGREGATIONS = [["interest"], ["age"], ["gender"], ["interest", "age"],
                             ["interest", "gender"], ["age", "gender"]]


def split_audience_type(name):
    """(name, reach) of a stored audience name "name@@reach"; (name, None) without the separator."""
    if AUDIENCE_SEPARATOR not in name:
        return name, None
    base, reach = name.split(AUDIENCE_SEPARATOR, 1)
    return base, float(reach)


def _possible_values(cursor, with_demographics):
    values = {"interest": [row[0] for row in cursor.execute(
        "SELECT segment FROM segments.segment_map ORDER BY segment")]}
    for column in ("age", "gender"):
        values[column] = [row[0] for row in cursor.execute(
            f"SELECT {column} FROM demographics.{column}_map ORDER BY {column}")] if with_demographics else []
    return values


@with_timer_report
@timed("data_insights")
def compute_data_insights(db_path, segments_path, relevant_users_path, overlap_path, matching_path,
                          audiences_path, min_postmatch_postround_segment_size, min_overlap_size_in_statistics,
                          demographics_path=None, round_floats_to=3, output_dir="/output",
                          drop_na_segments=True, store_results_as_csv=False, add_noise=True,
                          hide_absolute_values_from_insights=False, timer_ref=None):
    noisy = blur(add_noise)
    cursor, connection = db.create_cursor(db_path, output_dir)
    db.create_udf_add_noise(connection, add_noise)
    with_demographics = demographics_path is not None
    aggregations = DEMOGRAPHICS_AGGREGATIONS if with_demographics else [["interest"]]
    min_segment_size = min_postmatch_postround_segment_size or 0
    min_overlap_size = min_overlap_size_in_statistics or 0
    for path, alias in ((relevant_users_path, "relevant_users"), (segments_path, "segments"),
                        (overlap_path, "overlap"), (demographics_path, "demographics")):
        if path is not None:
            db.attach(cursor, path, alias)

    with timer_ref.nested("publisher_base"):
        if with_demographics:
            interest, age, gender = "COALESCE(s.segment, -1)", "COALESCE(d.age, -1)", "COALESCE(d.gender, -1)"
            demographics_join = "LEFT JOIN demographics.demographics d ON d.user_id = r.user_id"
        else:
            interest, age, gender, demographics_join = "s.segment", "-2", "-2", ""
        db.execute(cursor, f"""
            CREATE TABLE publisher_base AS
            SELECT r.user_id AS user_id, {interest} AS interest, {age} AS age, {gender} AS gender
            FROM relevant_users.relevant_publisher_user_ids r
            LEFT JOIN segments.segments s ON s.user_id = r.user_id
            {demographics_join}""")
        db.execute(cursor, "CREATE INDEX publisher_base_user_id_index ON publisher_base (user_id)")
        db.execute(cursor, """
            CREATE TABLE matched_base AS
            SELECT m.audience_type AS audience_type, pb.*
            FROM publisher_base pb JOIN overlap.matched m ON m.user_id = pb.user_id""")
        db.execute(cursor, """
            CREATE TABLE matched_count AS
            SELECT c.audience_type AS audience_type,
                   (SELECT COUNT(DISTINCT user_id) FROM matched_base b WHERE b.audience_type = c.audience_type)
                       AS exact_count
            FROM overlap.advertiser_audience_type_count c ORDER BY c.audience_type""")
        db.execute(cursor, "ALTER TABLE matched_count ADD COLUMN noisy_count INTEGER")
        for (code, exact) in cursor.execute("SELECT audience_type, exact_count FROM matched_count").fetchall():
            db.execute(cursor, "UPDATE matched_count SET noisy_count = ? WHERE audience_type = ?",
                       (noisy(exact), code))
        total = cursor.execute("SELECT COUNT(*) FROM relevant_users.relevant_publisher_user_ids").fetchone()[0]
        total_publisher = noisy(total)

    possible_values = _possible_values(cursor, with_demographics)
    audiences = cursor.execute("SELECT rowid, audience_type FROM overlap.audience_type_map "
                               "ORDER BY audience_type").fetchall()
    codes = {code for (code,) in cursor.execute("SELECT audience_type FROM overlap.advertiser_audience_type_count")}
    audiences = [(code, name) for code, name in audiences if code in codes]
    result_columns = SHARE_COLUMNS + ([] if hide_absolute_values_from_insights else COUNT_COLUMNS)
    records = {code: [] for code, _ in audiences}
    for number, aggregation in enumerate(aggregations):
        tags = {"aggregation": "-".join(aggregation)}
        groups = ", ".join(column if column in aggregation else f"-1 AS {column}" for column in AGGREGATION_COLUMNS)
        group_by = ", ".join(aggregation)
        with timer_ref.nested("counts", tags=tags):
            db.execute(cursor, f"""
                CREATE TABLE addressable AS
                SELECT {groups}, add_noise(COUNT(DISTINCT user_id)) AS size
                FROM publisher_base GROUP BY {group_by} ORDER BY {group_by}""")
            db.execute(cursor, f"""
                CREATE TABLE overlapping AS
                SELECT audience_type, {groups}, add_noise(COUNT(DISTINCT user_id)) AS size
                FROM matched_base GROUP BY audience_type, {group_by} ORDER BY audience_type, {group_by}""")
        with timer_ref.nested("affinity", tags=tags):
            if with_demographics:
                age, gender = "COALESCE(am.age, 'N/A')", "COALESCE(gm.gender, 'N/A')"
                maps = ("LEFT JOIN demographics.age_map am ON am.rowid = x.age "
                        "LEFT JOIN demographics.gender_map gm ON gm.rowid = x.gender")
            else:
                age = gender = "'N/A'"
                maps = ""
            drop_na = ("AND x.interest IS NOT NULL AND COALESCE(sm.segment, 'N/A') != 'N/A'"
                       if drop_na_segments and "interest" in aggregation else "")
            rows = cursor.execute(f"""
                WITH combined AS (
                    SELECT c.audience_type, g.interest, g.age, g.gender,
                           g.size AS addressable_audience_size, COALESCE(o.size, 0) AS count_users_overlap,
                           g.size * 1.0 / NULLIF(?, 0) AS share_in_addressable_audience,
                           COALESCE(COALESCE(o.size, 0) * 1.0 / NULLIF(c.noisy_count, 0), 0.0) AS share_in_overlap,
                           c.exact_count
                    FROM matched_count c CROSS JOIN addressable g
                    LEFT JOIN overlapping o ON o.audience_type = c.audience_type AND o.interest IS g.interest
                          AND o.age = g.age AND o.gender = g.gender),
                x AS (SELECT *, share_in_overlap / NULLIF(share_in_addressable_audience, 0) AS affinity_ratio
                      FROM combined)
                SELECT x.audience_type, COALESCE(sm.segment, 'N/A'), {age}, {gender},
                       ROUND(x.affinity_ratio, ?), ROUND(x.share_in_overlap, ?), ROUND(x.share_in_addressable_audience, ?),
                       x.addressable_audience_size, x.count_users_overlap
                FROM x LEFT JOIN segments.segment_map sm ON sm.rowid = x.interest {maps}
                WHERE x.count_users_overlap >= ? AND x.exact_count >= ? AND x.affinity_ratio IS NOT NULL {drop_na}
                ORDER BY x.audience_type, 2, 3, 4""",
                (total_publisher, round_floats_to, round_floats_to, round_floats_to, min_segment_size,
                 min_overlap_size)).fetchall()
            for table in ("addressable", "overlapping"):
                db.execute(cursor, f"DROP TABLE {table}")
        by_audience = {}
        for row in rows:
            texts = dict(zip(AGGREGATION_COLUMNS, row[1:4]))
            values = [texts[column] for column in aggregation] + [float(value) for value in row[4:7]]
            if not hide_absolute_values_from_insights:
                values += [int(row[7]), int(row[8])]
            by_audience.setdefault(row[0], []).append(values)
        for code, name in audiences:
            audience_rows = by_audience.get(code, [])
            records[code].append({
                "id": secrets.token_hex(32),
                "aggregation": [{"column": column, "possible_values": possible_values[column]}
                                for column in aggregation],
                "audience_type": split_audience_type(name)[0],
                "rows": audience_rows,
                "columns": aggregation + result_columns,
            })
            if store_results_as_csv:
                # Named by the audience's code: the advertiser's names never become file names.
                with open(os.path.join(output_dir, f"insights_{code}_{number}.csv"), "w", newline="") as target:
                    writer = csv.writer(target)
                    writer.writerow(aggregation + result_columns)
                    writer.writerows(audience_rows)

    result = []
    for code, name in audiences:
        base, reach = split_audience_type(name)
        entry = {"audience_type": base, "aggregations": records[code]}
        if reach is not None:
            entry["reach"] = reach
        result.append(entry)
    document = {"audiences": result} if hide_absolute_values_from_insights else {
        "total_publisher": total_publisher, "audiences": result}
    connection.close()
    with open(os.path.join(output_dir, "segments.json"), "w") as target:
        json.dump(document, target)
