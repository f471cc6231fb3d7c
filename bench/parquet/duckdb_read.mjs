// DuckDB's side of the benchmark: materialises every column of a Parquet file into an in-memory
// table, best of several runs, and prints the time and the process's peak resident memory.
// Usage: node duckdb_read.mjs FILE [repeat]
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/fixtures/parquet/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const [file, repeatText] = process.argv.slice(2);
const repeat = Math.max(1, Number(repeatText ?? 3));
const literal = `'${file.replaceAll("'", "''")}'`;
const con = await (await DuckDBInstance.create(':memory:')).connect();
let best = Infinity;
let rows = 0;
for (let r = 0; r < repeat; r++) {
  const start = process.hrtime.bigint();
  await con.run(`CREATE OR REPLACE TABLE t AS SELECT * FROM read_parquet(${literal})`);
  best = Math.min(best, Number(process.hrtime.bigint() - start) / 1e9);
  rows = Number((await con.runAndReadAll('SELECT count(*) AS n FROM t')).getRowObjectsJson()[0].n);
  await con.run('DROP TABLE t');
}
const peak = process.resourceUsage().maxRSS / 1024;
console.log(`duckdb rows=${rows} best_s=${best.toFixed(4)} peak_mb=${peak.toFixed(1)}`);
