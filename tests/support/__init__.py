"""Support code shared by the tests: the throwaway root that enclave code runs in (sandbox) and the
stand-ins of what the platform's worker image provides (standins)."""
