/*
 * Tables of cases for the participant records: a Participant pairs a user with a list of role
 * permissions, and an EnclaveSpecification names an enclave with its attestation text and worker
 * protocol. Each table goes through check_cases, which compares the outcome text of every input
 * and, for inputs that read, reads the written text back both from text and from a parsed value
 * and expects an equal record. Error texts carry line and column, so a case only holds while its
 * input keeps the same character positions.
 */
#include <gtest/gtest.h>

#include "outcome.hpp"
#include "vob/data_science/shared/records/participants.hpp"

namespace {

using namespace vob::data_science::shared;
using dsr::check_cases;

// A Participant reads from an object with user and permissions, in any key order and with unknown
// keys dropped, or from a two-element array, and is written as the object. Columns point into the
// input: in ["u"] the length error is at column 5, the closing bracket, and in ["u",[],1] the
// extra element 1 sits at column 9.
TEST(Participants, Participant) {
    check_cases<Participant>({
        {R"({"user":"user1","permissions":[{"dataOwner":{"nodeId":"customers"}},)"
         R"({"analyst":{"nodeId":"average_age"}},{"manager":{}}]})",
         R"({"user":"user1","permissions":[{"dataOwner":{"nodeId":"customers"}},)"
         R"({"analyst":{"nodeId":"average_age"}},{"manager":{}}]})"},
        // Keys in any order, unknown keys dropped, no roles at all.
        {R"({"comment":{"a":[1,2]},"permissions":[],"user":"u"})", R"({"user":"u","permissions":[]})"},
        {R"(["u",[{"analyst":["n"]}]])", R"({"user":"u","permissions":[{"analyst":{"nodeId":"n"}}]})"},
        {R"(["u"])", "invalid length 1, expected struct Participant with 2 elements at line 1 column 5"},
        {R"(["u",[],1])", "trailing characters at line 1 column 9"},
        {R"({"permissions":[]})", "missing field `user` at line 1 column 18"},
        {R"({"user":"u"})", "missing field `permissions` at line 1 column 12"},
        {R"({"user":"u","user":"v","permissions":[]})", "duplicate field `user` at line 1 column 18"},
        {R"("u")", "invalid type: string \"u\", expected struct Participant at line 1 column 3"},
        {R"({"user":"u","permissions":{}})",
         "invalid type: map, expected a sequence at line 1 column 26"},
        {R"({"user":"u","permissions":[{"manager":{}},]})", "trailing comma at line 1 column 43"},
    });
}

// Each permission is an object with one key naming its role. dataOwner and analyst carry a struct
// with nodeId, read from an object or a one-element array; manager carries no fields, so an empty
// array or an object with unknown keys both read. A bare role string, a second key, a number,
// null, a non-empty array or a numeric key are each refused.
TEST(Participants, Roles) {
    check_cases<Participant>({
        // The manager role reads from any object or an empty array and is written {}.
        {R"({"user":"u","permissions":[{"manager":[]},{"manager":{"note":1}}]})",
         R"({"user":"u","permissions":[{"manager":{}},{"manager":{}}]})"},
        {R"({"user":"u","permissions":[{"manager":null}]})",
         "invalid type: null, expected struct ManagerPermission at line 1 column 42"},
        {R"({"user":"u","permissions":[{"manager":[1]}]})", "trailing characters at line 1 column 40"},
        {R"({"user":"u","permissions":["manager"]})",
         "invalid type: unit variant, expected newtype variant at line 1 column 37"},
        {R"({"user":"u","permissions":["owner"]})",
         "unknown variant `owner`, expected one of `dataOwner`, `analyst`, `manager` at line 1 "
         "column 34"},
        {R"({"user":"u","permissions":[{"dataOwner":{"nodeId":"a"},"analyst":{"nodeId":"b"}}]})",
         "expected value at line 1 column 54"},
        {R"({"user":"u","permissions":[7]})", "expected value at line 1 column 28"},
        {R"({"user":"u","permissions":[{"dataOwner":{}}]})",
         "missing field `nodeId` at line 1 column 42"},
        {R"({"user":"u","permissions":[{"analyst":[]}]})",
         "invalid length 0, expected struct AnalystPermission with 1 element at line 1 column 40"},
        {R"({"user":"u","permissions":[{"dataOwner":[]}]})",
         "invalid length 0, expected struct DataOwnerPermission with 1 element at line 1 column 42"},
        {R"({"user":"u","permissions":[{"analyst":"n"}]})",
         "invalid type: string \"n\", expected struct AnalystPermission at line 1 column 41"},
        {R"({"user":"u","permissions":[{"dataOwner":1}]})",
         "invalid type: integer `1`, expected struct DataOwnerPermission at line 1 column 41"},
        {R"({"user":"u","permissions":[{5:{}}]})", "invalid type: integer `5`, expected variant identifier at line 1 column 29"},
    });
}

// workerProtocol reads as an unsigned 32-bit number: 0 and 4294967295 pass, while 4294967296, -1,
// 1.0 and the string "1" are refused. The attestation text is not checked, so "not base64!" is
// written back as given. The array form needs all three elements, and an empty object reports id,
// the first field.
TEST(Participants, EnclaveSpecification) {
    check_cases<EnclaveSpecification>({
        {R"({"id":"python-spec","attestationProtoBase64":"...","workerProtocol":1})",
         R"({"id":"python-spec","attestationProtoBase64":"...","workerProtocol":1})"},
        {R"(["id","text",1])", R"({"id":"id","attestationProtoBase64":"text","workerProtocol":1})"},
        {R"({"workerProtocol":4294967295,"x":null,"attestationProtoBase64":"not base64!","id":""})",
         R"({"id":"","attestationProtoBase64":"not base64!","workerProtocol":4294967295})"},
        {R"({"id":"a","attestationProtoBase64":"b","workerProtocol":0})",
         R"({"id":"a","attestationProtoBase64":"b","workerProtocol":0})"},
        {R"({"id":"a","attestationProtoBase64":"b","workerProtocol":4294967296})",
         "invalid value: integer `4294967296`, expected u32 at line 1 column 66"},
        {R"({"id":"a","attestationProtoBase64":"b","workerProtocol":-1})",
         "invalid value: integer `-1`, expected u32 at line 1 column 58"},
        {R"({"id":"a","attestationProtoBase64":"b","workerProtocol":1.0})",
         "invalid type: floating point `1.0`, expected u32 at line 1 column 59"},
        {R"({"id":"a","attestationProtoBase64":"b","workerProtocol":"1"})",
         "invalid type: string \"1\", expected u32 at line 1 column 59"},
        {"{}", "missing field `id` at line 1 column 2"},
        {R"(["id","text"])",
         "invalid length 2, expected struct EnclaveSpecification with 3 elements at line 1 column 13"},
        {"null", "invalid type: null, expected struct EnclaveSpecification at line 1 column 4"},
    });
}

// Lists are checked through outcome alone: an object where a list of specifications is expected is
// refused, and an empty list of participants is written back as [].
TEST(Participants, Lists) {
    EXPECT_EQ(dsr::outcome<std::vector<EnclaveSpecification>>(R"({"id":"a"})"),
              "invalid type: map, expected a sequence at line 1 column 0");
    EXPECT_EQ(dsr::outcome<std::vector<Participant>>("[]"), "[]");
}

}  // namespace
