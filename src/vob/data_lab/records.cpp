// The JSON reading and writing of every data-lab compute definition and creation request,
// compiled once here (records.hpp declares them extern).
#include "vob/data_lab/records.hpp"

#define VOB_DATA_LAB_INSTANTIATE_(N)                                \
    VOB_JSON_INSTANTIATE(vob::data_lab::v##N::DataLabComputeV##N);  \
    VOB_JSON_INSTANTIATE(vob::data_lab::v##N::CreateDataLabComputeV##N)

VOB_DATA_LAB_INSTANTIATE_(0);
VOB_DATA_LAB_INSTANTIATE_(1);
VOB_DATA_LAB_INSTANTIATE_(2);
VOB_DATA_LAB_INSTANTIATE_(3);
VOB_DATA_LAB_INSTANTIATE_(4);
VOB_DATA_LAB_INSTANTIATE_(5);
VOB_DATA_LAB_INSTANTIATE_(6);
VOB_DATA_LAB_INSTANTIATE_(7);
VOB_DATA_LAB_INSTANTIATE_(8);
VOB_DATA_LAB_INSTANTIATE_(9);
VOB_DATA_LAB_INSTANTIATE_(10);
VOB_DATA_LAB_INSTANTIATE_(11);
VOB_DATA_LAB_INSTANTIATE_(12);
VOB_DATA_LAB_INSTANTIATE_(13);
VOB_DATA_LAB_INSTANTIATE_(14);
VOB_DATA_LAB_INSTANTIATE_(15);
VOB_JSON_INSTANTIATE(vob::data_lab::compiler::EnclaveSpecification);
