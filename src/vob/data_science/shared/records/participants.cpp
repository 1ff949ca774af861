/*
 * Compiles the JSON code of Participant and EnclaveSpecification once.
 */
#include "vob/data_science/shared/records/participants.hpp"

VOB_JSON_INSTANTIATE(vob::data_science::shared::Participant);
VOB_JSON_INSTANTIATE(vob::data_science::shared::EnclaveSpecification);
