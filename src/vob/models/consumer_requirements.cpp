#include "vob/models/consumer_requirements.hpp"

#include <algorithm>

namespace vob::feature {

bool RequirementOp::does_match(std::span<const RequirementFlag* const> flags) const {
    switch (index()) {
        case OR:
            return std::ranges::any_of(std::get<OR>(*this), [&](const RequirementOp& op) { return op.does_match(flags); });
        case AND:
            return std::ranges::all_of(std::get<AND>(*this), [&](const RequirementOp& op) { return op.does_match(flags); });
        case EXCLUSIVE_OR:
            return std::ranges::count_if(std::get<EXCLUSIVE_OR>(*this),
                                         [&](const RequirementOp& op) { return op.does_match(flags); }) == 1;
        default: {
            const RequirementFlag& wanted = std::get<HAS>(*this);
            if (!wanted.details.is_known()) return false;
            return std::ranges::any_of(flags, [&](const RequirementFlag* flag) { return *flag == wanted; });
        }
    }
}

bool ConsumerRequirements::is_compatible_with(const Requirements& provider) const {
    if (required) {
        std::vector<const RequirementFlag*> offered;
        offered.reserve(provider.required.size() + provider.optional.size());
        for (const auto& flag : provider.required) offered.push_back(&flag);
        for (const auto& flag : provider.optional) offered.push_back(&flag);
        if (!required->does_match(offered)) return false;
    }
    // A required flag of the provider is covered by an optional flag of the consumer or by one
    // operand of the top-level condition taken alone.
    std::vector<RequirementOp> operands;
    if (required) {
        if (required->index() == RequirementOp::HAS) operands.push_back(*required);
        else operands = std::visit(
                 [](const auto& x) -> std::vector<RequirementOp> {
                     if constexpr (std::is_same_v<std::decay_t<decltype(x)>, RequirementFlag>) return {};
                     else return x;
                 },
                 static_cast<const RequirementOp::variant&>(*required));
    }
    std::vector<RequirementOp> accepted_optionally;
    accepted_optionally.reserve(optional.size());
    for (const auto& flag : optional) accepted_optionally.push_back(RequirementOp::has(flag));
    const RequirementOp coverage = RequirementOp::any_of(
        {RequirementOp::any_of(std::move(accepted_optionally)), RequirementOp::any_of(std::move(operands))});
    return std::ranges::all_of(provider.required, [&](const RequirementFlag& flag) {
        const RequirementFlag* alone[] = {&flag};
        return coverage.does_match(alone);
    });
}

}  // namespace vob::feature
