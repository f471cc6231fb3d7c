// Parquet reading benchmark: writes the benchmark tables with DuckDB, then reads each file with
// our reader (parquet_bench) and with DuckDB materialising every column, in the same run, and
// prints both times, both peak memories and "ratio ours/peer = X" per file.
// Usage: node run_parquet_bench.mjs --bench BUILD/bench/parquet/parquet_bench [--rows N] [--repeat R] [--dir D]
import { execFileSync } from 'node:child_process';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import { mkdtempSync, rmSync } from 'node:fs';
import os from 'node:os';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/fixtures/parquet/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const args = process.argv.slice(2);
const option = (name, fallback) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 ? args[i + 1] : fallback;
};
const bench = option('bench');
if (!bench) throw new Error('--bench BUILD/bench/parquet/parquet_bench is required');
const rows = Number(option('rows', 10_000_000));
const repeat = option('repeat', '3');
const folder = option('dir') ?? mkdtempSync(path.join(os.tmpdir(), 'kaldex-parquet-bench-'));

const con = await (await DuckDBInstance.create(':memory:')).connect();
const mixed = `SELECT CAST(i * 7919 % 1000003 AS BIGINT) AS id, sin(i) * 1000 AS x, 'row-' || (i % 100000) AS label,
  TIMESTAMP '2020-01-01' + INTERVAL (i) MILLISECOND AS at FROM range(${rows}) t(i)`;
const wideRows = Math.floor(rows / 4);
const wide = `SELECT ${Array.from({ length: 16 }, (_, k) => `cos(i * ${k + 1}) * ${k + 1} AS f${k}`).join(', ')}
  FROM range(${wideRows}) t(i)`;
const files = [
  ['mixed_snappy', mixed, 'snappy'],
  ['mixed_zstd', mixed, 'zstd'],
  ['wide_float64_snappy', wide, 'snappy'],
  ['wide_float64_uncompressed', wide, 'uncompressed'],
];
for (const [name, select, codec] of files) {
  const file = path.join(folder, `${name}.parquet`);
  await con.run(`COPY (${select}) TO '${file.replaceAll("'", "''")}' (FORMAT parquet, COMPRESSION ${codec})`);
}

const measure = (command, commandArgs) => {
  const out = execFileSync(command, commandArgs, { encoding: 'utf8' }).trim();
  return Object.fromEntries(out.split(/\s+/).slice(1).map((p) => p.split('=')));
};
for (const [name] of files) {
  const file = path.join(folder, `${name}.parquet`);
  const peer = measure(process.execPath, [path.join(here, 'duckdb_read.mjs'), file, repeat]);
  const ours = measure(bench, [file, repeat]);
  if (ours.rows !== peer.rows) throw new Error(`${name}: row counts differ (${ours.rows} vs ${peer.rows})`);
  const ratio = Number(ours.best_s) / Number(peer.best_s);
  console.log(`${name}: rows=${ours.rows} ours=${ours.best_s}s peer=${peer.best_s}s ` +
              `peak ours=${ours.peak_mb}MB peer=${peer.peak_mb}MB ratio ours/peer = ${ratio.toFixed(2)}`);
}
if (!option('dir')) rmSync(folder, { recursive: true, force: true });
