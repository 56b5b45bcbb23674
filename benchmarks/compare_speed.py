#!/usr/bin/env python3
"""Times whole conversions against yardsticks of the same job, side by side in one run.

    compare_speed.py [--build-dir DIR] [--runs N] [--replace] [SOURCE ...]

For each source file QMRConverter runs in turn with each yardstick, A B A B ..., and the
ratio A/B is taken pair by pair, so that a drift of the machine's speed hits both alike. The
yardsticks are GoatTracker 2's mod2sng, which turns a MOD module into a GoatTracker song (MOD
sources only), and cp of the same file. Each line gives the medians of both commands' wall
times, the median of the pair ratios of wall time and that of CPU time (user and system; it
varies less than wall time on a busy machine); one more run per source measures
QMRConverter's peak memory with GNU time.

Without sources it times the bundled examples and two modules it writes with
make_bench_mod.py: one of 560 KB and one of 60 KB. Every run writes a new file (the outputs are
removed between runs, outside the timing); with --replace each run replaces the output of the
run before, as a repeated conversion into the same name does.
"""
import argparse
import os
import statistics
import subprocess
import sys
import tempfile
import time

REPOSITORY = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MOD2SNG_PLACES = ["/usr/lib/goattracker/mod2sng", "/usr/bin/mod2sng"]
TIME = "/usr/bin/time"


def run_once(argv, cwd):
    """Wall seconds, CPU seconds (user and system) and exit status of one run, output thrown away."""
    devnull = os.open(os.devnull, os.O_WRONLY)
    try:
        actions = [(os.POSIX_SPAWN_DUP2, devnull, 1), (os.POSIX_SPAWN_DUP2, devnull, 2)]
        previous = os.getcwd()
        os.chdir(cwd)
        try:
            start = time.perf_counter_ns()
            pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
            _, status, usage = os.wait4(pid, 0)
            wall = (time.perf_counter_ns() - start) / 1e9
        finally:
            os.chdir(previous)
    finally:
        os.close(devnull)
    return wall, usage.ru_utime + usage.ru_stime, os.waitstatus_to_exitcode(status)


def remove(path):
    try:
        os.remove(path)
    except FileNotFoundError:
        pass


class Command:
    def __init__(self, name, argv, output, cwd):
        self.name, self.argv, self.output, self.cwd = name, argv, output, cwd

    def run(self, replace):
        if not replace:
            remove(self.output)
        return run_once(self.argv, self.cwd)


def peak_memory(command):
    """Peak resident memory of one run as measured by GNU time, or why there is none."""
    if not os.access(TIME, os.X_OK):
        return "n/a (needs GNU time)"
    remove(command.output)
    result = subprocess.run([TIME, "-f", "%M"] + command.argv, cwd=command.cwd, stdout=subprocess.DEVNULL,
                            stderr=subprocess.PIPE, text=True)
    if result.returncode != 0:
        return "n/a (the conversion failed)"
    return "%.1f MiB" % (int(result.stderr.strip().splitlines()[-1]) / 1024)


def compare(a, b, runs, warmup, replace):
    """Medians of A's and B's wall times, of the wall pair ratios and of the CPU pair ratios, or
    why a run failed."""
    a_times, b_times, ratios, cpu_ratios = [], [], [], []
    for index in range(warmup + runs):
        a_wall, a_cpu, a_status = a.run(replace)
        b_wall, b_cpu, b_status = b.run(replace)
        if a_status != 0 or b_status != 0:
            failed = a if a_status != 0 else b
            return "%s exits with %d" % (failed.name, a_status if a_status != 0 else b_status)
        if index < warmup:
            continue
        a_times.append(a_wall)
        b_times.append(b_wall)
        ratios.append(a_wall / b_wall)
        if b_cpu > 0:
            cpu_ratios.append(a_cpu / b_cpu)
    cpu_ratio = statistics.median(cpu_ratios) if cpu_ratios else float("nan")
    return statistics.median(a_times), statistics.median(b_times), statistics.median(ratios), cpu_ratio


def find_mod2sng():
    return next((place for place in MOD2SNG_PLACES if os.access(place, os.X_OK)), None)


def is_mod(path):
    with open(path, "rb") as source:
        header = source.read(1084)
    return len(header) == 1084 and (header[1080:1084] == b"M.K." or header[1080:1083] == b"FLT")


def default_sources(workdir):
    sources = [os.path.join(REPOSITORY, "examples", name) for name in ("demo.mod", "demo.sng")]
    maker = os.path.join(REPOSITORY, "benchmarks", "make_bench_mod.py")
    for name, arguments in (("bench560k.mod", ["--patterns", "64", "--size", str(560 * 1024)]),
                            ("bench60k.mod", ["--patterns", "40", "--size", str(60 * 1024)])):
        path = os.path.join(workdir, name)
        subprocess.run([sys.executable, maker, path] + arguments, check=True)
        sources.append(path)
    return sources


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("sources", nargs="*")
    parser.add_argument("--build-dir", default=os.path.join(REPOSITORY, "build"))
    parser.add_argument("--runs", type=int, default=30)
    parser.add_argument("--warmup", type=int, default=3)
    parser.add_argument("--replace", action="store_true")
    arguments = parser.parse_args()

    converter = os.path.abspath(os.path.join(arguments.build_dir, "QMRConverter"))
    if not os.access(converter, os.X_OK):
        sys.exit("compare_speed: no QMRConverter in %s; build first" % arguments.build_dir)
    mod2sng = find_mod2sng()
    cp = "/bin/cp"

    with tempfile.TemporaryDirectory(prefix="qmr-bench-") as workdir:
        sources = [os.path.abspath(path) for path in arguments.sources] or default_sources(workdir)
        print("%d pairs per line after %d warm-up pairs; %s outputs" %
              (arguments.runs, arguments.warmup, "replaced" if arguments.replace else "new"))
        print("%-28s %9s %-8s %9s %9s %7s %7s" % ("source", "size", "vs", "QMR ms", "other ms", "ratio", "cpu"))
        for source in sources:
            song = os.path.join(workdir, "song.qmr")
            # The driver is found below the working directory: the repository's own.
            qmr = Command("QMRConverter", [converter, source, song], song, REPOSITORY)
            yardsticks = [Command("cp", [cp, source, os.path.join(workdir, "copy")], os.path.join(workdir, "copy"), workdir)]
            if mod2sng and is_mod(source):
                sng = os.path.join(workdir, "song.sng")
                yardsticks.insert(0, Command("mod2sng", [mod2sng, source, sng], sng, workdir))
            for yardstick in yardsticks:
                result = compare(qmr, yardstick, arguments.runs, arguments.warmup, arguments.replace)
                label = "%-28s %9d %-8s" % (os.path.basename(source)[:28], os.path.getsize(source), yardstick.name)
                if isinstance(result, str):
                    print("%s %s" % (label, result))
                    continue
                a, b, ratio, cpu_ratio = result
                print("%s %9.2f %9.2f %7.2f %7.2f" % (label, a * 1e3, b * 1e3, ratio, cpu_ratio))
            print("%-28s peak memory of a conversion: %s" % ("", peak_memory(qmr)))
        if not mod2sng:
            print("mod2sng not found (Debian package goattracker): MOD sources timed against cp only")


if __name__ == "__main__":
    main()
