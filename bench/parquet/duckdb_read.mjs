// DuckDB's side of the Parquet benchmark, the job `kaldex channels` does: materialises every
// column of the file into an in-memory table, then takes min, max and mean of each numeric or
// date-time column (min and max of text columns), and prints the row count.
// Usage: node duckdb_read.mjs FILE [threads]
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/fixtures/parquet/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const [file, threads] = process.argv.slice(2);
const literal = `'${file.replaceAll("'", "''")}'`;
const con = await (await DuckDBInstance.create(':memory:')).connect();
if (threads) await con.run(`SET threads = ${Number(threads)}`);
await con.run(`CREATE TABLE t AS SELECT * FROM read_parquet(${literal})`);
const columns = (await con.runAndReadAll('DESCRIBE t')).getRowObjectsJson();
const stats = columns.flatMap(({ column_name: name, column_type: type }) => {
  const q = `"${name.replaceAll('"', '""')}"`;
  if (/CHAR|TEXT|BLOB/.test(type)) return [`min(${q})`, `max(${q})`];
  if (/TIMESTAMP|DATE/.test(type)) return [`min(${q})`, `max(${q})`, `avg(epoch_ns(${q}))`];
  return [`min(${q})`, `max(${q})`, `avg(${q})`];
});
await con.runAndReadAll(`SELECT ${stats.join(', ')} FROM t`);
const rows = Number((await con.runAndReadAll('SELECT count(*) AS n FROM t')).getRowObjectsJson()[0].n);
console.log(`rows=${rows}`);
