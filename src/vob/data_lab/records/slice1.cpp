// The JSON reading and writing of the data-lab compute definitions and creation requests of
// versions 0 to 3, compiled once here (records.hpp declares them extern); four versions to a
// slice keep each compile small.
#include "vob/data_lab/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_lab::v0::DataLabComputeV0);
VOB_JSON_INSTANTIATE(vob::data_lab::v0::CreateDataLabComputeV0);
VOB_JSON_INSTANTIATE(vob::data_lab::v1::DataLabComputeV1);
VOB_JSON_INSTANTIATE(vob::data_lab::v1::CreateDataLabComputeV1);
VOB_JSON_INSTANTIATE(vob::data_lab::v2::DataLabComputeV2);
VOB_JSON_INSTANTIATE(vob::data_lab::v2::CreateDataLabComputeV2);
VOB_JSON_INSTANTIATE(vob::data_lab::v3::DataLabComputeV3);
VOB_JSON_INSTANTIATE(vob::data_lab::v3::CreateDataLabComputeV3);
VOB_JSON_INSTANTIATE(vob::data_lab::compiler::EnclaveSpecification);
