"""The audience model as the enclave reads it: requested audiences, the advertiser's audiences
document "audiences.json" and the published check."""

import enum
import hashlib
import json
import os
from dataclasses import dataclass, field

from .error import MediaDcrError
from .versions import AUDIENCES_JSON_SUPPORTED_VERSION

ALL_PUBLISHER_USERS = "ALL_PUBLISHER_USERS"
# The statuses of audiences that the publisher may request: the target itself must be "published";
# the audiences it is built from may also be "published_as_intermediate".
PUBLISHED = "published"
PUBLISHED_SOURCE_STATUSES = (PUBLISHED, "published_as_intermediate")


class _Op(enum.Enum):
    def __str__(self) -> str:
        return f"{type(self).__name__}.{self.name}"


class FilterOp(_Op):
    CONTAINS_NONE_OF = "contains_none_of"
    CONTAINS_ANY_OF = "contains_any_of"
    CONTAINS_ALL_OF = "contains_all_of"
    EMPTY = "empty"
    NOT_EMPTY = "not_empty"
    UNKNOWN = "unknown"


class BooleanOp(_Op):
    AND = "and"
    OR = "or"
    UNKNOWN = "unknown"


class CombinatorOp(_Op):
    INTERSECT = "intersect"
    UNION = "union"
    DIFF = "diff"
    UNKNOWN = "unknown"


def _object(raw, where: str) -> dict:
    if not isinstance(raw, dict):
        raise MediaDcrError.from_safe(f"{where} must be a JSON object")
    return raw


def _member(raw: dict, name: str, where: str):
    """A required member; absent and null are both missing."""
    value = _object(raw, where).get(name)
    if value is None:
        raise MediaDcrError.from_safe(f"{where} is missing the member '{name}'")
    return value


def _operator(kind, value, message):
    try:
        return kind(value)
    except ValueError:
        raise MediaDcrError.from_safe(message.format(op=value)) from None


@dataclass
class AudienceFilter:
    attribute: str
    operator: FilterOp
    values: list

    @classmethod
    def from_json(cls, raw, owner: str = "an audience") -> "AudienceFilter":
        where = f"A filter of {owner}"
        return cls(_member(raw, "attribute", where),
                   _operator(FilterOp, _member(raw, "operator", where), "Unknown filter operator {op}"),
                   list(raw.get("values") or []))


@dataclass
class AudienceFilters:
    boolean_op: BooleanOp
    filters: list

    @classmethod
    def from_json(cls, raw, owner: str = "an audience", group: str = "The filter group") -> "AudienceFilters | None":
        if not raw:
            return None
        where = f"{group} of {owner}"
        return cls(_operator(BooleanOp, _member(raw, "boolean_op", where), "Unknown boolean operator {op}"),
                   [AudienceFilter.from_json(entry, owner) for entry in raw.get("filters") or []])


@dataclass
class AudienceCombinator:
    source_ref: str
    operator: CombinatorOp
    filters: AudienceFilters | None

    @classmethod
    def from_json(cls, raw, owner: str = "an audience") -> "AudienceCombinator":
        where = f"A combinator of {owner}"
        return cls(_member(raw, "source_ref", where),
                   _operator(CombinatorOp, _member(raw, "operator", where), "Unknown combinator operator {op}"),
                   AudienceFilters.from_json(raw.get("filters"), owner, "The filter group of a combinator"))


@dataclass
class MutableAudienceData:
    name: str | None = None
    status: str | None = None
    created_at: str | None = None

    @classmethod
    def from_json(cls, raw) -> "MutableAudienceData | None":
        if raw is None:
            return None
        _object(raw, "The member 'mutable' of an audience")
        return cls(raw.get("name"), raw.get("status"), raw.get("created_at"))


@dataclass
class AdvertiserAudience:
    id: str
    audience_type: str
    mutable: MutableAudienceData | None = None
    raw: dict = field(default_factory=dict, repr=False)


@dataclass
class LookalikeAudience:
    id: str
    source_ref: str
    reach: int
    exclude_seed_audience: bool = False
    mutable: MutableAudienceData | None = None
    raw: dict = field(default_factory=dict, repr=False)


@dataclass
class RuleBasedAudience:
    id: str
    source_ref: str
    filters: AudienceFilters | None = None
    combine: list = field(default_factory=list)
    mutable: MutableAudienceData | None = None
    raw: dict = field(default_factory=dict, repr=False)


def parse_audience(raw: dict):
    """One audience object; a member it lacks is a safe error naming the audience and the member."""
    audience_id = _member(raw, "id", "An audience")
    where = f"Audience '{audience_id}'"
    kind = _member(raw, "kind", where)
    mutable = MutableAudienceData.from_json(raw.get("mutable"))
    if kind == "advertiser":
        return AdvertiserAudience(audience_id, _member(raw, "audience_type", where), mutable, raw)
    if kind == "lookalike":
        return LookalikeAudience(audience_id, _member(raw, "source_ref", where), _member(raw, "reach", where),
                                 bool(raw.get("exclude_seed_audience") or False), mutable, raw)
    if kind == "rulebased":
        owner = f"audience '{audience_id}'"
        return RuleBasedAudience(audience_id, _member(raw, "source_ref", where),
                                 AudienceFilters.from_json(raw.get("filters"), owner),
                                 [AudienceCombinator.from_json(entry, owner) for entry in raw.get("combine") or []],
                                 mutable, raw)
    raise MediaDcrError.from_safe(f"Unknown audience type {kind}")


@dataclass
class RequestedAudience:
    target_ref: str
    raw: dict
    audiences: list

    @classmethod
    def from_json(cls, raw: dict) -> "RequestedAudience":
        where = "The requested audience"
        return cls(_member(raw, "target_ref", where), raw,
                   [parse_audience(entry) for entry in _member(raw, "audiences", where)])

    def _target_kind(self) -> str:
        kind = None
        for entry in self.raw["audiences"]:
            if entry.get("id") == self.target_ref:
                kind = entry.get("kind")
        if kind is None:
            raise MediaDcrError.from_safe(f"Requested audience '{self.target_ref}' does not exist in list of audiences")
        return kind

    def is_target_audience_rule_based(self) -> bool:
        return self._target_kind() == "rulebased"

    def is_target_audience_advertiser(self) -> bool:
        return self._target_kind() == "advertiser"

    def audiences_by_id(self) -> dict:
        return {audience.id: audience for audience in self.audiences}


def load_requested_audience(path: str) -> RequestedAudience:
    if not os.path.exists(path):
        raise MediaDcrError.from_safe(f"Cannot load audience from path '{path}' as it does not exist")
    with open(path) as source:
        return RequestedAudience.from_json(json.load(source))


@dataclass
class AudiencesJson:
    version: str
    audiences: list
    matching_manifest_hash: str | None = None
    audiences_manifest_hash: str | None = None
    segments_manifest_hash: str | None = None
    embeddings_manifest_hash: str | None = None
    demographics_manifest_hash: str | None = None

    @classmethod
    def from_file(cls, path: str) -> "AudiencesJson":
        if not os.path.exists(path):
            raise MediaDcrError.from_safe(f"Cannot load audiences.json from path '{path}' as it does not exist")
        with open(path) as source:
            raw = _object(json.load(source), "audiences.json")
        version = raw.get("version")
        if version is None:
            raise MediaDcrError.from_safe("audiences.json is missing a version")
        if not isinstance(version, str):
            raise MediaDcrError.from_safe(
                f"audiences.json version must be a string such as '{AUDIENCES_JSON_SUPPORTED_VERSION}'")
        if version > AUDIENCES_JSON_SUPPORTED_VERSION:
            raise MediaDcrError.from_safe(
                f"audiences.json version {version} is newer than this DCR's supported version "
                f"{AUDIENCES_JSON_SUPPORTED_VERSION}.")
        return cls(version, [parse_audience(entry) for entry in raw.get("audiences") or []],
                   *(raw.get(name) for name in ("matching_manifest_hash", "audiences_manifest_hash",
                                                "segments_manifest_hash", "embeddings_manifest_hash",
                                                "demographics_manifest_hash")))


def _canonical(value):
    if isinstance(value, dict):
        return {key: _canonical(value[key]) for key in sorted(value) if value[key] is not None}
    if isinstance(value, list):
        return [_canonical(entry) for entry in value]
    return value


def audience_key(raw: dict) -> str:
    """The SHA-256 of the audience's definition without "mutable" and null members, members
    sorted at every level."""
    definition = _canonical({key: value for key, value in raw.items() if key != "mutable"})
    return hashlib.sha256(json.dumps(definition).encode()).hexdigest()


def _status(audience) -> str | None:
    return audience.mutable.status if audience is not None and audience.mutable is not None else None


def _sources(audience, audiences_by_id: dict):
    """The audiences whose users the segmentation graph takes to build `audience`, transitively (a
    lookalike audience takes the scored users, not its source); None for a reference that names no
    requested audience. Each audience is visited once, so references in a cycle end."""
    seen, pending = set(), [audience]
    while pending:
        current = pending.pop()
        if not isinstance(current, RuleBasedAudience):
            continue
        for reference in [current.source_ref, *(combinator.source_ref for combinator in current.combine)]:
            if reference == ALL_PUBLISHER_USERS or reference in seen:
                continue
            seen.add(reference)
            source = audiences_by_id.get(reference)
            yield source
            if source is not None:
                pending.append(source)


def requested_audience_in_audiences_json(requested_audience: RequestedAudience, audiences_json: AudiencesJson,
                                         check_if_published: bool) -> bool:
    """Whether the target is defined as in the document. With the published check, the target's
    entry must be "published" and every audience it is built from, transitively, must be defined as
    an entry that is "published" or "published_as_intermediate": a request cannot reach unpublished
    users by keeping a published target and redefining the audiences it refers to."""
    known = {audience_key(audience.raw): audience for audience in audiences_json.audiences}
    targets = [audience for audience in requested_audience.audiences if audience.id == requested_audience.target_ref]
    if len(targets) != 1:
        raise MediaDcrError.from_safe(
            f"Unable to find target_ref '{requested_audience.target_ref}' in provided audiences.")
    match = known.get(audience_key(targets[0].raw))
    if match is None:
        return False
    if not check_if_published:
        return True
    if _status(match) != PUBLISHED:
        return False
    return all(source is not None and _status(known.get(audience_key(source.raw))) in PUBLISHED_SOURCE_STATUSES
               for source in _sources(targets[0], requested_audience.audiences_by_id()))


def has_exclude_seed_audience_enabled(requested_audience: RequestedAudience) -> bool:
    for audience in requested_audience.audiences:
        if isinstance(audience, LookalikeAudience):
            return audience.exclude_seed_audience
    return False
