"""The segmentation graph: a requested audience turned into the table of its publisher users.

Attribute names, values and audience ids are data: they select columns only by exact name (quoted)
and enter expressions only as literals."""

from dataclasses import dataclass

from . import versions
from .audience import (ALL_PUBLISHER_USERS, AdvertiserAudience, AudienceFilters, BooleanOp, CombinatorOp,
                       FilterOp, LookalikeAudience, RuleBasedAudience)
from .error import MediaDcrError
from .logger import get_logger

logger = get_logger()
SINGLE_VALUE_ATTRIBUTES = ("age", "gender")
# Columns of the graph's tables that identify or rank users rather than describe them: no filter
# may use them.
NON_ATTRIBUTE_COLUMNS = ("user_id", "matching_id", "audience_type", "scope", "score", "in_overlap")


def _failure(message: str) -> Exception:
    """A failure of the audience definition: a safe error, or a plain one in builds that do not mark
    these texts safe."""
    return MediaDcrError.from_safe(message) if versions.SEGMENTATION_DROPS_ID_COLUMNS else ValueError(message)


def _column(frame, name: str):
    """The attribute column named exactly `name` (no path or expression syntax)."""
    attributes = [column for column in frame.columns if column not in NON_ATTRIBUTE_COLUMNS]
    if name not in attributes:
        available = ", ".join(f"'{column}'" for column in attributes) or "none"
        raise MediaDcrError.from_safe(f"Attribute '{name}' is not available for filtering (attributes: {available})")
    return frame["`" + name.replace("`", "``") + "`"]


@dataclass
class LeafDatasets:
    overlap: object
    all_publisher_users: object
    lookalike_users: object = None


class AllPublisherUsersLeaf:
    def evaluate(self, leaves: LeafDatasets):
        users = leaves.all_publisher_users
        return users.drop("scope") if versions.SEGMENTATION_DROPS_ID_COLUMNS else users


@dataclass
class AdvertiserAudienceLeaf:
    audience_type: str

    def evaluate(self, leaves: LeafDatasets):
        from pyspark.sql import functions as F

        overlap = leaves.overlap
        if versions.SEGMENTATION_DROPS_ID_COLUMNS:
            overlap = overlap.drop("matching_id")
        return overlap.filter(overlap["audience_type"] == F.lit(self.audience_type)).drop("audience_type")


class LookalikeUsersLeaf:
    def evaluate(self, leaves: LeafDatasets):
        if leaves.lookalike_users is None:
            raise MediaDcrError.from_safe("No lookalike users available")
        joined = leaves.lookalike_users.join(leaves.all_publisher_users, "user_id", "left_outer")
        return joined.orderBy(joined["score"].desc())


@dataclass
class ReachFilterNode:
    reach: float
    input: object

    def evaluate(self, leaves: LeafDatasets):
        """The best-scoring users; A and P count users, not rows (a user with several scopes stands
        in one row per scope)."""
        users = self.input.evaluate(leaves)
        ranked = users.select("user_id", "score").dropDuplicates(["user_id"])
        addressable = ranked.count()
        population = leaves.all_publisher_users.select("user_id").distinct().count()
        if addressable > population:
            raise RuntimeError(f"Addressable audience ({addressable}) is greater than the publisher population ({population})")
        if not 0 <= self.reach <= 100:
            raise RuntimeError(f"Reach value '{self.reach}' must be within [0, 100]")
        # An empty population has nobody to select.
        q = addressable / population if population else 0.0
        r = self.reach / 100
        n = int((r / q) * addressable) if q > 0 else 0
        if n > addressable:
            logger.warning(f"Trying to select {n} users while only {addressable} exist, will select all {addressable} users.")
            n = addressable
        logger.debug(f"Selecting {n} users for activated")
        chosen = ranked.orderBy(ranked["score"].desc()).limit(n).select("user_id")
        selected = users.join(chosen, "user_id", "left_semi").dropDuplicates(["user_id"])
        return selected.drop("score", "scope")


def _filter_expression(frame, audience_filter):
    from pyspark.sql import functions as F

    column = _column(frame, audience_filter.attribute)
    values = audience_filter.values
    op = audience_filter.operator
    single = audience_filter.attribute in SINGLE_VALUE_ATTRIBUTES
    if op in (FilterOp.CONTAINS_ANY_OF, FilterOp.CONTAINS_NONE_OF, FilterOp.CONTAINS_ALL_OF) and not values:
        raise MediaDcrError.from_safe(f"Filter '{op.value}' on attribute '{audience_filter.attribute}' needs at least one value")
    if op == FilterOp.CONTAINS_ALL_OF and single and len(values) > 1:
        raise _failure("Attributes 'age' or 'gender' cannot be filtered with 'contains_all_of' when passing multiple "
                       "values. Each user can only have one 'age' or 'gender' value.")
    literals = [F.lit(value) for value in values]
    if op in (FilterOp.CONTAINS_ANY_OF, FilterOp.CONTAINS_ALL_OF) and single:
        return column.isin(*literals)
    if op == FilterOp.CONTAINS_NONE_OF and single:
        return ~column.isin(*literals)
    if op == FilterOp.CONTAINS_ANY_OF:
        return F.arrays_overlap(column, F.array(*literals))
    if op == FilterOp.CONTAINS_NONE_OF:
        return ~F.arrays_overlap(column, F.array(*literals))
    if op == FilterOp.CONTAINS_ALL_OF:
        expression = None
        for literal in literals:
            contained = F.array_contains(column, literal)
            expression = contained if expression is None else expression & contained
        return expression
    if op == FilterOp.EMPTY:
        return column.isNull() | ((column == F.lit("")) if single else (F.size(column) == 0))
    if op == FilterOp.NOT_EMPTY:
        return column.isNotNull() & ((column != F.lit("")) if single else (F.size(column) > 0))
    raise _failure(f"Unknown filter condition '{op}'")


@dataclass
class AttributeFilterNode:
    filters: AudienceFilters
    input: object

    def evaluate(self, leaves: LeafDatasets):
        frame = self.input.evaluate(leaves)
        if not self.filters.filters:
            raise MediaDcrError.from_safe("A filter group needs at least one filter")
        expressions = [_filter_expression(frame, entry) for entry in self.filters.filters]
        if self.filters.boolean_op not in (BooleanOp.AND, BooleanOp.OR):
            raise _failure(f"Unknown boolean operator in filter: '{self.filters.boolean_op}'")
        combined = expressions[0]
        for expression in expressions[1:]:
            combined = combined & expression if self.filters.boolean_op == BooleanOp.AND else combined | expression
        return frame.filter(combined)


@dataclass
class CombineNode:
    type: CombinatorOp
    input_1: object
    input_2: object

    def evaluate(self, leaves: LeafDatasets):
        first = self.input_1.evaluate(leaves)
        second = self.input_2.evaluate(leaves)
        if self.type == CombinatorOp.INTERSECT:
            return first.join(second.select("user_id"), "user_id", "left_semi")
        if self.type == CombinatorOp.DIFF:
            return first.join(second.select("user_id"), "user_id", "left_anti")
        if self.type == CombinatorOp.UNION:
            if versions.SEGMENTATION_DROPS_ID_COLUMNS and first.columns != second.columns:
                raise MediaDcrError.from_safe(
                    f"Audiences cannot be combined as they don't share the same columns: {first.columns}, {second.columns}")
            return first.union(second).distinct()
        raise _failure(f"Unknown join type: '{self.type.value}'")


@dataclass
class SegmentationGraph:
    root: object

    def run(self, leaves: LeafDatasets):
        """The audience's users, each once: the publisher's users stand in one row per scope, and
        the leaves of some builds keep their id columns."""
        return self.root.evaluate(leaves).select("user_id").distinct()


def _check_order(first: CombinatorOp, later: CombinatorOp) -> None:
    if first == CombinatorOp.DIFF and later == CombinatorOp.DIFF:
        raise _failure("There can only be a single combinator if the first operator is 'setdiff'")
    if later != first:
        raise _failure(f"If the first combinator is '{first}', any subsequent one cannot be '{later}'")


def create_segmentation_graph(target_ref: str, audiences_by_id: dict) -> SegmentationGraph:
    """The graph of the target audience. Audiences refer to one another by id; a reference back to an
    audience that is being resolved is refused instead of followed forever."""
    resolving: list = []

    def filtered(filters, source_ref):
        source = visit(source_ref)
        return AttributeFilterNode(filters, source) if filters is not None else source

    def visit(audience_id):
        if audience_id == ALL_PUBLISHER_USERS:
            return AllPublisherUsersLeaf()
        if audience_id not in audiences_by_id:
            raise _failure(f"Audience with id {audience_id} not found in list of audiences")
        if audience_id in resolving:
            cycle = " -> ".join(str(entry) for entry in [*resolving[resolving.index(audience_id):], audience_id])
            raise MediaDcrError.from_safe(f"Audiences refer to one another in a cycle: {cycle}")
        resolving.append(audience_id)
        try:
            return _node_of(audiences_by_id[audience_id], visit, filtered)
        finally:
            resolving.pop()

    return SegmentationGraph(visit(target_ref))


def _node_of(audience, visit, filtered):
    if isinstance(audience, AdvertiserAudience):
        return AdvertiserAudienceLeaf(audience.audience_type)
    if isinstance(audience, LookalikeAudience):
        return ReachFilterNode(audience.reach, LookalikeUsersLeaf())
    if isinstance(audience, RuleBasedAudience):
        node = filtered(audience.filters, audience.source_ref)
        first = None
        for combinator in audience.combine:
            if first is None:
                first = combinator.operator
            else:
                _check_order(first, combinator.operator)
            node = CombineNode(combinator.operator, node, filtered(combinator.filters, combinator.source_ref))
        return node
    raise MediaDcrError.from_safe(f"Unknown audience type {type(audience).__name__}")
