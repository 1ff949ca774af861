// The JSON reading and writing of the data-lab compute definitions and creation requests of
// versions 4 to 7, compiled once here (records.hpp declares them extern); four versions to a
// slice keep each compile small.
#include "vob/data_lab/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_lab::v4::DataLabComputeV4);
VOB_JSON_INSTANTIATE(vob::data_lab::v4::CreateDataLabComputeV4);
VOB_JSON_INSTANTIATE(vob::data_lab::v5::DataLabComputeV5);
VOB_JSON_INSTANTIATE(vob::data_lab::v5::CreateDataLabComputeV5);
VOB_JSON_INSTANTIATE(vob::data_lab::v6::DataLabComputeV6);
VOB_JSON_INSTANTIATE(vob::data_lab::v6::CreateDataLabComputeV6);
VOB_JSON_INSTANTIATE(vob::data_lab::v7::DataLabComputeV7);
VOB_JSON_INSTANTIATE(vob::data_lab::v7::CreateDataLabComputeV7);
