// The JSON reading and writing of the data-lab compute definitions and creation requests of
// versions 8 to 11, compiled once here (records.hpp declares them extern); four versions to a
// slice keep each compile small.
#include "vob/data_lab/records.hpp"

VOB_JSON_INSTANTIATE(vob::data_lab::v8::DataLabComputeV8);
VOB_JSON_INSTANTIATE(vob::data_lab::v8::CreateDataLabComputeV8);
VOB_JSON_INSTANTIATE(vob::data_lab::v9::DataLabComputeV9);
VOB_JSON_INSTANTIATE(vob::data_lab::v9::CreateDataLabComputeV9);
VOB_JSON_INSTANTIATE(vob::data_lab::v10::DataLabComputeV10);
VOB_JSON_INSTANTIATE(vob::data_lab::v10::CreateDataLabComputeV10);
VOB_JSON_INSTANTIATE(vob::data_lab::v11::DataLabComputeV11);
VOB_JSON_INSTANTIATE(vob::data_lab::v11::CreateDataLabComputeV11);
