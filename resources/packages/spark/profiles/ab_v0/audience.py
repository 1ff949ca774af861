"""The audience model as the enclave reads it: requested audiences, the advertiser's audiences
document "audiences.json" and the published check. The requested audience of this build tests its
target for the rule-based kind only."""

import enum
import hashlib
import json
import os
from dataclasses import dataclass, field

from .error import MediaDcrError
from .versions import AUDIENCES_JSON_SUPPORTED_VERSION

ALL_PUBLISHER_USERS = "ALL_PUBLISHER_USERS"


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
    def from_json(cls, raw) -> "AudienceFilter":
        return cls(raw["attribute"], _operator(FilterOp, raw["operator"], "Unknown filter operator {op}"),
                   list(raw.get("values") or []))


@dataclass
class AudienceFilters:
    boolean_op: BooleanOp
    filters: list

    @classmethod
    def from_json(cls, raw) -> "AudienceFilters | None":
        if not raw:
            return None
        return cls(_operator(BooleanOp, raw["boolean_op"], "Unknown boolean operator {op}"),
                   [AudienceFilter.from_json(entry) for entry in raw.get("filters") or []])


@dataclass
class AudienceCombinator:
    source_ref: str
    operator: CombinatorOp
    filters: AudienceFilters | None

    @classmethod
    def from_json(cls, raw) -> "AudienceCombinator":
        return cls(raw["source_ref"], _operator(CombinatorOp, raw["operator"], "Unknown combinator operator {op}"),
                   AudienceFilters.from_json(raw.get("filters")))


@dataclass
class MutableAudienceData:
    name: str | None = None
    status: str | None = None
    created_at: str | None = None

    @classmethod
    def from_json(cls, raw) -> "MutableAudienceData | None":
        if raw is None:
            return None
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
    kind = raw["kind"]
    mutable = MutableAudienceData.from_json(raw.get("mutable"))
    if kind == "advertiser":
        return AdvertiserAudience(raw["id"], raw["audience_type"], mutable, raw)
    if kind == "lookalike":
        return LookalikeAudience(raw["id"], raw["source_ref"], raw["reach"],
                                 bool(raw.get("exclude_seed_audience") or False), mutable, raw)
    if kind == "rulebased":
        return RuleBasedAudience(raw["id"], raw["source_ref"], AudienceFilters.from_json(raw.get("filters")),
                                 [AudienceCombinator.from_json(entry) for entry in raw.get("combine") or []],
                                 mutable, raw)
    raise MediaDcrError.from_safe(f"Unknown audience type {kind}")


@dataclass
class RequestedAudience:
    target_ref: str
    raw: dict
    audiences: list

    @classmethod
    def from_json(cls, raw: dict) -> "RequestedAudience":
        return cls(raw["target_ref"], raw, [parse_audience(entry) for entry in raw["audiences"]])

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
            raw = json.load(source)
        version = raw.get("version")
        if version is None:
            raise MediaDcrError.from_safe("audiences.json is missing a version")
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


def requested_audience_in_audiences_json(requested_audience: RequestedAudience, audiences_json: AudiencesJson,
                                         check_if_published: bool) -> bool:
    known = {audience_key(audience.raw): audience for audience in audiences_json.audiences}
    targets = [audience for audience in requested_audience.audiences if audience.id == requested_audience.target_ref]
    if len(targets) != 1:
        raise MediaDcrError.from_safe(
            f"Unable to find target_ref '{requested_audience.target_ref}' in provided audiences.")
    match = known.get(audience_key(targets[0].raw))
    if match is None:
        return False
    if check_if_published:
        return match.mutable is not None and match.mutable.status == "published"
    return True


def has_exclude_seed_audience_enabled(requested_audience: RequestedAudience) -> bool:
    for audience in requested_audience.audiences:
        if isinstance(audience, LookalikeAudience):
            return audience.exclude_seed_audience
    return False
