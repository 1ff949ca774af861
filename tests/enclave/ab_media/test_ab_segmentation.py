"""The segmentation graph on small tables in this process: every leaf, filter and combinator, the
order rules, the reach cut, and audience references that form a cycle."""

import json

import pandas as pd
import pytest

import ab_world as world
from ab_enclave import write_table

# user, age, gender, segments
PUBLISHER = [
    ("u1", "18-24", "f", ["sport", "news"]),
    ("u2", "25-34", "m", ["sport"]),
    ("u3", None, "f", ["news"]),
    ("u4", "18-24", "", None),
    ("u5", "25-34", "m", []),
    ("u6", "35-44", "f", ["travel", "sport"]),
]
OVERLAP = [("u1", "A"), ("u2", "A"), ("u3", "A"), ("u2", "B"), ("u6", "B")]
LOOKALIKE = [("u6", 0.9), ("u1", 0.8), ("u4", 0.7), ("u5", 0.2)]


@pytest.fixture(scope="module")
def leaves(qj, spark):
    schema = "user_id string, scope string, age string, gender string, segments array<string>"
    users = spark.createDataFrame([(user, "NO_SCOPE", age, gender, segments) for user, age, gender, segments in PUBLISHER],
                                  schema).cache()
    attributes = {user: (age, gender, segments) for user, age, gender, segments in PUBLISHER}
    overlap = spark.createDataFrame(
        [(user, kind, "m" + user, *attributes[user]) for user, kind in OVERLAP],
        "user_id string, audience_type string, matching_id string, age string, gender string, segments array<string>")
    scored = spark.createDataFrame(LOOKALIKE, "user_id string, score double")
    return qj.LeafDatasets(overlap, users, scored)


def users_of(qj, leaves, target, *audiences):
    request = qj.RequestedAudience.from_json(json.loads(world.payload(target, *audiences)))
    graph = qj.create_segmentation_graph(request.target_ref, request.audiences_by_id())
    result = graph.run(leaves)
    assert result.columns == ["user_id"]
    return sorted(row[0] for row in result.collect())


A = world.advertiser("a", "A")
B = world.advertiser("b", "B")


@pytest.mark.parametrize("filters, expected", [
    (world.group("and", world.where("age", "contains_any_of", "18-24", "35-44")), ["u1", "u4", "u6"]),
    (world.group("and", world.where("age", "contains_none_of", "18-24")), ["u2", "u5", "u6"]),
    (world.group("and", world.where("gender", "contains_all_of", "f")), ["u1", "u3", "u6"]),
    (world.group("and", world.where("gender", "empty")), ["u4"]),
    (world.group("and", world.where("age", "not_empty")), ["u1", "u2", "u4", "u5", "u6"]),
    (world.group("and", world.where("segments", "contains_any_of", "news", "travel")), ["u1", "u3", "u6"]),
    (world.group("and", world.where("segments", "contains_none_of", "news")), ["u2", "u5", "u6"]),
    (world.group("and", world.where("segments", "contains_all_of", "sport", "news")), ["u1"]),
    (world.group("and", world.where("segments", "empty")), ["u4", "u5"]),
    (world.group("and", world.where("segments", "not_empty")), ["u1", "u2", "u3", "u6"]),
    (world.group("and", world.where("gender", "contains_any_of", "f"), world.where("segments", "contains_any_of", "sport")),
     ["u1", "u6"]),
    (world.group("or", world.where("gender", "contains_any_of", "m"), world.where("segments", "contains_all_of", "news")),
     ["u1", "u2", "u3", "u5"]),
])
def test_filters_on_all_publisher_users(qj, leaves, filters, expected):
    assert users_of(qj, leaves, "r", world.rulebased("r", "ALL_PUBLISHER_USERS", filters=filters)) == expected


def test_leaves_and_combinators(qj, leaves):
    everyone = [user for user, *_ in PUBLISHER]
    assert users_of(qj, leaves, "r", world.rulebased("r", "ALL_PUBLISHER_USERS")) == everyone
    assert users_of(qj, leaves, "a", A) == ["u1", "u2", "u3"]
    assert users_of(qj, leaves, "r", A, world.rulebased("r", "a")) == ["u1", "u2", "u3"]
    combine = [{"source_ref": "b", "operator": "union"}]
    assert users_of(qj, leaves, "r", A, B, world.rulebased("r", "a", combine=combine)) == ["u1", "u2", "u3", "u6"]
    combine = [{"source_ref": "b", "operator": "intersect"}]
    assert users_of(qj, leaves, "r", A, B, world.rulebased("r", "a", combine=combine)) == ["u2"]
    combine = [{"source_ref": "b", "operator": "diff"}]
    assert users_of(qj, leaves, "r", A, B, world.rulebased("r", "a", combine=combine)) == ["u1", "u3"]
    combine = [{"source_ref": "ALL_PUBLISHER_USERS", "operator": "diff",
                "filters": world.group("and", world.where("gender", "contains_any_of", "f"))}]
    assert users_of(qj, leaves, "r", world.rulebased("r", "ALL_PUBLISHER_USERS", combine=combine)) == ["u2", "u4", "u5"]
    combine = [{"source_ref": "b", "operator": "union"}, {"source_ref": "ALL_PUBLISHER_USERS", "operator": "union",
                                                          "filters": world.group("and", world.where("age", "empty"))}]
    filters = world.group("and", world.where("segments", "contains_any_of", "news"))
    assert users_of(qj, leaves, "r", A, B, world.rulebased("r", "a", filters=filters, combine=combine)) == [
        "u1", "u2", "u3", "u6"]


@pytest.mark.parametrize("operators, message", [
    (["union", "intersect"], "If the first combinator is 'CombinatorOp.UNION', any subsequent one cannot be "
                             "'CombinatorOp.INTERSECT'"),
    (["diff", "diff"], "There can only be a single combinator if the first operator is 'setdiff'"),
    (["union", "diff"], "If the first combinator is 'CombinatorOp.UNION', any subsequent one cannot be "
                        "'CombinatorOp.DIFF'"),
    (["union", "union", "union"], None),
    (["intersect", "intersect"], None),
])
def test_combinator_order(qj, leaves, operators, message):
    audience = world.rulebased("r", "a", combine=[{"source_ref": "b", "operator": op} for op in operators])
    if message is None:
        users_of(qj, leaves, "r", A, B, audience)
        return
    with pytest.raises(qj.MediaDcrError) as error:
        users_of(qj, leaves, "r", A, B, audience)
    assert error.value.safe_str() == message


@pytest.mark.parametrize("audiences, target, message", [
    ([world.rulebased("r", "missing")], "r", "Audience with id missing not found in list of audiences"),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("gender", "contains_all_of", "f", "m")))],
     "r", "Attributes 'age' or 'gender' cannot be filtered with 'contains_all_of' when passing multiple values. "
          "Each user can only have one 'age' or 'gender' value."),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("age", "unknown")))],
     "r", "Unknown filter condition 'FilterOp.UNKNOWN'"),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("unknown", world.where("age", "empty")))],
     "r", "Unknown boolean operator in filter: 'BooleanOp.UNKNOWN'"),
    ([A, world.rulebased("r", "a", combine=[{"source_ref": "a", "operator": "unknown"}])], "r",
     "Unknown join type: 'unknown'"),
    ([world.rulebased("r", "s"), world.rulebased("s", "t"), world.rulebased("t", "r")], "r",
     "Audiences refer to one another in a cycle: r -> s -> t -> r"),
    ([A, world.rulebased("r", "a", combine=[{"source_ref": "r", "operator": "union"}])], "r",
     "Audiences refer to one another in a cycle: r -> r"),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("income", "empty")))],
     "r", "Attribute 'income' is not available for filtering (attributes: 'age', 'gender', 'segments')"),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("user_id", "contains_any_of", "u1")))],
     "r", "Attribute 'user_id' is not available for filtering (attributes: 'age', 'gender', 'segments')"),
    ([world.lookalike("l", "a", 50), world.rulebased("r", "l", filters=world.group("and", world.where("score", "empty")))],
     "r", "Attribute 'score' is not available for filtering (attributes: 'age', 'gender', 'segments')"),
    ([world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("segments", "contains_any_of")))],
     "r", "Filter 'contains_any_of' on attribute 'segments' needs at least one value"),
])
def test_definition_failures(qj, leaves, audiences, target, message):
    with pytest.raises(qj.MediaDcrError) as error:
        users_of(qj, leaves, target, *audiences)
    assert error.value.safe_str() == message


def test_union_needs_the_same_columns(qj, leaves):
    overlap = leaves.overlap.drop("segments")
    union = [A, world.rulebased("r", "a", combine=[{"source_ref": "ALL_PUBLISHER_USERS", "operator": "union"}])]
    with pytest.raises(qj.MediaDcrError) as error:
        users_of(qj, qj.LeafDatasets(overlap, leaves.all_publisher_users), "r", *union)
    assert error.value.safe_str() == ("Audiences cannot be combined as they don't share the same columns: "
                                      "['user_id', 'age', 'gender'], ['user_id', 'age', 'gender', 'segments']")


def test_attribute_names_and_values_are_data(qj, leaves):
    """Names that would be expressions or paths select no column; values are literals."""
    for attribute in ("age` OR 1=1 --", "segments.x", "age OR true"):
        audience = world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where(attribute, "empty")))
        with pytest.raises(qj.MediaDcrError):
            users_of(qj, leaves, "r", audience)
    audience = world.rulebased("r", "ALL_PUBLISHER_USERS",
                               filters=world.group("or", world.where("gender", "contains_any_of", "f' OR '1'='1")))
    assert users_of(qj, leaves, "r", audience) == []


def test_lookalike_reach(qj, leaves, spark):
    # 4 lookalike users of 6: reach 50 selects (0.5 / (4/6)) * 4 = 3 users, the best three
    lookalike = world.lookalike("l", "a", 50)
    assert users_of(qj, leaves, "l", A, lookalike) == ["u1", "u4", "u6"]
    assert users_of(qj, leaves, "l", world.lookalike("l", "a", 0)) == []
    assert users_of(qj, leaves, "l", world.lookalike("l", "a", 100)) == ["u1", "u4", "u5", "u6"]
    filters = world.group("and", world.where("gender", "contains_any_of", "f"))
    assert users_of(qj, leaves, "r", lookalike, world.rulebased("r", "l", filters=filters)) == ["u1", "u6"]
    no_lookalike = qj.LeafDatasets(leaves.overlap, leaves.all_publisher_users)
    with pytest.raises(qj.MediaDcrError) as error:
        users_of(qj, no_lookalike, "l", lookalike)
    assert error.value.safe_str() == "No lookalike users available"


@pytest.mark.parametrize("reach, lookalike_users, population, selected", [
    (3, 31, 1000, 29),
    (10, 300, 1000, 100),
    (100, 300, 1000, 300),
    (50, 0, 0, 0),
])
def test_reach_cut_counts(qj, spark, reach, lookalike_users, population, selected):
    users = spark.createDataFrame([(f"u{index}", "NO_SCOPE") for index in range(population)], "user_id string, scope string")
    scored = spark.createDataFrame([(f"u{index}", 1.0 - index / 1000) for index in range(lookalike_users)],
                                   "user_id string, score double")
    node = qj.ReachFilterNode(reach, qj.LookalikeUsersLeaf())
    assert node.evaluate(qj.LeafDatasets(None, users, scored)).count() == selected


# Publisher users with embeddings scopes: p0 in three scopes, the others in one (six rows, four users).
SCOPED = [("p0", "s1"), ("p0", "s2"), ("p0", "s3"), ("p1", "s1"), ("p2", "s2"), ("p3", "s1")]


@pytest.fixture(scope="module")
def scoped_leaves(qj, spark):
    users = spark.createDataFrame([(user, scope, "f") for user, scope in SCOPED],
                                  "user_id string, scope string, gender string")
    overlap = spark.createDataFrame([("p0", "A", "m0", "f"), ("p3", "A", "m3", "f")],
                                    "user_id string, audience_type string, matching_id string, gender string")
    scored = spark.createDataFrame([("p0", 0.9), ("p1", 0.8), ("p2", 0.7), ("p3", 0.6)], "user_id string, score double")
    return qj.LeafDatasets(overlap, users, scored)


@pytest.mark.parametrize("target, audiences, expected", [
    ("r", [world.rulebased("r", "ALL_PUBLISHER_USERS")], ["p0", "p1", "p2", "p3"]),
    ("r", [world.rulebased("r", "ALL_PUBLISHER_USERS", filters=world.group("and", world.where("gender", "not_empty")))],
     ["p0", "p1", "p2", "p3"]),
    # reach counts users: 50 % of 4 users are the best 2, 75 % the best 3 (not 3 or 4 of the 6 rows)
    ("l", [world.lookalike("l", "a", 50)], ["p0", "p1"]),
    ("l", [world.lookalike("l", "a", 75)], ["p0", "p1", "p2"]),
    ("r", [world.lookalike("l", "a", 50), world.rulebased("r", "l")], ["p0", "p1"]),
])
def test_users_in_several_scopes_are_listed_once(qj, scoped_leaves, target, audiences, expected):
    assert users_of(qj, scoped_leaves, target, *audiences) == expected


def test_user_list_size_counts_users(qj, spark, tmp_path):
    """The size file that the estimates read counts each user once."""
    overlap = write_table(tmp_path / "overlap.parquet", {"user_id": ["p0"], "audience_type": ["A"], "matching_id": ["m0"]})
    relevant = write_table(tmp_path / "relevant.parquet", {"user_id": [user for user, _ in SCOPED],
                                                          "scope": [scope for _, scope in SCOPED]})
    request = qj.RequestedAudience.from_json(json.loads(world.payload("r", world.rulebased("r", "ALL_PUBLISHER_USERS"))))
    qj.create_audience_user_list(ss=spark, requested_audience=request, overlap_path=str(overlap),
                                 demographics_path=str(tmp_path / "none"), segments_path=str(tmp_path / "none"),
                                 relevant_users_path=str(relevant), output_dir=str(tmp_path / "out"),
                                 temp_dir=str(tmp_path / "scratch"))
    assert sorted(pd.read_parquet(tmp_path / "out" / "users.parquet")["user_id"]) == ["p0", "p1", "p2", "p3"]
    assert json.loads((tmp_path / "out" / "users.metadata.json").read_text()) == {"size": 4}
