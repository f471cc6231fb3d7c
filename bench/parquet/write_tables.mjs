// Writes the Parquet benchmark's tables with DuckDB (those not there already) and prints, per
// file, its row count and the bytes its columns take once decoded (8 per number or date-time;
// per text its bytes plus an offset and a validity byte).
// Usage: node write_tables.mjs FOLDER ROWS BIG_ROWS
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { existsSync } from 'node:fs';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/fixtures/parquet/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const [folder, rows, bigRows] = process.argv.slice(2).map((a, i) => (i === 0 ? a : Number(a)));
const con = await (await DuckDBInstance.create(':memory:')).connect();
// An int64, a double, a text and a timestamp column, as a logger's export has them.
const mixed = (n) => `SELECT CAST(i * 7919 % 1000003 AS BIGINT) AS id, sin(i) * 1000 AS x, 'row-' || (i % 100000) AS label,
  TIMESTAMP '2020-01-01' + INTERVAL (i) MILLISECOND AS at FROM range(${n}) t(i)`;
const wide = (n) => `SELECT ${Array.from({ length: 16 }, (_, k) => `cos(i * ${k + 1}) * ${k + 1} AS f${k}`).join(', ')}
  FROM range(${n}) t(i)`;
const files = [
  ['mixed_snappy', mixed(rows), 'snappy'],
  ['mixed_zstd', mixed(rows), 'zstd'],
  ['mixed_big_snappy', mixed(bigRows), 'snappy'],
  ['wide_float64_uncompressed', wide(Math.floor(rows / 4)), 'uncompressed'],
];
for (const [name, select, codec] of files) {
  const file = path.join(folder, `${name}.parquet`);
  if (!existsSync(file)) {
    await con.run(`COPY (${select}) TO '${file.replaceAll("'", "''")}' (FORMAT parquet, COMPRESSION ${codec})`);
  }
  const literal = `'${file.replaceAll("'", "''")}'`;
  const columns = (await con.runAndReadAll(`DESCRIBE SELECT * FROM read_parquet(${literal})`)).getRowObjectsJson();
  const sizes = columns.map(({ column_name: c, column_type: type }) =>
    /CHAR|TEXT/.test(type) ? `sum(strlen("${c}") + 9)` : 'count(*) * 8');
  const [row] = (await con.runAndReadAll(`SELECT count(*) AS n, ${sizes.join(' + ')} AS bytes FROM read_parquet(${literal})`))
    .getRowObjectsJson();
  console.log(`${file} ${row.n} ${row.bytes}`);
}
