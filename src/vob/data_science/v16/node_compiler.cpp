/*
 * Compiles one version 9 node for data-science version 16 by handing it, with the caller's element
 * list, worker protocols, node map and spark flag, to the shared node-model compiler under the
 * version 16 policy.
 */
#include "vob/data_science/v16/node_compiler.hpp"

#include <utility>

namespace vob::data_science::v16 {

namespace cc = proto::compute_container;

error::Result<void> add_node_configuration_elements(NodeV9 node, Elements& elements,
                                                    const WorkerProtocols& specifications, const NodeMap& nodes,
                                                    bool force_spark_validation,
                                                    std::optional<cc::ProxyConfiguration> proxy_configuration) {
    return node_model::add_node_configuration_elements(
        std::move(node), node_model::NodeCompilation{policies::v16, elements, specifications, nodes, force_spark_validation},
        std::move(proxy_configuration));
}

}  // namespace vob::data_science::v16
