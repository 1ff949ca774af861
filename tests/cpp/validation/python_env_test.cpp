// Python environment nodes: the four creation nodes, the activation node, the command that runs
// a script in an environment, decoded back from the built elements.
#include "vob/validation/python_env.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <tuple>
#include <string>
#include <string_view>
#include <vector>

#include "decoded.hpp"
#include "vob/resources/resource.hpp"

namespace {

namespace env = vob::validation;
namespace cc = vob::proto::compute_container;
using vob::proto::data_room::ConfigurationElement;
using vob::validation::testing::content_of;
using vob::validation::testing::describe_all;
using Lines = std::vector<std::string>;

// Runs creation and then activation on an empty list, once for each memory case, and expects five
// nodes in order: the creation script, the requirements, the creation container, the report
// container and the activation script. The memory settings show the same way on both containers,
// but only the creation container shows proxy=open.
TEST(PythonEnv, CreationAndActivationNodes) {
    const struct {
        const char* label;
        // An absent memory or ratio shows as '-' in the described line, and a ratio prints with
        // six decimals, so 0.5f appears as ratio=0.500000.
        std::optional<std::uint64_t> memory;
        std::optional<float> ratio;
        std::string settings;  // the memory settings as the two containers show them
    } cases[] = {
        {"no memory settings", std::nullopt, std::nullopt, "mem=- ratio=-"},
        {"both memory settings", 4096, 0.5f, "mem=4096 ratio=0.500000"},
        {"memory only", 1, std::nullopt, "mem=1 ratio=-"},
    };
    for (const auto& c : cases) {
        // Tags every failure in this iteration with the case label, so a mismatch names the memory
        // case it came from.
        SCOPED_TRACE(c.label);
        std::vector<ConfigurationElement> elements;
        // The static pair 'static'/7 shows as on=static/7 on the static nodes, and the pair
        // 'python'/9 shows as on=python/9 on both containers.
        const auto returned =
            env::add_python_env_creation("venv", elements, "pandas==2.2.0\n", "static", 7, "python", 9, c.memory, c.ratio);
        ASSERT_TRUE(returned.has_value());
        // The creation call returns the id of its first node, which is the environment name
        // followed by _env_creation_script.
        EXPECT_EQ(*returned, "venv_env_creation_script");
        // Activation appends after the four creation nodes, so its static node lands at index 4,
        // where the content check below reads it.
        ASSERT_TRUE(env::add_python_env_activation("venv", elements, "static", 7).has_value());

        // The report container mounts the creation container's output as custom_environment and
        // copies report.json out of it, so it depends on venv_env_create alone.
        EXPECT_EQ(describe_all(elements),
                  (Lines{
                      "static venv_env_creation_script name=venv_env_creation_script on=static/7 raw",
                      "static venv_env_requirements name=venv_env_requirements on=static/7 raw",
                      "container venv_env_create name=venv_env_create on=python/9 zip "
                      "cmd=[python /input/env_creation.py] "
                      "mounts=[env_creation.py<-venv_env_creation_script requirements.txt<-venv_env_requirements] "
                      "deps=[venv_env_creation_script venv_env_requirements] out=/output logs=1/1 " +
                          c.settings + " proxy=open",
                      "container venv_env_report name=venv_env_report on=python/9 zip "
                      "cmd=[cp /input/custom_environment/report.json /output/report.json] "
                      "mounts=[custom_environment<-venv_env_create] deps=[venv_env_create] out=/output logs=1/1 " +
                          c.settings + " proxy=-",
                      "static venv_env_activation_script name=venv_env_activation_script on=static/7 raw",
                  }));
        // Element 0 must serve the packaged creation script byte for byte, element 1 the caller's
        // requirements text, and element 4 the packaged activation script.
        EXPECT_EQ(content_of(elements[0]), vob::resources::get("scripts/env/env_creation.py"));
        EXPECT_EQ(content_of(elements[1]), "pandas==2.2.0\n");
        EXPECT_EQ(content_of(elements[4]), vob::resources::get("scripts/env/env_activation.sh"));
    }
}

// The requirements are served byte for byte; an empty text gives a content message without bytes.
TEST(PythonEnv, RequirementsServedAsGiven) {
    // The loop variable is a std::string, so each literal converts, and the empty text is checked
    // like the others; element 1 is always the requirements node.
    for (const std::string requirements : {"", "a==1", "a==1\nb @ git+https://example.org/b.git\n"}) {
        std::vector<ConfigurationElement> elements;
        ASSERT_TRUE(env::add_python_env_creation("e", elements, requirements, "s", 1, "p", 2, {}, {}).has_value());
        EXPECT_EQ(content_of(elements[1]), requirements);
    }
    // The empty case is checked once more at the encoded level, where the requirements node must
    // carry the exact three bytes below rather than no config at all.
    std::vector<ConfigurationElement> elements;
    ASSERT_TRUE(env::add_python_env_creation("e", elements, "", "s", 1, "p", 2, {}, {}).has_value());
    const auto* branch = vob::validation::testing::branch_of(elements[1]);
    // branch_of returns a pointer; the assertion stops the test before it is dereferenced if the
    // element has no branch.
    ASSERT_NE(branch, nullptr);
    EXPECT_EQ(branch->config, std::string("\x02\x12\x00", 3));  // field 2, an empty message
}

// Appending is unconditional: the caller decides whether an environment exists.
TEST(PythonEnv, AppendsEveryTime) {
    // The list starts with one default element; two activations under the same name each append
    // one node, so the size goes from 1 to 3 and both new nodes are equal.
    std::vector<ConfigurationElement> elements(1);
    ASSERT_TRUE(env::add_python_env_activation("e", elements, "s", 1).has_value());
    ASSERT_TRUE(env::add_python_env_activation("e", elements, "s", 1).has_value());
    ASSERT_EQ(elements.size(), 3u);
    EXPECT_EQ(elements[1], elements[2]);
}

// get_python_command returns a bash command that runs the activation script and then the given
// script, and it appends two mounts to the caller's vector: the creation's _env_create output and
// the activation's _env_activation_script. The second case shows that the creation and activation
// names may differ.
TEST(PythonEnv, PythonCommand) {
    const struct {
        const char* creation;
        const char* activation;
        const char* script;
        Lines command;
        Lines mounts;
    } cases[] = {
        {"__validation_python_env", "__validation_python_env", "run_validation.py",
         {"bash", "/input/env_activation.sh", "/input/run_validation.py"},
         {"custom_environment<-__validation_python_env_env_create",
          "env_activation.sh<-__validation_python_env_env_activation_script"}},
        {"built", "activated", "main.py",
         {"bash", "/input/env_activation.sh", "/input/main.py"},
         {"custom_environment<-built_env_create", "env_activation.sh<-activated_env_activation_script"}},
    };
    for (const auto& c : cases) {
        // The vector starts with one mount, so the test shows the two new mounts are appended
        // after it and do not replace it.
        std::vector<cc::MountPoint> mounts{{"data", "leaf"}};
        EXPECT_EQ(env::get_python_command(c.creation, c.activation, c.script, mounts), c.command);
        Lines shown;
        for (const auto& mount : mounts) shown.push_back(mount.path + "<-" + mount.dependency);
        Lines expected{"data<-leaf"};
        expected.insert(expected.end(), c.mounts.begin(), c.mounts.end());
        EXPECT_EQ(shown, expected);
    }
}

TEST(PythonEnv, ReportId) {
    // The report id is the name with _env_report appended, even when the name already starts with
    // underscores.
    EXPECT_EQ(env::get_env_report_id("__validation_python_env"), "__validation_python_env_env_report");
    EXPECT_EQ(env::get_env_report_id("x"), "x_env_report");
}

TEST(PythonEnv, ContainerOfMountsDependsOnItsMountsInOrder) {
    // The same node as a container given its mounted nodes as dependencies, for images with no,
    // one and several mounts (one node mounted twice).
    const env::Enclave python{"python", 3};
    // The lists hold no mounts, one mount, and three mounts that mount the node 'second' twice.
    const std::vector<std::vector<cc::MountPoint>> cases = {
        {},
        {{"input", "a_node_with_a_long_identifier"}},
        {{"b", "second"}, {"a", "first"}, {"again", "second"}},
    };
    for (const auto& mounts : cases) {
        const cc::StaticImage image{.command = {"python", "/input/run.py"}, .mount_points = mounts,
                                    .enable_logs_on_error = true};
        const ConfigurationElement made = env::container_node_of_mounts("the_container_node", image, python);
        // container_node_of_mounts must equal container_node given the dependencies that
        // mounted_nodes reads off the mounts.
        EXPECT_EQ(made, env::container_node("the_container_node", image, env::mounted_nodes(mounts), python))
            << mounts.size() << " mounts";
    }
    // In a given order of mount positions.
    const cc::StaticImage image{.command = {"run"}, .mount_points = cases[2]};
    // The order picks mount positions 1, 2 and 0 of second, first, second, which gives the
    // dependencies first, second, second.
    const std::size_t order[] = {1, 2, 0};
    EXPECT_EQ(env::container_node_of_mounts("reordered", image, python, order),
              env::container_node("reordered", image, {"first", "second", "second"}, python));
}

TEST(PythonEnv, ContainerShapeIsTheContainerOfItsMounts) {
    // One shape serves node after node: each is the container of the image with that node's
    // mounts, whatever the nodes mounted before (longer, shorter, empty), in mount order or in a
    // given order of mount positions.
    const env::Enclave python{"python", 3};
    const cc::StaticImage image{.command = {"sh", "-c", "a command too long to be kept inside the string itself"},
                                .mount_points = {{"b", ""}, {"a", ""}, {"again", ""}},
                                .enable_logs_on_error = true,
                                .minimum_container_memory_size = 4096};
    // One shape is built once and reused for every case, so each case checks that a node does not
    // depend on the ids given for the nodes before it.
    env::ContainerShape shape(image);
    const struct {
        std::vector<std::string_view> nodes;
        std::vector<std::size_t> order;
    } cases[] = {
        {{"second", "first", "second"}, {}},
        {{"a_node_with_an_identifier_longer_than_the_others", "x", "y"}, {}},
        {{"", "first", ""}, {1, 2, 0}},
        {{"second", "first", "second"}, {1, 2, 0}},
        {{"short", "a_node_with_an_identifier_longer_than_the_others", "s"}, {2, 0, 1}},
    };
    for (const auto& c : cases) {
        cc::StaticImage mounted = image;
        // The reference image writes this case's ids into the mount positions in order, and
        // container_node_of_mounts then reads them back with the same order vector.
        for (std::size_t i = 0; i < c.nodes.size(); ++i) mounted.mount_points[i].dependency = c.nodes[i];
        // The same order vector, empty or not, is passed to both sides.
        EXPECT_EQ(shape.node("the_node", c.nodes, python, c.order),
                  env::container_node_of_mounts("the_node", mounted, python, c.order))
            << c.nodes[0] << " " << c.order.size();
    }
    // A shape without mounts.
    env::ContainerShape unmounted(cc::StaticImage{.command = {"true"}});
    EXPECT_EQ(unmounted.node("alone", {}, python),
              env::container_node("alone", cc::StaticImage{.command = {"true"}}, {}, python));
}

TEST(PythonEnv, PrebuiltEnvironmentIsTheBuiltOneOnEachListsEnclaves) {
    // The environment is prebuilt once with no enclave; enclaves are supplied only when it is
    // appended.
    const env::PrebuiltPythonEnv prebuilt = env::prebuild_python_env("shared_env", "pandas==2.2.2\n");
    // Two different enclave pairs show that the appended copy takes its enclaves from the append
    // call.
    for (const auto& [static_id, static_protocol, python_id, python_protocol] :
         {std::tuple{"static", 1u, "python", 2u}, std::tuple{"driver", 5u, "worker", 7u}}) {
        // Both lists start with a 'before' element, so the nodes must be appended after content
        // that already exists.
        std::vector<ConfigurationElement> built{ConfigurationElement{.id = "before"}};
        ASSERT_TRUE(env::add_python_env_creation("shared_env", built, "pandas==2.2.2\n", static_id, static_protocol,
                                                 python_id, python_protocol, std::nullopt, std::nullopt));
        ASSERT_TRUE(env::add_python_env_activation("shared_env", built, static_id, static_protocol));
        std::vector<ConfigurationElement> copied{ConfigurationElement{.id = "before"}};
        // The copy must equal what creation followed by activation builds under the same name,
        // requirements and enclaves.
        env::append_prebuilt_python_env(prebuilt, copied, {static_id, static_protocol}, {python_id, python_protocol});
        EXPECT_EQ(copied, built) << static_id;
    }
}

}  // namespace

