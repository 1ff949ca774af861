"""The room runner of the test support code, on small rooms written with the protobuf oracle: the
order it runs nodes in, where it places mounts, how it reports a failing node, and what it refuses
before anything runs."""

import pytest

from support.oracle import oracle
from support.room_runner import RoomError, RoomRunner


def delimited(payload: bytes) -> bytes:
    length, prefix = len(payload), bytearray()
    while length >= 0x80:
        prefix.append(length & 0x7F | 0x80)
        length >>= 7
    prefix.append(length)
    return bytes(prefix) + payload


def static(node_id, content: bytes):
    pb = oracle()
    config = pb.static_content.StaticContentConfiguration(static_content=pb.static_content.StaticContent(content=content))
    return node_id, pb.data_room.ComputeNode(node_name=node_id, branch=pb.data_room.ComputeNodeBranch(
        config=delimited(config.SerializeToString()), output_format=pb.data_room.RAW,
        attestation_specification_id="driver"))


def container(node_id, command, mounts=(), dependencies=None, raw=False, logs=(True, False), spec="python"):
    pb = oracle()
    image = pb.compute_container.StaticImage(
        command=command, output_path="/output", enable_logs_on_error=logs[0], enable_logs_on_success=logs[1],
        mount_points=[pb.compute_container.MountPoint(path=path, dependency=source) for path, source in mounts])
    config = pb.compute_container.ContainerWorkerConfiguration(static_image=image)
    dependencies = [source for _, source in mounts] if dependencies is None else dependencies
    return node_id, pb.data_room.ComputeNode(node_name=node_id, branch=pb.data_room.ComputeNodeBranch(
        config=delimited(config.SerializeToString()), dependencies=dependencies,
        output_format=pb.data_room.RAW if raw else pb.data_room.ZIP, attestation_specification_id=spec))


def leaf(node_id):
    pb = oracle()
    return node_id, pb.data_room.ComputeNode(node_name=node_id, leaf=pb.data_room.ComputeNodeLeaf(is_required=True))


def room(*nodes) -> bytes:
    pb = oracle()
    elements = [pb.data_room.ConfigurationElement(id=node_id, computeNode=node) for node_id, node in nodes]
    data_room = pb.data_room.DataRoom(id="room", initial_configuration=pb.data_room.DataRoomConfiguration(
        elements=elements))
    return delimited(data_room.SerializeToString())


def sh(script):
    return ["sh", "-c", script]


# The nodes are listed with dependents first: the runner must order them by their dependencies.
CHAIN = room(
    container("report", sh("cat /input/step/out /input/note > /output/report"), [("step", "step"), ("note", "note")]),
    container("step", sh("cat /input/data > /output/out; echo stepped >> /output/out"), [("data", "upload")]),
    static("note", b"a note\n"),
    container("unused", sh("exit 1")),
    leaf("upload"),
)


def test_nodes_run_once_each_after_their_dependencies(tmp_path):
    runner = RoomRunner(CHAIN, tmp_path)
    assert runner.order(["report", "step"]) == ["upload", "step", "note", "report"]

    run = runner.run(["report"], uploads={"upload": b"row 1\n"})
    assert run.failed is None
    assert list(run.nodes) == ["upload", "step", "note", "report"]
    assert [run.nodes[i].kind for i in run.nodes] == ["leaf", "container", "static", "container"]
    assert (run.output("report") / "report").read_text() == "row 1\nstepped\na note\n"
    # Logs only where the node asks for them: on error here, and nothing failed.
    assert sorted(p.name for p in run.output("step").iterdir()) == ["out"]


def test_mounts_are_placed_where_the_room_says(tmp_path):
    listing = sh("ls -A /output > /tmp/output_was; cd /input && find . | sort > /tmp/inputs;"
                 " mv /tmp/output_was /tmp/inputs /output/;"
                 " cat code/tool.py table/part > /output/read; test -f static && test -d table")
    data_room = room(
        static("tool", b"print(1)\n"),
        container("table", sh("echo a > /output/part; mkdir /output/sub; echo b > /output/sub/more")),
        static("file", b"file content\n"),
        container("probe", listing, [("code/tool.py", "tool"), ("table", "table"), ("static", "file")],
                  logs=(True, True)),
    )
    run = RoomRunner(data_room, tmp_path).run(["probe"])
    output = run.output("probe")
    assert (output / "inputs").read_text().split() == [
        ".", "./code", "./code/tool.py", "./static", "./table", "./table/part", "./table/sub", "./table/sub/more"]
    assert (output / "output_was").read_text() == ""  # "/output" starts empty
    assert (output / "read").read_text() == "print(1)\na\n"
    assert sorted(p.name for p in output.iterdir()) == ["container.log", "inputs", "output_was", "read"]


def test_a_failing_node_is_reported_with_its_log_and_stops_the_run(tmp_path):
    data_room = room(
        container("fails", sh("echo about to fail; echo on stderr >&2; exit 3")),
        container("after", sh("touch /output/ran"), [("before", "fails")]),
    )
    run = RoomRunner(data_room, tmp_path).run(["after"])
    assert list(run.nodes) == ["fails"]
    assert (run.failed.id, run.failed.status) == ("fails", 3)
    assert run.failed.log == "about to fail\non stderr\n"
    with pytest.raises(AssertionError, match="node 'fails' failed with status 3:\nabout to fail\non stderr"):
        run.output("after")


def test_a_raw_container_output_is_its_one_file(tmp_path):
    data_room = room(
        container("one", sh("echo x > /output/only"), raw=True),
        container("two", sh("echo x > /output/a; echo y > /output/b"), raw=True),
    )
    runner = RoomRunner(data_room, tmp_path)
    assert runner.run(["one"]).output("one").read_text() == "x\n"
    failed = runner.run(["two"]).failed
    assert failed.id == "two" and failed.log.endswith("A Raw output holds exactly one file; /output holds 2")


@pytest.mark.parametrize("compute, uploads, supplied, message", [
    (["report"], {}, {}, "no upload for the leaf node 'upload'"),
    (["report"], {"upload": b"", "note": b"x"}, {}, "'note' is not a leaf node of the room"),
    (["report"], {"ghost": b""}, {}, "'ghost' is not a leaf node of the room"),
    (["nowhere"], {}, {}, "the room has no node 'nowhere'"),
    (["sql"], {"upload": b""}, {}, "the node 'sql' run on the platform's own workers and cannot run here"),
    (["cycle"], {}, {}, "the node 'cycle' depends on itself"),
])
def test_unrunnable_requests_are_refused_before_anything_runs(tmp_path, compute, uploads, supplied, message):
    data_room = room(
        *[leaf("upload"), static("note", b"n")],
        container("report", sh("touch /output/x"), [("u", "upload"), ("n", "note")]),
        container("sql", ["run-sql-worker"], [("u", "upload")], spec="sql-worker"),
        container("cycle", sh("true"), [("self", "cycle")]),
    )
    with pytest.raises(RoomError, match=message):
        RoomRunner(data_room, tmp_path).run(compute, uploads, supplied)
    assert not (tmp_path / "outputs").exists()


def test_outputs_of_platform_workers_can_be_supplied(tmp_path):
    supplied = tmp_path / "sql-output"
    supplied.mkdir()
    (supplied / "dataset.csv").write_text("1,2\n")
    data_room = room(
        leaf("upload"),
        container("sql", ["run-sql-worker"], [("u", "upload")], spec="sql-worker"),
        container("use", sh("cp /input/result/dataset.csv /output/"), [("result", "sql")]),
    )
    run = RoomRunner(data_room, tmp_path).run(["use"], supplied={"sql": supplied})
    assert list(run.nodes) == ["sql", "use"]  # the supplied node's own upload is not needed
    assert (run.output("use") / "dataset.csv").read_text() == "1,2\n"
