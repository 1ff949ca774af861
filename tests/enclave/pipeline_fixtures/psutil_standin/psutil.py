"""Stand-in for the memory figures of psutil, used where psutil is not installed."""

from collections import namedtuple

svmem = namedtuple("svmem", ["total", "available"])


def virtual_memory():
    values = {}
    with open("/proc/meminfo") as f:
        for line in f:
            key, _, rest = line.partition(":")
            values[key] = int(rest.split()[0]) * 1024
    return svmem(values["MemTotal"], values["MemAvailable"])
