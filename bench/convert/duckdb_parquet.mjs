// The peer of the Parquet conversion benchmark: DuckDB writing one Parquet file (snappy) from a
// CSV file or from a glob of Parquet files, on the given number of threads; and the folder of
// Parquet files that the merges take.
// Run: node duckdb_parquet.mjs csv|glob|glob_filename SOURCE OUTPUT THREADS
//      node duckdb_parquet.mjs make FOLDER FILES ROWS
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';
import path from 'node:path';

const here = path.dirname(fileURLToPath(import.meta.url));
const require = createRequire(path.join(here, '../../tests/fixtures/parquet/package.json'));
const { DuckDBInstance } = require('@duckdb/node-api');

const [mode, source, output, threads] = process.argv.slice(2);
const literal = (text) => `'${text.replaceAll("'", "''")}'`;
if (mode === 'make') {
  const [files, rows] = [Number(output), Number(threads)];
  const con = await (await DuckDBInstance.create(':memory:')).connect();
  for (let f = 0; f < files; f++) {
    const file = path.join(source, `part_${String(f).padStart(4, '0')}.parquet`);
    await con.run(`COPY (SELECT CAST(i AS BIGINT) AS id, sin(i) * 1000 AS x, 'row-' || (i % 1000) AS label,
      TIMESTAMP '2020-01-01' + INTERVAL (i) MILLISECOND AS at FROM range(${f * rows}, ${(f + 1) * rows}) t(i))
      TO ${literal(file)} (FORMAT parquet, COMPRESSION snappy)`);
  }
  process.exit(0);
}
const con = await (await DuckDBInstance.create(':memory:', { threads: String(threads) })).connect();
const from = {
  csv: `read_csv(${literal(source)})`,
  glob: `read_parquet(${literal(source)})`,
  glob_filename: `read_parquet(${literal(source)}, filename = true)`,
}[mode];
if (!from) throw new Error(`unknown mode ${mode}`);
await con.run(`COPY (SELECT * FROM ${from}) TO ${literal(output)} (FORMAT parquet, COMPRESSION snappy)`);
