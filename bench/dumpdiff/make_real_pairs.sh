#!/usr/bin/env bash
# The real pairs of the --shifts benchmark, fetched or made in DIR (never
# kept in the repository), each as NAME.1 and NAME.2:
#   esbuild     bin/esbuild of two adjacent releases of @esbuild/linux-x64
#               (a Go program, about 10 MB), from the npm registry
#   typescript  lib/typescript.js of two patch releases of typescript (a
#               bundled JavaScript compiler, about 9 MB)
#   sqlite      a SQLite database of about 200 MB, before and after one
#               batch of inserts, updates and deletes (Debian's sqlite3)
#   scattered   a SQLite table of about 250 MB filled in random key order,
#               before and after a batch whose inserts, updates and deletes
#               are spread evenly over it: pages changed all over the file
#   ext4        an ext4 image of 512 MiB made by mke2fs -d from a folder of
#               files, and again after files were added, changed and removed
#               (e2fsprogs; the same UUID, hash seed and time, so that only
#               the files make the difference)
# A stamp says which versions and recipe DIR holds; a DIR that holds them is
# left as it is.
#
#   make_real_pairs.sh DIR
set -euo pipefail
dir=$1
# Adjacent releases whose code changed (0.27.6 and 0.27.7 differ only in
# the three bytes of the version).
esbuild_versions=(0.27.5 0.27.6)
typescript_versions=(5.6.2 5.6.3)
stamp="make_real_pairs 2 esbuild ${esbuild_versions[*]} typescript ${typescript_versions[*]}"
[ "$(cat "$dir/stamp" 2>/dev/null)" = "$stamp" ] && exit 0

for tool in npm tar sqlite3 mke2fs python3; do
  command -v "$tool" >/dev/null || { echo "make_real_pairs: $tool is missing (scripts/install-deps.sh --bench)" >&2; exit 2; }
done
rm -rf "$dir"
mkdir -p "$dir"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# npm pack PACKAGE@VERSION's file PATH (inside the tarball's package/) as OUT.
from_npm() {
  local package=$1 path=$2 out=$3
  (cd "$work" && npm pack --silent "$package" > packed)
  tar -xzf "$work/$(tail -n 1 "$work/packed")" -C "$work" "package/$path"
  mv "$work/package/$path" "$out"
  rm -rf "$work/package" "$work"/*.tgz
}
echo "make_real_pairs: @esbuild/linux-x64 ${esbuild_versions[*]}, typescript ${typescript_versions[*]}"
for k in 0 1; do
  from_npm "@esbuild/linux-x64@${esbuild_versions[k]}" bin/esbuild "$dir/esbuild.$((k + 1))"
  from_npm "typescript@${typescript_versions[k]}" lib/typescript.js "$dir/typescript.$((k + 1))"
done

# A shop's database: customers, orders and an event log with an index on
# each, filled to about 200 MB; then one batch as an application makes it.
# Its text and numbers follow from the row numbers; the blobs are
# sqlite3's random bytes.
echo "make_real_pairs: a SQLite database"
sqlite3 "$dir/sqlite.1" > /dev/null <<'SQL'
PRAGMA page_size = 4096;
PRAGMA journal_mode = DELETE;
CREATE TABLE customer (id INTEGER PRIMARY KEY, name TEXT, email TEXT, city TEXT, since INTEGER);
CREATE TABLE orders (id INTEGER PRIMARY KEY, customer INTEGER, placed INTEGER, total REAL,
                     status TEXT, lines BLOB);
CREATE TABLE event (id INTEGER PRIMARY KEY, at INTEGER, kind TEXT, detail TEXT);
CREATE INDEX customer_email ON customer (email);
CREATE INDEX orders_customer ON orders (customer, placed);
CREATE INDEX event_at ON event (at);
BEGIN;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 200000)
INSERT INTO customer SELECT x, 'customer ' || x, 'c' || (x * 7919 % 1000003) || '@example.org',
  'city ' || (x % 541), 1600000000 + x * 97 FROM n;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 600000)
INSERT INTO orders SELECT x, 1 + x * 31 % 200000, 1650000000 + x * 53, (x * 37 % 100000) / 100.0,
  CASE x % 4 WHEN 0 THEN 'new' WHEN 1 THEN 'paid' WHEN 2 THEN 'sent' ELSE 'done' END,
  randomblob(80 + x % 160) FROM n;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 700000)
INSERT INTO event SELECT x, 1650000000 + x * 41, 'kind ' || (x % 17),
  'order ' || (x * 13 % 600000) || ' moved to ' || (x % 9) || ' by worker ' || (x % 61) FROM n;
COMMIT;
SQL
cp "$dir/sqlite.1" "$dir/sqlite.2"
sqlite3 "$dir/sqlite.2" <<'SQL'
BEGIN;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 20000)
INSERT INTO orders (customer, placed, total, status, lines)
  SELECT 1 + x * 17 % 200000, 1700000000 + x * 11, (x * 29 % 50000) / 100.0, 'new', randomblob(120) FROM n;
UPDATE orders SET status = 'done', total = total + 1 WHERE id % 97 = 3;
UPDATE customer SET city = 'moved ' || (id % 13) WHERE id % 211 = 5;
DELETE FROM orders WHERE id % 389 = 7;
DELETE FROM event WHERE at < 1650000000 + 41 * 15000;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000)
INSERT INTO event (at, kind, detail) SELECT 1700000000 + x * 7, 'kind ' || (x % 17), 'batch ' || x FROM n;
COMMIT;
SQL

# A table of 650,000 rows whose keys come in random order (x times a
# multiplier modulo a prime: every key once), with a text and a blob
# column, an index on each of two more columns; then a batch of 30,000
# inserts at new random keys, 30,000 updates and 30,000 deletes, each
# taking one row in 20 or so wherever it lies. The blobs are sqlite3's
# random bytes.
echo "make_real_pairs: a SQLite table changed all over"
sqlite3 "$dir/scattered.1" > /dev/null <<'SQL'
PRAGMA page_size = 4096;
PRAGMA journal_mode = DELETE;
CREATE TABLE item (key INTEGER PRIMARY KEY, label TEXT, data BLOB, shelf INTEGER, stamp INTEGER);
CREATE INDEX item_shelf ON item (shelf, label);
CREATE INDEX item_stamp ON item (stamp);
BEGIN;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 650000)
INSERT INTO item SELECT x * 2654435761 % 4294967311, 'item ' || (x * 7919 % 1000003) || ' of lot ' || (x % 977),
  randomblob(120 + x * 13 % 200), x * 104729 % 5003, 1600000000 + x * 31 FROM n;
COMMIT;
SQL
cp "$dir/scattered.1" "$dir/scattered.2"
sqlite3 "$dir/scattered.2" <<'SQL'
BEGIN;
WITH RECURSIVE n(x) AS (SELECT 1 UNION ALL SELECT x + 1 FROM n WHERE x < 30000)
INSERT OR IGNORE INTO item SELECT (x + 650000) * 2654435761 % 4294967311, 'new item ' || x,
  randomblob(120 + x * 17 % 200), x * 7 % 5003, 1700000000 + x FROM n;
UPDATE item SET label = label || ' (revised)', data = randomblob(length(data)), stamp = stamp + 1
  WHERE key % 21 = 4 AND stamp < 1700000000;
DELETE FROM item WHERE key % 22 = 9 AND stamp < 1700000000;
COMMIT;
SQL

# The folder the image is made from: source-like text, compressed-looking
# random files and a few large ones, about 300 MB in all, the same on every
# machine; then some files added, changed (rewritten in the middle,
# appended to) and removed.
echo "make_real_pairs: an ext4 image"
python3 - "$work/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(23)
words = [("w%d" % n).encode() for n in range(5000)]
lines = bytearray()
while len(lines) < 8 << 20:
    lines += b" ".join(rng.choice(words) for _ in range(rng.randrange(3, 12))) + b";\n"
def text(size):
    at = rng.randrange(len(lines) - size + 1)
    return bytes(lines[at:at + size])
for d in range(40):
    os.makedirs(os.path.join(root, "dir%02d" % d), exist_ok=True)
for k in range(3600):
    size = min(int(rng.paretovariate(1.2) * 16000), 8 << 20)
    data = text(size) if k % 3 else rng.randbytes(size)
    with open(os.path.join(root, "dir%02d" % (k % 40), "file%04d" % k), "wb") as f:
        f.write(data)
PY
total=$(du -sm "$work/tree" | cut -f1)
echo "make_real_pairs: the folder holds $total MB"
export E2FSPROGS_FAKE_TIME=1700000000
image() {
  rm -f "$2"
  mke2fs -q -F -t ext4 -U 6b1f3c2a-7d4e-4c1b-9a8f-0e5d2c3b4a19 -E hash_seed=2c9d4e1f-3a5b-4c6d-8e7f-0a1b2c3d4e5f \
    -d "$1" "$2" 512M > /dev/null
}
image "$work/tree" "$dir/ext4.1"
python3 - "$work/tree" <<'PY'
import os, random, sys
root = sys.argv[1]
rng = random.Random(29)
files = sorted(os.path.join(d, f) for d, _, fs in os.walk(root) for f in fs)
for path in rng.sample(files, 60):
    os.remove(path)
    files.remove(path)
for path in rng.sample(files, 120):
    with open(path, "r+b") as f:
        size = os.path.getsize(path)
        if rng.random() < 0.5 and size > 0:
            f.seek(rng.randrange(size))
            f.write(rng.randbytes(rng.randrange(1, 4096)))
        else:
            f.seek(0, 2)
            f.write(rng.randbytes(rng.randrange(1, 65536)))
for k in range(80):
    path = os.path.join(root, "dir%02d" % rng.randrange(40), "added%03d" % k)
    with open(path, "wb") as f:
        f.write(rng.randbytes(int(rng.paretovariate(1.2) * 8000)))
PY
image "$work/tree" "$dir/ext4.2"

echo "$stamp" > "$dir/stamp"
ls -l "$dir"
