#!/usr/bin/env python3
"""A short campaign of damaged modules against the command line.

Builds damaged copies of some modules (truncations, bit flips, extreme
header fields, one format's header spliced onto another's body) and runs
each through `vexo --info`, `--render` and `--convert` to every written
format, then `--info` on what was written. Reports the largest memory
(maximum resident set) and time any run took, and fails when a run crashes
(exit above 2, sanitizer reports), takes more than the limits, or when a file
that --convert wrote does not load again without a message.

  tools/damaged_files_campaign.py VEXO [--count N] [--seed S] [--mb 256] [--seconds 5] MODULE...

Use a sanitizer build (-DVEXO_SANITIZE=ON) for memory errors. The modules
are only read; the damaged copies live in a temporary directory.
"""
import argparse
import os
import random
import signal
import struct
import subprocess
import sys
import tempfile
import time

WRITTEN = (".qzm", ".xm", ".mod")
EXTENSIONS = (".qzm", ".xm", ".s3m", ".mod")

# Offsets of counts and sizes in each format's header, as (offset, width).
HEADER_FIELDS = {
    b"Exte": [(58, 2), (60, 4), (64, 2), (68, 2), (70, 2), (72, 2), (76, 2), (78, 2)],
    b"QZMM": [(40, 2), (96, 1), (97, 1), (98, 2), (100, 2), (136, 4)],
    b"SCRM": [(32, 2), (34, 2), (36, 2), (42, 2), (49, 1), (50, 1)],
}
EXTREMES = [0, 1, 0x7F, 0x80, 0xFF, 0x100, 0x3E7, 0x3E8, 0x7FFF, 0xFFFF, 0xFFFFFFFF]


def header_fields(data):
    if data[44:48] == b"SCRM":
        return HEADER_FIELDS[b"SCRM"]
    return HEADER_FIELDS.get(bytes(data[:4]), [(950, 1), (1080, 4)] + [(20 + 30 * i + 22, 2) for i in range(31)])


def mutate(data, others, rng):
    data = bytearray(data)
    kind = rng.randrange(5)
    if kind == 0 and len(data) > 1:  # truncation
        del data[rng.randrange(1, len(data)):]
    elif kind == 1:  # bit flips
        for _ in range(rng.randint(1, 16)):
            if data:
                data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
    elif kind == 2:  # an extreme header field
        offset, width = rng.choice(header_fields(data))
        value = rng.choice(EXTREMES) & ((1 << (8 * width)) - 1)
        if offset + width <= len(data):
            data[offset:offset + width] = value.to_bytes(width, "little")
    elif kind == 3 and others:  # splice: another file's start on this body
        other = rng.choice(others)
        cut = rng.randrange(1, min(len(other), 2000) + 1)
        data[:cut] = other[:cut]
    else:  # a run of random bytes
        if data:
            at = rng.randrange(len(data))
            data[at:at + 64] = bytes(rng.randrange(256) for _ in range(64))
    return bytes(data)


class Result:
    def __init__(self):
        self.worst_kb = 0
        self.worst_seconds = 0.0
        self.worst_kb_case = self.worst_seconds_case = ""
        self.runs = 0
        self.failures = []
        self.last_duration = "?"


def run(vexo, args, result, label, limits):
    start = time.monotonic()
    process = subprocess.Popen([vexo] + args, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    status = None
    while status is None:
        pid, raw, usage = os.wait4(process.pid, os.WNOHANG)
        if pid:
            status = raw
            break
        if time.monotonic() - start > limits.seconds * 4:
            process.send_signal(signal.SIGKILL)
        time.sleep(0.002)
    seconds = time.monotonic() - start
    stderr = process.stderr.read().decode("utf-8", "replace")
    stdout = process.stdout.read().decode("utf-8", "replace")
    process.stderr.close()
    process.stdout.close()
    for line in stdout.splitlines():
        if line.startswith("duration: "):
            result.last_duration = line[len("duration: "):]
    code = os.waitstatus_to_exitcode(status)
    result.runs += 1
    if usage.ru_maxrss > result.worst_kb:
        result.worst_kb, result.worst_kb_case = usage.ru_maxrss, label
    if seconds > result.worst_seconds:
        result.worst_seconds, result.worst_seconds_case = seconds, label
    if code < 0 or code > 2 or "Sanitizer" in stderr or "runtime error" in stderr:
        result.failures.append(f"{label}: exit {code}\n{stderr[-2000:]}")
    if usage.ru_maxrss > limits.mb * 1024:
        result.failures.append(f"{label}: {usage.ru_maxrss // 1024} MB")
    if seconds > limits.seconds:
        result.failures.append(f"{label}: {seconds:.1f} s (the song lasts {result.last_duration} s)")
    return code, stderr


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("vexo")
    parser.add_argument("modules", nargs="+")
    parser.add_argument("--count", type=int, default=20, help="damaged copies per module")
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--mb", type=int, default=256)
    parser.add_argument("--seconds", type=float, default=5.0)
    parser.add_argument("--keep", help="directory that receives every damaged file some run failed on")
    limits = parser.parse_args()
    rng = random.Random(limits.seed)
    sources = []
    for path in limits.modules:
        with open(path, "rb") as file:
            sources.append(file.read())
    result = Result()
    with tempfile.TemporaryDirectory() as work:
        for index, source in enumerate(sources):
            for copy in range(limits.count):
                damaged = mutate(source, sources, rng)
                name = os.path.join(work, f"d{index}_{copy}{rng.choice(EXTENSIONS)}")
                with open(name, "wb") as file:
                    file.write(damaged)
                label = f"{os.path.basename(limits.modules[index])} copy {copy}"
                failed_before = len(result.failures)
                result.last_duration = "?"
                run(limits.vexo, ["--info", name], result, label + " --info", limits)
                run(limits.vexo, [f"--render={work}/out.wav", name], result, label + " --render", limits)
                for extension in WRITTEN:
                    out = os.path.join(work, "out" + extension)
                    if os.path.exists(out):
                        os.remove(out)
                    code, _ = run(limits.vexo, [f"--convert={out}", name], result, f"{label} --convert {extension}",
                                  limits)
                    if code == 0 and os.path.exists(out):
                        again, stderr = run(limits.vexo, ["--info", out], result, f"{label} reload {extension}", limits)
                        if again != 0 or stderr:
                            result.failures.append(f"{label}: the {extension} written does not load again: {stderr}")
                if limits.keep and len(result.failures) > failed_before:
                    os.makedirs(limits.keep, exist_ok=True)
                    with open(os.path.join(limits.keep, os.path.basename(name)), "wb") as keep:
                        keep.write(damaged)
    print(f"runs: {result.runs}")
    print(f"largest memory: {result.worst_kb / 1024:.1f} MB ({result.worst_kb_case})")
    print(f"longest run: {result.worst_seconds:.2f} s ({result.worst_seconds_case})")
    for failure in result.failures:
        print("FAIL:", failure)
    return 1 if result.failures else 0


if __name__ == "__main__":
    sys.exit(main())
