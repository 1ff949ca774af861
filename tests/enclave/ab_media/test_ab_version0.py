"""The build of versions 0 and 1 in this process: the ingestion of the parties' uploads into tables
with their ingest records, the Spark session sizing its partitions from those records, and the
requested audience's kind tests (version 1's advertiser test)."""

import json

import pandas as pd
import pytest

import ab_world as world
from ab_enclave import import_package, write_table


@pytest.fixture(scope="module")
def qj0(tmp_path_factory):
    return import_package(tmp_path_factory.mktemp("ab_package_v0"), 0)


def timer_scopes(directory):
    """The report's header and its scopes (the timers of this whole process: of every test so far)."""
    lines = (directory / "timer_report.csv").read_text().splitlines()
    return lines[0], [line.split(",")[0] for line in lines[1:]]


@pytest.mark.parametrize("entry, upload, columns, rows", [
    ("ingest_matching", "u1,m1\nu2,m2\n", ["user_id", "matching_id"], [("u1", "m1"), ("u2", "m2")]),
    ("ingest_segments", "u1,sport\nu1,news\n", ["user_id", "segment"], [("u1", "news"), ("u1", "sport")]),
    # an age or gender may be left empty
    ("ingest_demographics", 'u1,18-24,\nu2,,"f"\n', ["user_id", "age", "gender"], [("u1", "18-24", None), ("u2", None, "f")]),
    ("ingest_embeddings", "u1,s1,0.5,-1\nu1,s2,2,3e1\n", ["user_id", "scope", "e0", "e1"],
     [("u1", "s1", 0.5, -1.0), ("u1", "s2", 2.0, 30.0)]),
])
def test_csv_ingestion(qj0, spark, tmp_path, entry, upload, columns, rows):
    source = tmp_path / "upload"
    source.write_text(upload)
    out = tmp_path / "out"
    getattr(qj0, entry)(output_dir=str(out), csv_path=str(source), ss=spark, temp_dir=str(tmp_path / "scratch"))
    name = entry.removeprefix("ingest_")
    table = pd.read_parquet(out / f"{name}.parquet")
    assert list(table.columns) == columns
    assert sorted(tuple(None if pd.isna(value) else value for value in row) for row in table.itertuples(index=False)) == rows
    assert json.loads((out / f"{name}.ingest-metadata.json").read_text()) == {
        "original_file_type": "csv", "orginal_file_size_bytes": len(upload)}
    header, scopes = timer_scopes(out)
    assert header == "scope,start_ts,end_ts,total_seconds,nr,error,tags" and scopes[-1] == entry
    assert sorted(path.name for path in out.iterdir()) == [f"{name}.ingest-metadata.json", f"{name}.parquet",
                                                           "timer_report.csv"]
    assert list((tmp_path / "scratch").iterdir()) == []


def test_audiences_ingestion_removes_duplicates(qj0, spark, tmp_path):
    rows = world.audiences()
    validated = write_table(tmp_path / "audiences" / "dataset.parquet",
                            {name: values * 2 for name, values in rows.items()})
    out = tmp_path / "out"
    qj0.ingest_audiences(output_dir=str(out), path=str(validated), ss=spark, temp_dir=str(tmp_path / "scratch"))
    assert json.loads((out / "report.json").read_text()) == {
        "audiences": {"num_ingested_rows": 424, "num_deduplicated_rows": 212}}
    table = pd.read_parquet(out / "audiences.parquet")
    assert list(table.columns) == ["matching_id", "audience_type"] and len(table) == 212
    assert json.loads((out / "audiences.ingest-metadata.json").read_text()) == {
        "original_file_type": "parquet", "orginal_file_size_bytes": validated.stat().st_size}


@pytest.mark.parametrize("upload, message", [
    ("", "Unable to determine number of embeddings"),
    ("u1,s1\n", "Number of embeddings cannot be zero"),
])
def test_embeddings_without_values_are_refused(qj0, spark, tmp_path, upload, message):
    source = tmp_path / "upload"
    source.write_text(upload)
    with pytest.raises(qj0.MediaDcrError) as error:
        qj0.ingest_embeddings(output_dir=str(tmp_path / "out"), csv_path=str(source), ss=spark, temp_dir=str(tmp_path))
    assert error.value.safe_str() == message
    # a run that raises writes no timer report
    assert not (tmp_path / "out" / "timer_report.csv").exists()


def test_partitions_sized_from_the_ingested_upload(qj0, tmp_path):
    table = tmp_path / "matching.parquet"
    write_table(table / "part-0.parquet", {"user_id": ["u"]})
    (tmp_path / "matching.ingest-metadata.json").write_text(json.dumps(
        {"original_file_type": "csv", "orginal_file_size_bytes": 3 * 2**30}))
    # 3 GiB of upload on 8 processors with 8 GiB: 170 MiB halved to 85 MiB, 37 partitions
    assert qj0.spark.partition_count([str(table)], 8 * 2**30, 8) == 37
    (tmp_path / "matching.ingest-metadata.json").unlink()
    # without the record the table's own (tiny) size counts
    assert qj0.spark.partition_count([str(table)], 8 * 2**30, 8) == 1
    assert qj0.spark.partition_count([str(tmp_path / "nothing*")], 8 * 2**30, 8) == 200


def test_kind_tests_of_the_requested_audience(qj0, tmp_path):
    request = qj0.RequestedAudience.from_json(json.loads(world.payload(
        "r", world.advertiser("a", "A"), world.rulebased("r", "a"))))
    assert request.is_target_audience_rule_based()
    assert not hasattr(request, "is_target_audience_advertiser")
    qj1 = import_package(tmp_path / "v1", 1)
    for target, advertiser in (("a", True), ("r", False)):
        request = qj1.RequestedAudience.from_json(json.loads(world.payload(
            target, world.advertiser("a", "A"), world.rulebased("r", "a"))))
        assert request.is_target_audience_advertiser() is advertiser
    missing = qj1.RequestedAudience.from_json(json.loads(world.payload("x", world.advertiser("a", "A"))))
    with pytest.raises(qj1.MediaDcrError) as error:
        missing.is_target_audience_advertiser()
    assert error.value.safe_str() == "Requested audience 'x' does not exist in list of audiences"


def test_scripts_call_the_package_as_it_is(qj0):
    """Every name a script of versions 0 and 1 takes from the package exists in the version 0 build,
    and every call passes only arguments the entry point takes, all it requires among them."""
    import ast
    import inspect

    from ab_enclave import SCRIPTS

    for path in sorted([*(SCRIPTS / "v0").glob("*.py"), *(SCRIPTS / "v1").glob("*.py")]):
        for node in ast.walk(ast.parse(path.read_text())):
            if not (isinstance(node, ast.Attribute) and isinstance(node.value, ast.Name) and node.value.id == "qj"):
                continue
            assert hasattr(qj0, node.attr), f"{path.name}: qj.{node.attr}"
        for call in ast.walk(ast.parse(path.read_text())):
            if not (isinstance(call, ast.Call) and isinstance(call.func, ast.Attribute)
                    and isinstance(call.func.value, ast.Name) and call.func.value.id == "qj"):
                continue
            target = getattr(qj0, call.func.attr)
            if inspect.isclass(target):
                continue
            parameters = inspect.signature(target).parameters
            given = {keyword.arg for keyword in call.keywords}
            assert given <= set(parameters), f"{path.name}: {call.func.attr} takes no {given - set(parameters)}"
            required = {name for name, p in list(parameters.items())[len(call.args):]
                        if p.default is inspect.Parameter.empty and p.kind is not p.VAR_KEYWORD and name != "timer_ref"}
            assert required <= given, f"{path.name}: {call.func.attr} misses {required - given}"
