"""A small publisher and advertiser, worked out by hand.

300 publisher users p000 .. p299, each matched through one matching id m000 .. m299; p000 .. p149
have the segment "sport", p150 .. p299 "news" (p000 also "news"), so a model of audience "A"
separates them perfectly. Ages alternate "18-24" / "25-34", p003 has none; genders: "f" below
p150, "m" from there, p004 none.

The advertiser's audience "A" holds m000 .. m149 (150 users), "B" m000 .. m049 and ten ids that
match nobody (60 advertiser rows, overlap 50), "C b" m200 and m201 (overlap 2)."""

USERS = [f"p{index:03d}" for index in range(300)]


def matching() -> dict:
    return {"user_id": USERS, "matching_id": [f"m{user[1:]}" for user in USERS]}


def segments() -> dict:
    rows = [(user, "sport" if index < 150 else "news") for index, user in enumerate(USERS)] + [("p000", "news")]
    return {"user_id": [user for user, _ in rows], "segment": [segment for _, segment in rows]}


def demographics() -> dict:
    ages = [None if index == 3 else ("18-24" if index % 2 == 0 else "25-34") for index in range(300)]
    genders = [None if index == 4 else ("f" if index < 150 else "m") for index in range(300)]
    return {"user_id": USERS, "age": ages, "gender": genders}


def audiences() -> dict:
    rows = ([(f"m{index:03d}", "A") for index in range(150)] + [(f"m{index:03d}", "B") for index in range(50)]
            + [(f"x{index}", "B") for index in range(10)] + [("m200", "C b"), ("m201", "C b")])
    return {"matching_id": [matching_id for matching_id, _ in rows], "audience_type": [kind for _, kind in rows]}


SEED_A = set(USERS[:150])


def advertiser(audience_id: str, audience_type: str, status: str = "ready") -> dict:
    return {"id": audience_id, "kind": "advertiser", "audience_type": audience_type,
            "mutable": {"name": audience_id, "status": status}}


def lookalike(audience_id: str, source: str, reach: int, exclude=None, status: str = "ready") -> dict:
    audience = {"id": audience_id, "kind": "lookalike", "source_ref": source, "reach": reach,
                "mutable": {"name": audience_id, "status": status}}
    if exclude is not None:
        audience["exclude_seed_audience"] = exclude
    return audience


def rulebased(audience_id: str, source: str, filters=None, combine=None, status: str = "ready") -> dict:
    audience = {"id": audience_id, "kind": "rulebased", "source_ref": source,
                "mutable": {"name": audience_id, "status": status}}
    if filters is not None:
        audience["filters"] = filters
    if combine is not None:
        audience["combine"] = combine
    return audience


def group(boolean_op: str, *filters) -> dict:
    return {"boolean_op": boolean_op, "filters": list(filters)}


def where(attribute: str, operator: str, *values) -> dict:
    return {"attribute": attribute, "operator": operator, "values": list(values)}


def payload(target: str, *audiences) -> str:
    import json

    return json.dumps({"target_ref": target, "audiences": list(audiences)})


def audiences_document(*audiences) -> str:
    import json

    return json.dumps({"version": "v1", "audiences": list(audiences)})


def csv_bytes(columns: dict) -> bytes:
    """A dataset as a party uploads it: CSV without a header line, a missing value left empty."""
    import csv
    import io

    out = io.StringIO()
    csv.writer(out, lineterminator="\n").writerows(zip(*((v or "" for v in values) for values in columns.values())))
    return out.getvalue().encode()
