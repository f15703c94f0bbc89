#!/usr/bin/env bash
# Import, export and find on generated cards beside sqlite3 and cat, each
# timed as a whole process (median of five runs, page cache warm), with the
# ratios and import's peak memory; JSON and vCard import and export beside
# jq and sqlite3's JSON. Not part of the test run.
#
#   tests/bench/bulk_compare.sh [build-dir] [rows ...]    (a Release build; rows default 100000 1000000)
#
# The rows (Name, City, Phone, Balance, Notes; only the last one's Name
# holds "Zebulon") are made once in TV_BULK_BENCH_DIR (default
# /tmp/tv-bulk-bench). sqlite3 and jq are installed when missing.
set -euo pipefail
build=${1:-build-rel}
shift || true
rows=("$@")
[[ ${#rows[@]} -gt 0 ]] || rows=(100000 1000000)
dir=${TV_BULK_BENCH_DIR:-/tmp/tv-bulk-bench}
tool=$(realpath "$build/tallyvane-tool")
mkdir -p "$dir"
for peer in sqlite3 jq; do
  if ! command -v $peer >/dev/null; then
    sudo=""
    [[ $(id -u) -eq 0 ]] || sudo=sudo
    $sudo apt-get install -y $peer >/dev/null
  fi
done

python3 - "$tool" "$dir" "${rows[@]}" <<'PY'
import os, random, statistics, subprocess, sys, time

tool, folder, counts = sys.argv[1], sys.argv[2], [int(n) for n in sys.argv[3:]]

def generate(path, n):
    rnd = random.Random(17)
    first = "Ann Bob Cara Dmitri Eve Farid Greta Hugo Ines Jon Kiri Lars Mona Nils Olga Pia".split()
    last = "Smith Jones Berg Olsen Novak Costa Silva Weber Klein Moreau Rossi Haas".split()
    cities = "Oslo Lisbon Porto Bergen Turku Graz Lyon Gent Cork Bern Brno Split".split()
    words = ("call back about the invoice meet on friday sent the parcel paid in full "
             "new address since may ask for the spare key").split()
    with open(path + ".part", "w", newline="") as out:
        out.write("Name,City,Phone,Balance,Notes\r\n")
        for i in range(n):
            name = "Zebulon Quist" if i == n - 1 else f"{rnd.choice(first)} {rnd.choice(last)}"
            notes = " ".join(rnd.choice(words) for _ in range(rnd.randint(2, 7)))
            if rnd.random() < 0.1:
                notes = '"' + notes + ', again"'
            out.write(f"{name},{rnd.choice(cities)},+47 {rnd.randint(10000000, 99999999)},"
                      f"{rnd.randint(-99999, 999999)}.{rnd.randint(0, 99):02d},{notes}\r\n")
    os.replace(path + ".part", path)

def run(argv, stdout=subprocess.DEVNULL, before=None):
    """Wall seconds and peak memory (KiB) of one whole process."""
    if before:
        before()
    t0 = time.monotonic()
    p = subprocess.Popen(argv, stdout=stdout, stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL)
    _, status, usage = os.wait4(p.pid, 0)
    t = time.monotonic() - t0
    if os.waitstatus_to_exitcode(status) not in (0, 1):
        sys.exit(f"failed: {' '.join(argv)}")
    return t, usage.ru_maxrss

def median(argv, before=None, runs=5):
    results = [run(argv, before=before) for _ in range(runs)]
    return statistics.median(r[0] for r in results), max(r[1] for r in results)

def remove(*paths):
    def go():
        for p in paths:
            if os.path.exists(p):
                os.remove(p)
    return go

for n in counts:
    csv = f"{folder}/rows{n}.csv"
    if not os.path.exists(csv):
        generate(csv, n)
    tyf, db, copy = f"{folder}/rows{n}.tyf", f"{folder}/rows{n}.db", f"{folder}/copy{n}.csv"
    imp, imp_peak = median([tool, "import", tyf, "--csv", csv, "--replace"])
    sq_imp, _ = median(["sqlite3", db, ".mode csv", f".import {csv} cards"], before=remove(db))
    cp, _ = median(["cp", csv, copy])
    exp, _ = median([tool, "export", tyf])
    sq_exp, _ = median(["sqlite3", db, ".mode csv", "SELECT * FROM cards;"])
    find, _ = median([tool, "find", tyf, "--field", "Name=zebulon"])
    cat, _ = median(["cat", tyf])
    sq_find, _ = median(["sqlite3", db, "SELECT rowid FROM cards WHERE Name LIKE '%zebulon%';"])
    # JSON and vCard: what export writes, read back; beside jq reading and
    # writing the same JSON and sqlite3 writing and reading JSON of its table.
    js, vcf, tyf2 = f"{folder}/rows{n}.json", f"{folder}/rows{n}.vcf", f"{folder}/again{n}.tyf"
    with open(js, "wb") as out:
        subprocess.run([tool, "export", tyf, "--format", "json"], stdout=out, check=True)
    with open(vcf, "wb") as out:
        subprocess.run([tool, "export", tyf, "--format", "vcard"], stdout=out, check=True)
    exp_js, _ = median([tool, "export", tyf, "--format", "json"])
    sq_exp_js, _ = median(["sqlite3", db, ".mode json", "SELECT * FROM cards;"])
    jq_js, _ = median(["jq", "-c", ".[]", js])
    imp_js, _ = median([tool, "import", tyf2, "--json", js, "--replace", "--design", tyf])
    sq_imp_js, _ = median(["sqlite3", f"{db}.json.db",
                           "CREATE TABLE cards AS SELECT value->>'Name' AS Name, value->>'City' AS City, "
                           "value->>'Phone' AS Phone, value->>'Balance' AS Balance, value->>'Notes' AS Notes "
                           f"FROM json_each(readfile('{js}'));"], before=remove(f"{db}.json.db"))
    jq_len, _ = median(["jq", "length", js])
    exp_vcf, _ = median([tool, "export", tyf, "--format", "vcard"])
    imp_vcf, _ = median([tool, "import", tyf2, "--vcard", vcf, "--replace", "--design", tyf])
    size, csv_size = os.path.getsize(tyf), os.path.getsize(csv)
    print(f"{n} rows: CSV {csv_size / 1e6:.1f} MB, cardfile {size / 1e6:.1f} MB (median of 5, whole processes)")
    rows = [("import CSV", imp, "sqlite3 .import", sq_imp), ("", imp, "cp of the CSV", cp),
            ("export CSV", exp, "sqlite3 .mode csv SELECT", sq_exp),
            ("find (only the last card matches)", find, "cat of the cardfile", cat),
            ("", find, "sqlite3 LIKE", sq_find),
            ("export JSON", exp_js, "sqlite3 .mode json SELECT", sq_exp_js), ("", exp_js, "jq -c .[] of it", jq_js),
            ("import JSON (--design)", imp_js, "sqlite3 json_each", sq_imp_js), ("", imp_js, "jq length of it", jq_len),
            ("export vCard", exp_vcf, "sqlite3 .mode json SELECT", sq_exp_js),
            ("import vCard (--design)", imp_vcf, "sqlite3 json_each", sq_imp_js)]
    print(f"  {'work':36} {'tallyvane':>10}  {'beside':26} {'time':>8}  {'ratio':>6}")
    for what, ours, peer, theirs in rows:
        print(f"  {what:36} {ours:9.3f}s  {peer:26} {theirs:7.3f}s  {ours / theirs:5.2f}x")
    print(f"  import peak memory {imp_peak / 1024:.1f} MiB = {imp_peak * 1024 / csv_size:.2f}x the CSV")
    for p in (db, copy, js, vcf, tyf2, f"{db}.json.db"):
        if os.path.exists(p):
            os.remove(p)
PY
