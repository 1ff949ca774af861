// Dataset sinks, export dependencies and AWS connector settings.
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/preview_sink_connectors.hpp"

namespace {

using namespace vob::data_science::shared;
using dsr::check_cases;

// Already in written form, with keys in the order input, encryptionKeyDependency, specificationId,
// datasetImportId and a null datasetImportId written out, so the first case expects it back
// unchanged.
constexpr std::string_view sink_example =
    R"({"input":{"dependency":"result_node","datasetName":"monthly","inputDataType":{"zip":{"files":["a.csv"]}}},)"
    R"("encryptionKeyDependency":{"dependency":"key_node","isKeyHexEncoded":true},"specificationId":"sink-spec",)"
    R"("datasetImportId":null})";

// The node and its nested input and key dependency each read from an object or from an array in
// field order, like ["d","n",{"raw":[]}] for the input. The array form needs all four elements,
// the null datasetImportId included, and errors in a nested part name that part's struct, for
// example DatasetSinkInput with 3 elements.
TEST(SinkRecords, DatasetSinkComputationNode) {
    check_cases<DatasetSinkComputationNode>({
        {sink_example, sink_example},
        {R"({"datasetImportId":"import-1","specificationId":"s","encryptionKeyDependency":["k",false],)"
         R"("input":["d","n",{"raw":[]}]})",
         R"({"input":{"dependency":"d","datasetName":"n","inputDataType":{"raw":[]}},)"
         R"("encryptionKeyDependency":{"dependency":"k","isKeyHexEncoded":false},"specificationId":"s",)"
         R"("datasetImportId":"import-1"})"},
        // Without datasetImportId the key is still written, as null, last.
        {R"([["d","n",{"zip":{"all":[]}}],["k",true],"s",null])",
         R"({"input":{"dependency":"d","datasetName":"n","inputDataType":{"zip":{"all":[]}}},)"
         R"("encryptionKeyDependency":{"dependency":"k","isKeyHexEncoded":true},"specificationId":"s",)"
         R"("datasetImportId":null})"},
        {R"([["d","n",{"raw":[]}],["k",true],"s"])",
         "invalid length 3, expected struct DatasetSinkComputationNode with 4 elements at line 1 column 37"},
        {"{}", "missing field `input` at line 1 column 2"},
        {R"({"input":["d","n"]})", "invalid length 2, expected struct DatasetSinkInput with 3 elements at line 1 column 18"},
        {R"({"encryptionKeyDependency":{"dependency":"k"}})", "missing field `isKeyHexEncoded` at line 1 column 45"},
        {R"({"encryptionKeyDependency":["k"]})",
         "invalid length 1, expected struct DatasetSinkEncryptionKeyDependency with 2 elements at line 1 column 32"},
    });
}

// Wraps a data type text into a DatasetSinkInput. The fixed prefix up to the colon after
// inputDataType is 52 characters, so the data type starts at column 53, which is where
// input_of("null") is refused; error columns in the InputDataType table count from there.
std::string input_of(std::string_view data_type) {
    return R"({"dependency":"d","datasetName":"n","inputDataType":)" + std::string(data_type) + "}";
}

// raw takes an empty array and zip a one-key object: files with a list of names, or all with an
// empty array, where the blank in [ ] is not written back. A bare variant name, null, an object
// where an array belongs, an extra element, a second key and capitalised or unknown names are each
// refused; the unclosed text fails at its end.
TEST(SinkRecords, InputDataType) {
    check_cases<DatasetSinkInput>({
        {input_of(R"({"raw":[]})"), input_of(R"({"raw":[]})")},
        {input_of(R"({"zip":{"files":[]}})"), input_of(R"({"zip":{"files":[]}})")},
        {input_of(R"({"zip":{"all":[ ]}})"), input_of(R"({"zip":{"all":[]}})")},
        {input_of(R"({"raw":null})"),
         "invalid type: null, expected tuple variant InputDataType::Raw at line 1 column 63"},
        {input_of(R"({"raw":{}})"),
         "invalid type: map, expected tuple variant InputDataType::Raw at line 1 column 59"},
        {input_of(R"({"zip":{"all":"x"}})"),
         "invalid type: string \"x\", expected tuple variant ZipInputDataType::All at line 1 column 69"},
        {input_of(R"({"raw":[1]})"), "trailing characters at line 1 column 61"},
        {R"({"dependency":"d","datasetName":"n","inputDataType":{"raw":[)", "EOF while parsing a list at line 1 column 60"},
        {input_of(R"("raw")"), "invalid type: unit variant, expected tuple variant at line 1 column 58"},
        {input_of(R"("zip")"), "invalid type: unit variant, expected newtype variant at line 1 column 58"},
        {input_of(R"({"zip":"files"})"),
         "invalid type: unit variant, expected newtype variant at line 1 column 67"},
        {input_of(R"({"zip":"all"})"), "invalid type: unit variant, expected tuple variant at line 1 column 65"},
        {input_of(R"({"Raw":[]})"), "unknown variant `Raw`, expected `raw` or `zip` at line 1 column 58"},
        {input_of(R"({"zip":{"some":[]}})"),
         "unknown variant `some`, expected `all` or `files` at line 1 column 66"},
        {input_of(R"({"raw":[],"zip":{"all":[]}})"), "expected value at line 1 column 61"},
        {input_of("null"), "expected value at line 1 column 53"},
    });
}

// Wraps an export type text into an ExportNodeDependency. The prefix is 35 characters, so the
// export type starts at column 36; for "Raw" the unknown variant is reported at column 40, its
// closing quote.
std::string export_of(std::string_view export_type) {
    return R"({"name":"result_node","exportType":)" + std::string(export_type) + "}";
}

// zipSingleFile takes a string, the empty one included, while raw and zipAllFiles take an empty
// array. A non-empty array, a wrong payload type, a bare name, a second key, a missing colon and
// an unclosed object are each refused.
TEST(SinkRecords, ExportNodeDependency) {
    check_cases<ExportNodeDependency>({
        {export_of(R"({"zipSingleFile":"report.csv"})"), export_of(R"({"zipSingleFile":"report.csv"})")},
        {export_of(R"({"zipSingleFile":""})"), export_of(R"({"zipSingleFile":""})")},
        {export_of(R"({"zipAllFiles":[ ]})"), export_of(R"({"zipAllFiles":[]})")},
        {export_of(R"({"raw":[]})"), export_of(R"({"raw":[]})")},
        {R"(["n",{"raw":[]}])", R"({"name":"n","exportType":{"raw":[]}})"},
        {export_of(R"({"zipAllFiles":[1]})"), "trailing characters at line 1 column 52"},
        {export_of(R"({"raw":null})"),
         "invalid type: null, expected tuple variant ExportType::Raw at line 1 column 46"},
        {export_of(R"({"zipAllFiles":"a"})"),
         "invalid type: string \"a\", expected tuple variant ExportType::ZipAllFiles at line 1 column 53"},
        {export_of(R"("raw")"), "invalid type: unit variant, expected tuple variant at line 1 column 41"},
        {export_of(R"("zipSingleFile")"),
         "invalid type: unit variant, expected newtype variant at line 1 column 51"},
        {export_of(R"("Raw")"),
         "unknown variant `Raw`, expected one of `raw`, `zipSingleFile`, `zipAllFiles` at line 1 column 40"},
        {export_of(R"({"raw":[],"x":1})"), "expected value at line 1 column 44"},
        {export_of(R"({"zipSingleFile":1})"), "invalid type: integer `1`, expected a string at line 1 column 53"},
        {R"({"name":"n","exportType":{"raw" []}})", "expected `:` at line 1 column 33"},
        {R"({"name":"n","exportType":{"raw":[])", "EOF while parsing an object at line 1 column 34"},
        {R"(["n"])", "invalid length 1, expected struct ExportNodeDependency with 2 elements at line 1 column 5"},
        {R"({"exportType":{"raw":[]}})", "missing field `name` at line 1 column 25"},
    });
}

// objectKey is optional: absent or null, it is written as null, first, before bucket and region.
// Unknown keys are dropped, and the array form needs all three elements, the null included.
TEST(SinkRecords, AwsConfig) {
    check_cases<AwsConfig>({
        {R"({"objectKey":"exports/result.csv","bucket":"my-bucket","region":"eu-west-1"})",
         R"({"objectKey":"exports/result.csv","bucket":"my-bucket","region":"eu-west-1"})"},
        // Without an object key the key is written as null, first.
        {R"({"region":"r","bucket":"b"})", R"({"objectKey":null,"bucket":"b","region":"r"})"},
        {R"({"region":"r","objectKey":null,"bucket":"b","unknown":{}})", R"({"objectKey":null,"bucket":"b","region":"r"})"},
        {R"([null,"b","r"])", R"({"objectKey":null,"bucket":"b","region":"r"})"},
        {R"(["b","r"])", "invalid length 2, expected struct AwsConfig with 3 elements at line 1 column 9"},
        {R"({"bucket":"b"})", "missing field `region` at line 1 column 14"},
        {R"({"objectKey":1})", "invalid type: integer `1`, expected a string at line 1 column 14"},
    });
}

}  // namespace
