#!/usr/bin/python3
"""Kills qel with SIGKILL at randomly chosen writes and checks what it leaves.

Not run by CI (it takes a while). For each kill a case is laid out in a
folder of its own, qel runs under the probe tests/tools/kill_at_write.c
(LD_PRELOAD) that raises SIGKILL just before the N-th write to one file, and
then:
  * tests/tools/check_killed_files.py checks every model-data file (h5dump
    whole, h5py whole, Times/Values/Maxs/Mins counts, each record equal to
    the uninterrupted run's) and the wave text files (whole records only);
  * the run is continued from the hot start it left (started again when it
    left none, or for the wave model alone) and every model-data file must
    then equal the uninterrupted run's (h5diff).
The writers: the flow's model-data outputs, the hot start and the
statistics of a basin, with its model-data files uncompressed and compressed
(KOLF_COMPRESSION ON); the wave model's model-data file and text files
(examples/wave-beach); the wave model-data file of a coupled run
(examples/plane-beach). A case named with "+cut" (basin+cut, wavetext+cut)
kills inside the chosen write instead: the probe lays down the write up to
its first, second or third page boundary (QEL_KILL_CUT=page<n>), as the
kernel leaves a write whose copy a kill stops. Prints the kills, files
checked and faults by kind.
With --planted n, n runs of the basin more each have one output (a text
file appended to or a model-data file opened for each record) swapped by
the probe, just before a chosen write to it, for a link (of user 65534 when
run as root) or another file (a hard link) leading to a file of the run's
user: the run must stop with exit status 1 naming the file, or end when no
record followed the swap, and the file led to must keep its bytes and mode.

With --stops n, n more runs of the basin are stopped by SIGTERM (half of
them) at a chosen write to one of its files or to its records of temporary
files (.qel_temps.<pid>): the stop and the next whole run must leave no
temporary file and no record, and the next run's files equal the
uninterrupted run's; or have files and links planted, at a chosen write,
at every temporary name the run could take (<file>.<pid>.<kind>): the run
must end with exit 0, write into none of them and leave each as it was,
its files equal the uninterrupted run's.

  scripts/kill_stress.py --qel build/qel --probe build/tests/libqel_kill_probe.so \
      --kills 1000 --jobs 4
"""
import argparse
import collections
import os
import random
import re
import shutil
import subprocess
import sys
import tempfile
import threading
from concurrent.futures import ThreadPoolExecutor

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
CHECKER = os.path.join(ROOT, "tests", "tools", "check_killed_files.py")
# the checker reads the files with h5py: the system python has it (install-deps)
CHECKER_PYTHON = "/usr/bin/python3"


def edit(path, subs):
    with open(path) as f:
        t = f.read()
    for a, b in subs:
        t = re.sub(a, b, t)
    with open(path, "w") as f:
        f.write(t)


def lay_basin(d):
    shutil.copytree(os.path.join(ROOT, "examples", "basin"), d, dirs_exist_ok=True)
    edit(os.path.join(d, "basin.qecards"),
         [(r"DURATION_RUN 6.0 hrs", "DURATION_RUN 0.5 hrs"),
          (r"TIME_LIST_1 1 0.0 6.0 0.5", "TIME_LIST_1 1 0.0 0.5 0.05"),
          (r"VEL_OUT_TIMES_LIST 1", "VEL_OUT_TIMES_LIST 1\nEDDY_OUT_TIMES_LIST 1\n"
           "HOT_START_INTERVAL 0.05 hrs\nFLOW_STATISTICS 0.0 0.5 0.05")])
    os.rename(os.path.join(d, "basin.qecards"), os.path.join(d, "busy.qecards"))


def lay_basin_compressed(d):
    # the same with compressed model-data files: chunks rewritten at another size
    lay_basin(d)
    edit(os.path.join(d, "busy.qecards"), [(r"END_PARAMETERS", "KOLF_COMPRESSION ON\nEND_PARAMETERS")])


def lay_wave(d):
    shutil.copytree(os.path.join(ROOT, "examples", "wave-beach"), d, dirs_exist_ok=True)


def lay_coupled(d):
    shutil.copytree(os.path.join(ROOT, "examples", "plane-beach"), d, dirs_exist_ok=True)
    edit(os.path.join(d, "plane_beach.qecards"),
         [(r"DURATION_RUN 3.0 hrs", "DURATION_RUN 0.3 hrs"),
          (r"STEERING_INTERVAL 0.5 hrs", "STEERING_INTERVAL 0.1 hrs\nHOT_START_INTERVAL 0.15 hrs"),
          (r"TIME_LIST_1 1 0.0 3.0 0.5", "TIME_LIST_1 1 0.0 0.3 0.1")])


# name: (lay-out, argument, the folder of the model-data files, files killed at)
CASES = {
    "basin": (lay_basin, "busy.qecards", "",
              ["busy_wse.h5", "busy_vel.h5", "busy_visc.h5", "busy_stat.h5*", "Hot_Start.h5*"]),
    "basin-compressed": (lay_basin_compressed, "busy.qecards", "",
                         ["busy_wse.h5", "busy_vel.h5", "busy_visc.h5", "busy_stat.h5*", "Hot_Start.h5*"]),
    "wave": (lay_wave, "beach_h5.sim", "", ["beach_waves_out.h5"]),
    "wavetext": (lay_wave, "beach.sim", "", ["wavfld*", "radstress*", "break*"]),
    "coupled": (lay_coupled, "plane_beach.qecards", "waves", ["plane_beach_waves_out.h5"]),
}


def run(d, args, qel, probe=None, target=None, at=0, count=None, cut=""):
    env = dict(os.environ)
    if probe:
        env["LD_PRELOAD"] = probe
        env["QEL_KILL_FILE"] = target
        env["QEL_KILL_AT"] = str(at)
        env["QEL_KILL_CUT"] = cut
        if count:
            env["QEL_KILL_COUNT"] = count
    with open(os.path.join(d, "stdout.txt"), "w") as out, open(os.path.join(d, "stderr.txt"), "w") as err:
        r = subprocess.run([qel] + args.split(), cwd=d, env=env, stdin=subprocess.DEVNULL, stdout=out,
                           stderr=err, timeout=900)
    return r.returncode


class Case:
    def __init__(self, name, work, a):
        self.name = name
        self.cut = name.endswith("+cut")
        name = name[:-len("+cut")] if self.cut else name
        self.lay, self.args, self.sub, targets = CASES[name]
        self.ref = os.path.join(work, self.name + "-ref")
        self.targets = targets
        self.writes = {}
        for t in self.targets:
            # (each count in a fresh folder, as each kill starts)
            shutil.rmtree(self.ref, ignore_errors=True)
            self.lay(self.ref)
            cnt = os.path.join(work, self.name + "-count")
            rc = run(self.ref, self.args, a.qel, a.probe, t, 0, cnt)
            if rc != 0:
                sys.exit("%s: the uninterrupted run ended with %d" % (name, rc))
            self.writes[t] = int(open(cnt).read())
        self.text_specs = []
        self.base = name
        if name == "wavetext":
            # the field file's records each begin with their number alone on a line
            records = sum(1 for x in open(os.path.join(self.ref, "wavfld")) if re.match(r"^ +\d+$", x))
            for t in ("wavfld", "radstress", "break"):
                n = sum(1 for _ in open(os.path.join(self.ref, t)))
                header = next(h for h in range(n) if (n - h) % records == 0)
                self.text_specs += ["--text", "%s:%d:%d" % (t, header, (n - header) // records)]


def one_kill(case, a, work, k, rng_seed):
    rng = random.Random(rng_seed)
    target = rng.choice(case.targets)
    at = rng.randint(1, case.writes[target])
    cut = "page%d" % rng.randint(1, 3) if case.cut else ""
    d = os.path.join(work, "k%05d" % k)
    case.lay(d)
    faults = []
    rc = run(d, case.args, a.qel, a.probe, target, at, cut=cut)
    if rc != -9:
        faults.append(("not-killed", "%s rc %d" % (target, rc)))
    killed_dir = os.path.join(d, case.sub)
    ref_dir = os.path.join(case.ref, case.sub)
    extra = ["--equal", "busy_stat.h5"] if case.base.startswith("basin") else []
    # (a text output cut inside a write may end inside a line until the next
    # run writes it again: compared after that run)
    texts = [] if case.cut else case.text_specs
    r = subprocess.run([CHECKER_PYTHON, CHECKER, killed_dir, ref_dir, "--whole-only", "Hot_Start.h5"] +
                       texts + extra, capture_output=True, text=True)
    checked = None
    for line in r.stdout.splitlines():
        m = re.match(r"checked (\d+) files", line)
        if m:
            checked = int(m.group(1))
        elif ":" in line:
            faults.append((line.split(":")[0], line))
    if checked is None:  # the checker itself failed: no file was checked
        faults.append(("checker", (r.stderr.strip().splitlines() or ["exit %d" % r.returncode])[-1]))
        checked = 0
    # continued (or started again): every --continue-every-th kill
    if k % a.continue_every != 0:
        if not a.keep:
            shutil.rmtree(d, ignore_errors=True)
        return case.name, target, at, checked, faults, False
    hs = os.path.join(d, "Hot_Start.h5")
    cont = "again"
    if not case.base.startswith("wave") and os.path.exists(hs):
        shutil.copyfile(hs, os.path.join(d, "ic.h5"))
        cards = os.path.join(d, case.args)
        edit(cards, [(r"END_PARAMETERS", "INITIAL_CONDITION_FILE ic.h5\nEND_PARAMETERS")])
        cont = "continued"
    rc2 = run(d, case.args, a.qel)
    if rc2 != 0:
        err = open(os.path.join(d, "stdout.txt")).read().splitlines()
        last = [x for x in err if "ERROR" in x][:1]
        faults.append(("continuation-fails", "%s rc %d %s" % (cont, rc2, " ".join(last))))
    else:
        for sub in {"", case.sub}:
            for fn in sorted(os.listdir(os.path.join(case.ref, sub))):
                if not fn.endswith(".h5"):
                    continue
                p = os.path.join(d, sub, fn)
                r = subprocess.run(["h5diff", os.path.join(case.ref, sub, fn), p], capture_output=True,
                                   text=True)
                if r.returncode != 0:
                    faults.append(("continuation-differs", "%s: %s" % (fn, (r.stdout + r.stderr)[:200])))
        for fn in case.text_specs[1::2] if case.cut else []:
            fn = fn.split(":")[0]
            r = subprocess.run(["cmp", os.path.join(case.ref, fn), os.path.join(d, fn)], capture_output=True)
            if r.returncode != 0:
                faults.append(("continuation-differs", "%s: not the whole run's" % fn))
    if not a.keep:
        shutil.rmtree(d, ignore_errors=True)
    return case.name, target, at, checked, faults, True


def lay_planted(d):
    lay_basin(d)
    edit(os.path.join(d, "busy.qecards"),
         [(r"END_PARAMETERS", "GLOBAL_SUPER_FILES ON\nTIME_SERIES_INCREMENT 120 sec\n"
           "ELEV_OBS_CELLS_BEGIN\n1\n2\nELEV_OBS_CELLS_END\nEND_PARAMETERS")])
    os.chmod(d, 0o777)


def planted_runs(a, work, n):
    """Links and files planted after the set-up: (runs, stopped, ended, faults)."""
    targets = ["busy_wse.h5", "busy_vel.h5", "busy_eta.dat", "busy_vel.dat", "busy_eta.txt", "busy_u.txt"]
    ref = os.path.join(work, "planted-ref")
    writes = {}
    for t in targets:
        shutil.rmtree(ref, ignore_errors=True)
        lay_planted(ref)
        cnt = os.path.join(work, "planted-count")
        if run(ref, "busy.qecards", a.qel, a.probe, t, 0, cnt) != 0:
            sys.exit("planted: the uninterrupted run failed")
        writes[t] = int(open(cnt).read())
    rng = random.Random(a.seed + 1)
    stopped = ended = 0
    faults = []
    for k in range(n):
        t, kind = rng.choice(targets), rng.choice(["link", "hard"])
        at = rng.randint(2, writes[t])
        d, victim = os.path.join(work, "p%04d" % k), os.path.join(work, "p%04d-victim" % k)
        lay_planted(d)
        os.makedirs(victim)
        to = os.path.join(victim, "other" + os.path.splitext(t)[1])
        shutil.copyfile(os.path.join(ref, t), to)
        os.chmod(to, 0o600)
        before = open(to, "rb").read()
        env = dict(os.environ, LD_PRELOAD=a.probe, QEL_SWAP_FILE=t, QEL_SWAP_AT=str(at), QEL_SWAP_KIND=kind,
                   QEL_SWAP_TO=to, QEL_SWAP_UID="65534")
        r = subprocess.run([a.qel, "busy.qecards"], cwd=d, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, text=True, timeout=900)
        said = "ERROR: Could not write file: %s\n  It is no longer the file this run writes: " % t
        if open(to, "rb").read() != before or os.stat(to).st_mode & 0o7777 != 0o600:
            faults.append("%s %s at write %d: the file it led to was changed" % (t, kind, at))
        elif r.returncode == 1 and said in r.stdout:
            stopped += 1
        elif r.returncode == 0:
            ended += 1  # no record of the file followed the swap
        else:
            faults.append("%s %s at write %d: exit %d %s" % (t, kind, at, r.returncode, r.stdout[-300:]))
        if not a.keep:
            shutil.rmtree(d, ignore_errors=True)
            shutil.rmtree(victim, ignore_errors=True)
    return n, stopped, ended, faults


TEMP_NAME = re.compile(r".+\.[0-9]+(-[0-9]+)?\.(tmp|writing|part|compacting|room)$|^temp\.[0-9]+(-[0-9]+)?\.h5$")


def temporaries(d):
    return sorted(n for n in os.listdir(d) if TEMP_NAME.match(n) or n.startswith(".qel_temps."))


def same_as_ref(d, ref):
    for fn in sorted(os.listdir(ref)):
        if fn.endswith(".h5"):
            r = subprocess.run(["h5diff", os.path.join(ref, fn), os.path.join(d, fn)], capture_output=True)
            if r.returncode != 0:
                return fn
    return None


def one_stop(case, a, work, k, rng_seed):
    """A SIGTERM at a chosen write, or files planted at the run's temporary
    names at a chosen write; the faults found."""
    rng = random.Random(rng_seed)
    targets = case.targets + [".qel_temps.*"]
    target = rng.choice(targets)
    at = rng.randint(1, case.writes[target])
    d = os.path.join(work, "s%05d" % k)
    case.lay(d)
    env = {"QEL_KILL_FILE": target, "QEL_KILL_AT": str(at)}
    plant = k % 2 == 1
    if plant:
        # every temporary name of this run (the probe's shell is a child of
        # qel): an empty file, or a link to a file that must stay as it is
        with open(os.path.join(d, "kept.txt"), "w") as f:
            f.write("kept\n")
        names = " ".join("%s.$PPID%s.%s" % (f, n, kind) for f in
                         ("busy_wse.h5", "busy_vel.h5", "busy_visc.h5", "busy_stat.h5", "Hot_Start.h5")
                         for n in ("", "-1") for kind in ("writing", "part", "room", "compacting", "tmp"))
        env["QEL_KILL_COMMAND"] = ("for n in %s; do [ -e $n ] || [ -L $n ] || "
                                   "{ if [ $((${#n} %% 2)) = 0 ]; then : >$n; else ln -s kept.txt $n; fi; "
                                   "echo $n >>planted.txt; }; done" % names)
    else:
        env["QEL_KILL_SIGNAL"] = "TERM"
    full = dict(os.environ, LD_PRELOAD=a.probe, **env)
    with open(os.path.join(d, "stdout.txt"), "w") as out:
        rc = subprocess.run([a.qel, case.args], cwd=d, env=full, stdin=subprocess.DEVNULL, stdout=out,
                            stderr=subprocess.STDOUT, timeout=900).returncode
    faults = []
    if plant:
        listed = os.path.join(d, "planted.txt")
        planted = open(listed).read().split() if os.path.exists(listed) else []
        if rc != 0:
            faults.append(("planted-run-fails", "rc %d" % rc))
        if open(os.path.join(d, "kept.txt")).read() != "kept\n":
            faults.append(("planted-written", "kept.txt"))
        for n in planted:
            p = os.path.join(d, n)
            if not os.path.lexists(p) or (not os.path.islink(p) and os.path.getsize(p) != 0):
                faults.append(("planted-touched", n))
        left = [n for n in temporaries(d) if n not in planted]
    else:
        if rc not in (-15, 0):
            faults.append(("not-stopped", "rc %d" % rc))
        left = temporaries(d)
        if left:
            faults.append(("left-by-sigterm", " ".join(left)))
        rc = run(d, case.args, a.qel)
        left = temporaries(d)
        if rc != 0:
            faults.append(("next-run-fails", "rc %d" % rc))
    if left:
        faults.append(("left-after-run", " ".join(left)))
    differs = same_as_ref(d, case.ref) if rc == 0 else None
    if differs:
        faults.append(("differs", differs))
    if not a.keep:
        shutil.rmtree(d, ignore_errors=True)
    return ("planted" if plant else "sigterm"), target, at, faults


def run_stops(case, a, work):
    kinds = collections.Counter()
    per = collections.Counter()
    bad = 0
    rng = random.Random(a.seed + 1)
    with ThreadPoolExecutor(max_workers=a.jobs) as ex:
        futures = [ex.submit(one_stop, case, a, work, k, rng.randrange(1 << 30)) for k in range(a.stops)]
        for fu in futures:
            what, target, at, faults = fu.result()
            per[what] += 1
            bad += bool(faults)
            for kind, line in faults:
                kinds[kind] += 1
                print("FAULT %s at write %d to %s: %s" % (what, at, target, line), flush=True)
    print("stops: %s" % ", ".join("%s %d" % kv for kv in sorted(per.items())))
    print("stops with a fault: %d" % bad)
    print("stop faults by kind: %s" % (", ".join("%s %d" % kv for kv in sorted(kinds.items())) or "none"))
    return bad


def main():
    ap = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--qel", default=os.path.join(ROOT, "build", "qel"))
    ap.add_argument("--probe", default=os.path.join(ROOT, "build", "tests", "libqel_kill_probe.so"))
    ap.add_argument("--kills", type=int, default=1000)
    ap.add_argument("--jobs", type=int, default=4)
    ap.add_argument("--cases", default="basin,basin-compressed,wave,wavetext,coupled")
    ap.add_argument("--seed", type=int, default=165)
    ap.add_argument("--continue-every", type=int, default=1,
                    help="continue (or start again) after every n-th kill only (default: every kill)")
    ap.add_argument("--work", default=None)
    ap.add_argument("--keep", action="store_true", help="keep each kill's folder")
    ap.add_argument("--planted", type=int, default=0, help="runs with an output swapped after the set-up")
    ap.add_argument("--stops", type=int, default=0,
                    help="more runs of the basin stopped by SIGTERM or given planted temporary names")
    a = ap.parse_args()
    a.qel = os.path.abspath(a.qel)
    a.probe = os.path.abspath(a.probe)
    work = a.work or tempfile.mkdtemp(prefix="qel_kill_stress_")
    os.makedirs(work, exist_ok=True)
    cases = [Case(n, work, a) for n in a.cases.split(",")] if a.kills else []
    for c in cases:
        print("%s: writes of the uninterrupted run: %s" % (c.name, c.writes), flush=True)
    rng = random.Random(a.seed)
    jobs = [(cases[k % len(cases)], k, rng.randrange(1 << 30)) for k in range(a.kills)]
    kinds = collections.Counter()
    per_case = collections.Counter()
    files = 0
    bad_kills = 0
    lock = threading.Lock()
    done = 0
    conts = 0
    with ThreadPoolExecutor(max_workers=a.jobs) as ex:
        futures = [ex.submit(one_kill, c, a, work, k, s) for c, k, s in jobs]
        for fu in futures:
            name, target, at, checked, faults, continued = fu.result()
            with lock:
                done += 1
                conts += continued
                files += checked
                per_case[name] += 1
                if faults:
                    bad_kills += 1
                for kind, line in faults:
                    kinds[kind] += 1
                    print("FAULT %s kill at write %d to %s: %s" % (name, at, target, line), flush=True)
                if done % 50 == 0:
                    print("... %d kills" % done, flush=True)
    print("kills: %d (%s)" % (done, ", ".join("%s %d" % kv for kv in sorted(per_case.items()))))
    print("files checked: %d" % files)
    print("kills continued or started again and compared: %d" % conts)
    print("kills with a fault: %d" % bad_kills)
    print("faults by kind: %s" % (", ".join("%s %d" % kv for kv in sorted(kinds.items())) or "none"))
    planted = planted_runs(a, work, a.planted) if a.planted else (0, 0, 0, [])
    if a.planted:
        for f in planted[3]:
            print("FAULT planted %s" % f, flush=True)
        print("outputs swapped after the set-up: %d (stopped naming the file %d, ended with no record after "
              "the swap %d, faults %d)" % (planted[0], planted[1], planted[2], len(planted[3])))
    if a.stops > 0:
        basin = next((c for c in cases if c.name == "basin"), None) or Case("basin", work, a)
        if ".qel_temps.*" not in basin.writes:
            cnt = os.path.join(work, "stops-count")
            shutil.rmtree(basin.ref, ignore_errors=True)
            basin.lay(basin.ref)
            run(basin.ref, basin.args, a.qel, a.probe, ".qel_temps.*", 0, cnt)
            basin.writes[".qel_temps.*"] = int(open(cnt).read())
        bad_kills += run_stops(basin, a, work)
    if not a.keep:
        shutil.rmtree(work, ignore_errors=True)
    return 1 if bad_kills or planted[3] else 0


if __name__ == "__main__":
    sys.exit(main())
