#include "vob/models/consumer_requirements.hpp"

#include <algorithm>
#include <cstddef>
#include <utility>

#include "vob/models/flag_index.hpp"

namespace vob::models::feature {
namespace {

const std::vector<RequirementOp>& operands_of(const RequirementOp& op) {
    switch (op.index()) {
        case RequirementOp::OR: return std::get<RequirementOp::OR>(op);
        case RequirementOp::AND: return std::get<RequirementOp::AND>(op);
        default: return std::get<RequirementOp::EXCLUSIVE_OR>(op);
    }
}

// Whether `op` holds when `true_operands` of its `operand_count` operands do.
bool holds(const RequirementOp& op, std::size_t true_operands, std::size_t operand_count) {
    switch (op.index()) {
        case RequirementOp::OR: return true_operands > 0;
        case RequirementOp::AND: return true_operands == operand_count;
        default: return true_operands == 1;
    }
}

bool matches(const RequirementOp& op, const FlagIndex& flags) {
    if (op.index() == RequirementOp::HAS) return flags.contains(std::get<RequirementOp::HAS>(op));
    const auto& operands = operands_of(op);
    const auto match = [&](const RequirementOp& operand) { return matches(operand, flags); };
    switch (op.index()) {
        case RequirementOp::OR: return std::ranges::any_of(operands, match);
        case RequirementOp::AND: return std::ranges::all_of(operands, match);
        default: return std::ranges::count_if(operands, match) == 1;
    }
}

// What a condition makes of one flag offered alone: its value when the flag is none of those its
// `has` operands name (as when no flag is offered), and the flags that give it the other value
// (of known details, each once, in the order of keyed_before). Each node looks at the flags its
// operands name, so a condition costs its size times its depth, and the depth is bounded by the
// reader's nesting limit.
struct AloneFlags {
    bool otherwise = false;
    std::vector<KeyedFlag> flipping;
};

AloneFlags alone_flags(const RequirementOp& op) {
    if (op.index() == RequirementOp::HAS) {
        const RequirementFlag& flag = std::get<RequirementOp::HAS>(op);
        if (!flag.details.is_known()) return {};
        return {false, {keyed(flag)}};
    }
    const auto& operands = operands_of(op);
    std::size_t otherwise_true = 0;
    // Each flag an operand turns, and whether it turns it true.
    std::vector<std::pair<KeyedFlag, bool>> turns;
    for (const RequirementOp& operand : operands) {
        AloneFlags alone = alone_flags(operand);
        if (alone.otherwise) ++otherwise_true;
        for (const KeyedFlag& flag : alone.flipping) turns.emplace_back(flag, !alone.otherwise);
    }
    std::ranges::sort(turns, [](const auto& a, const auto& b) { return keyed_before(a.first, b.first); });
    AloneFlags out{holds(op, otherwise_true, operands.size()), {}};
    for (std::size_t i = 0; i < turns.size();) {
        // The operands a flag turns true are added, those it turns false taken away.
        std::size_t true_operands = otherwise_true;
        std::size_t j = i;
        for (; j < turns.size() && !keyed_before(turns[i].first, turns[j].first); ++j) {
            if (turns[j].second) ++true_operands;
            else --true_operands;
        }
        if (holds(op, true_operands, operands.size()) != out.otherwise) out.flipping.push_back(turns[i].first);
        i = j;
    }
    return out;
}

}  // namespace

bool RequirementOp::does_match(std::span<const RequirementFlag* const> flags) const {
    std::vector<KeyedFlag> known;
    known.reserve(flags.size());
    for (const RequirementFlag* flag : flags) {
        if (flag->details.is_known()) known.push_back(keyed(*flag));
    }
    return matches(*this, FlagIndex(std::move(known)));
}

bool ConsumerRequirements::is_compatible_with(const Requirements& provider) const {
    if (required && !matches(*required, FlagIndex{provider.required, provider.optional})) return false;
    // A required flag of the provider is covered by an optional flag of the consumer or by one
    // operand of the top-level condition taken alone, offered that flag alone.
    std::span<const RequirementOp> operands;
    if (required) {
        operands = required->index() == RequirementOp::HAS ? std::span<const RequirementOp>(&*required, 1)
                                                            : std::span<const RequirementOp>(operands_of(*required));
    }
    std::vector<KeyedFlag> accepting;  // each turns an operand true that is otherwise false
    std::vector<KeyedFlag> refusing;   // each turns an operand false that is otherwise true
    std::size_t accepting_otherwise = 0;            // operands true for a flag they do not name
    for (const RequirementOp& operand : operands) {
        AloneFlags alone = alone_flags(operand);
        if (alone.otherwise) ++accepting_otherwise;
        auto& into = alone.otherwise ? refusing : accepting;
        into.insert(into.end(), alone.flipping.begin(), alone.flipping.end());
    }
    const FlagIndex accepted_optionally{optional};
    const FlagIndex accepted(std::move(accepting));
    const FlagIndex refused(std::move(refusing));
    return std::ranges::all_of(provider.required, [&](const RequirementFlag& flag) {
        return accepted_optionally.contains(flag) || accepted.contains(flag) || refused.count(flag) < accepting_otherwise;
    });
}

}  // namespace vob::models::feature
