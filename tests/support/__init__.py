"""Support code shared by the tests: the throwaway root that enclave code runs in (sandbox), the
stand-ins of what the platform's worker image provides (standins), the protobuf oracle (oracle)
and the runner of compiled rooms (room_runner)."""
