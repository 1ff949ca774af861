"""How the insight counts are blurred before they leave the enclave: this package adds Laplace
noise to them (the SQL function "add_noise", see db)."""

COUNT_BLUR = "noise"
