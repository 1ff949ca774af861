# bash /input/env_activation.sh /input/SCRIPT.py: unpacks the environment built by
# env_creation.py into /scratch, where it was built, and runs SCRIPT.py in it.
set -euo pipefail

# timed LABEL COMMAND: runs the command line COMMAND and reports how long it took.
timed() {
    echo "Starting '$1'"
    echo "Running $2"
    local start=$SECONDS
    eval "$2"
    echo "Completed in $((SECONDS - start)) seconds"
}

# prepend NAME FILE...: puts the files' directories (sorted, once each) in front of NAME.
prepend() {
    local name=$1 dirs
    shift
    dirs=$(for f in "$@"; do dirname "$f"; done | LC_ALL=C sort -u | paste -sd: -)
    if [ -n "$dirs" ]; then export "$name=$dirs${!name:+:${!name}}"; fi
}

shopt -s nullglob
prepend PATH /nix/store/*git*/bin/* /nix/store/*zstd*/bin/*
prepend LD_LIBRARY_PATH /nix/store/*zlib*/lib/libz.so /nix/store/*gcc*/lib/libstdc++.so
# The image's own packages stay visible in the environment.
PYTHONPATH=$(python -c 'import sys; print(sys.path[-1])')
export PYTHONPATH

timed 'copy environment to scratch' 'cp /input/custom_environment/custom_environment.tar.zst /scratch'
timed 'decompress environment' 'zstd -dc /scratch/custom_environment.tar.zst | tar -xf - -C /scratch'
timed 'remove compressed environment' 'rm /scratch/custom_environment.tar.zst'

source /scratch/custom_environment/bin/activate
exec python "$1"
