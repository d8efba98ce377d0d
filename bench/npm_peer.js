// The npm peer of keru's batch queries: the zipcodes package answering the
// same lines, each answer printed as ZIP,CITY,STATE, all written at once.
//   node npm_peer.js DIR zip  < zips      (one ZIP code a line)
//   node npm_peer.js DIR city < queries   (STATE, a blank, the city's name)
//   node npm_peer.js DIR list             (every US ZIP code it holds)
// DIR is where `npm install zipcodes@8.0.0` put node_modules. A line it
// cannot answer is named on standard error and makes the status 1.
'use strict';
const fs = require('fs');
const path = require('path');

const [dir, mode] = process.argv.slice(2);
const zipcodes = require(path.join(dir, 'node_modules', 'zipcodes'));
if (mode === 'list') {
  // Its own data, read straight from its table (Canadian codes left out), so
  // that the benchmark can ask it only what it holds and know each answer.
  const out = [];
  for (const [key, code] of Object.entries(zipcodes.codes)) {
    if (/^[0-9]{5}$/.test(key)) out.push(`${code.zip},${code.city},${code.state}`);
  }
  process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
  return;
}
const lines = fs.readFileSync(0, 'utf8').split('\n');
if (lines[lines.length - 1] === '') lines.pop();
const out = [];
let missed = 0;
for (const line of lines) {
  let found;
  if (mode === 'zip') {
    found = zipcodes.lookup(line);
  } else {
    const hits = zipcodes.lookupByName(line.slice(3), line.slice(0, 2));
    found = hits && hits[0];
  }
  if (found) {
    out.push(`${found.zip},${found.city},${found.state}`);
  } else {
    process.stderr.write(`npm_peer: ${line}: not found\n`);
    missed++;
  }
}
process.stdout.write(out.join('\n') + (out.length ? '\n' : ''));
process.exitCode = missed ? 1 : 0;
