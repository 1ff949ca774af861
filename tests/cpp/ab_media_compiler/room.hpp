// The room the compiler tests compile: one user per role, a data partner, and enclave
// specifications holding one empty attestation specification each.
#pragma once

#include <string>
#include <vector>

#include "vob/ab_media/compiler/compiler.hpp"

namespace vob::ab_media::compiler::test_rooms {

// Tests change these vectors and call definition() again to compile the changed room.
struct Room {
    std::vector<std::string> advertisers{"adv@x"};
    std::vector<std::string> publishers{"pub@x"};
    std::vector<std::string> observers{"obs@x"};
    std::vector<std::string> agencies{"agy@x"};
    std::vector<std::string> partners{"dp@x"};
    // This specification's attestation_proto_base64 is what the refusal test overwrites with "!!".
    models::enclave::EnclaveSpecificationV0 driver{"driver", "AA==", 1};
    models::enclave::EnclaveSpecificationV0 python{"python", "AA==", 2};
    // The result holds the addresses of partners, driver and python, so it must not outlive this
    // Room; the main publisher and advertiser are "pub@x" and "adv@x" whatever the vectors hold.
    RoomDefinition definition() const {
        return {.id = "room",
                .name = "Room",
                .main_publisher_email = "pub@x",
                .main_advertiser_email = "adv@x",
                .publisher_emails = publishers,
                .advertiser_emails = advertisers,
                .observer_emails = observers,
                .agency_emails = agencies,
                .data_partner_emails = &partners,
                .authentication_root_certificate_pem = "PEM",
                .driver_enclave_specification = &driver,
                .python_enclave_specification = &python,
                .rate_limit_publish_data_window_seconds = 604800,
                .rate_limit_publish_data_num_per_window = 10};
    }
};

}  // namespace vob::ab_media::compiler::test_rooms
