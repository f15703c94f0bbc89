"""Whole-process comparisons on generated rows at 10,000 and 1,000,000 cards,
each timed with farm-bench (medians of five A/B pairs), for the
*_compare.sh scripts that call it. Each comparison keeps its files in a
folder of its own, made on the first run.

    compare_rows.py find|design|export BUILD_DIR FOLDER [ROWS ...]

Rows: Name, City, Number; one Name in ten holds "Smith".
"""
import os, random, shlex, shutil, subprocess, sys

kind, build, folder = sys.argv[1], sys.argv[2], sys.argv[3]
counts = [int(n) for n in sys.argv[4:]] or [10000, 1000000]
tool = os.path.realpath(os.path.join(build, "tallyvane-tool"))
os.makedirs(folder, exist_ok=True)
if shutil.which("sqlite3") is None:
    sudo = [] if os.geteuid() == 0 else ["sudo"]
    subprocess.run(sudo + ["apt-get", "install", "-y", "sqlite3"], check=True, stdout=subprocess.DEVNULL)


def generate(path, n):
    rnd = random.Random(39)
    first = "Ann Bob Cara Dmitri Eve Farid Greta Hugo Ines Jon Kiri Lars Mona Nils Olga Pia".split()
    last = "Jones Berg Olsen Novak Costa Silva Weber Klein Moreau Rossi Haas".split()
    cities = "Oslo Lisbon Porto Bergen Turku Graz Lyon Gent Cork Bern Brno Split".split()
    with open(path + ".part", "w", newline="") as out:
        out.write("Name,City,Number\r\n")
        for i in range(n):
            surname = "Smith" if i % 10 == 3 else rnd.choice(last)
            out.write(f"{rnd.choice(first)} {surname},{rnd.choice(cities)},{rnd.randint(1, 999999)}\r\n")
    os.replace(path + ".part", path)


def files(n):
    csv, tyf, db = (f"{folder}/rows{n}.{ext}" for ext in ("csv", "TYF", "db"))
    if not os.path.exists(csv):
        generate(csv, n)
    if not os.path.exists(tyf):
        subprocess.run([tool, "import", tyf, "--csv", csv, "--replace"], check=True, stdout=subprocess.DEVNULL)
    if not os.path.exists(db):
        part = db + ".part"
        if os.path.exists(part):
            os.remove(part)
        subprocess.run(["sqlite3", part, "CREATE TABLE cards(Name TEXT, City TEXT, Number INTEGER);",
                        ".mode csv", f".import --skip 1 {csv} cards"], check=True)
        os.replace(part, db)
    return csv, tyf, db


def pair(a, b):
    """Median wall seconds of A and of B, and the median of the A/B ratios."""
    out = subprocess.run(["farm-bench", "-n", "5", "--timeout", "1800", "--vs", b, "--"] + a,
                         capture_output=True, text=True).stdout
    got = {}
    for side in "AB":
        if f"{side} exit 0 (5 of 5)" not in out:
            sys.exit(f"a run failed:\n{out}")
    for line in out.splitlines():
        f = line.split()
        if line.startswith("A wall s"):
            got["a"] = float(f[4])
        elif line.startswith("B wall s"):
            got["b"] = float(f[4])
        elif line.startswith("A/B wall"):
            got["ratio"] = float(f[3])
    if len(got) != 3:
        sys.exit("farm-bench gave no figures:\n" + out)
    return got["a"], got["b"], got["ratio"]


def sh(script):
    return ["sh", "-c", script]


rows = []
for n in counts:
    csv, tyf, db = files(n)
    if kind == "find":
        ours = [tool, "find", tyf, "--field", "Name=smith"]
        rows.append((n, "find, 10% match", ours, "sqlite3 LIKE",
                     ["sqlite3", db, "SELECT rowid FROM cards WHERE Name LIKE '%smith%';"]))
        rows.append((n, "", ours, "grep -n -i", ["grep", "-n", "-i", "smith", csv]))
    elif kind == "export":
        rows.append((n, "export CSV", [tool, "export", tyf], "sqlite3 .mode csv SELECT",
                     ["sqlite3", db, ".mode csv", "SELECT * FROM cards;"]))
    elif kind == "design":
        change = os.path.realpath(os.path.join(build, "bench_design_change"))
        work, dbwork = f"{folder}/work{n}.TYF", f"{folder}/work{n}.db"
        ours = sh(f"cp {tyf} {work} && TV_DESIGN_FILE={work} exec {change} --benchmark_filter=BM_ChangeDesignOnce")
        alter = (f"cp {db} {dbwork} && exec sqlite3 {dbwork} \"ALTER TABLE cards ADD COLUMN Added INTEGER;"
                 f" ALTER TABLE cards DROP COLUMN City;\"")
        rebuild = (f"cp {db} {dbwork} && exec sqlite3 {dbwork} \"CREATE TABLE c2 AS SELECT Name, Number,"
                   f" NULL AS Added FROM cards; DROP TABLE cards; ALTER TABLE c2 RENAME TO cards;\"")
        rows.append((n, "Change CardFile Design", ours, "sqlite3 ALTER ADD + DROP COLUMN", sh(alter)))
        rows.append((n, "", ours, "sqlite3 CREATE TABLE AS SELECT", sh(rebuild)))
    else:
        sys.exit(f"unknown comparison {kind}")

print(f"{'cards':>8}  {'work':24} {'tallyvane':>10}  {'beside':32} {'time':>9}  {'A/B':>6}")
for n, what, ours, peer, theirs in rows:
    a_s, b_s, ratio = pair(ours, shlex.join(theirs))
    print(f"{n:>8}  {what:24} {a_s:9.3f}s  {peer:32} {b_s:8.3f}s  {ratio:5.2f}x", flush=True)
