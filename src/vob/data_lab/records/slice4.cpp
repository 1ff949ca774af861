// The JSON reading and writing of the data-lab compute definitions and creation requests of
// versions 12 to 15, compiled once here (records.hpp declares them extern); four versions to a
// slice keep each compile small.
#include "vob/data_lab/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_lab::v12::DataLabComputeV12);
VOB_JSON_INSTANTIATE(vob::data_lab::v12::CreateDataLabComputeV12);
VOB_JSON_INSTANTIATE(vob::data_lab::v13::DataLabComputeV13);
VOB_JSON_INSTANTIATE(vob::data_lab::v13::CreateDataLabComputeV13);
VOB_JSON_INSTANTIATE(vob::data_lab::v14::DataLabComputeV14);
VOB_JSON_INSTANTIATE(vob::data_lab::v14::CreateDataLabComputeV14);
VOB_JSON_INSTANTIATE(vob::data_lab::v15::DataLabComputeV15);
VOB_JSON_INSTANTIATE(vob::data_lab::v15::CreateDataLabComputeV15);
