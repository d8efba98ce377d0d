// The npm peer of keru's geographic commands: the zipcodes package, timed in
// its own process after it has loaded, on the queries keru answers.
//   node npm_geo_peer.js DIR zips          the five-digit ZIP codes it holds, one a line
//   node npm_geo_peer.js DIR time < JSON   {"near": [ZIP, MILES], "nearCalls": N,
//                                           "points": [[LAT, LON], ...], "pairs": [[ZIP, ZIP], ...]}
// time prints JSON: nearUs and nearestUs (µs a call, averaged), firstMs (the
// first pass of distance over the pairs) and distanceMs (the best of five),
// and sum, the distances added up, so that no pass can be skipped.
// DIR is where `npm install zipcodes@8.0.0` put node_modules.
'use strict';
const fs = require('fs');
const path = require('path');

const [dir, mode] = process.argv.slice(2);
const z = require(path.join(dir, 'node_modules', 'zipcodes'));
if (mode === 'zips') {
  const zips = Object.keys(z.codes).filter((k) => /^\d{5}$/.test(k));
  process.stdout.write(zips.join('\n') + '\n');
} else {
  const input = JSON.parse(fs.readFileSync(0, 'utf8'));
  const now = () => Number(process.hrtime.bigint()) / 1e3;  // microseconds
  const out = {};
  z.radius(input.near[0], input.near[1]);
  let t = now();
  for (let i = 0; i < input.nearCalls; i++) z.radius(input.near[0], input.near[1]);
  out.nearUs = (now() - t) / input.nearCalls;
  t = now();
  for (const [lat, lon] of input.points) z.lookupByCoords(lat, lon);
  out.nearestUs = (now() - t) / input.points.length;
  let bestMs = Infinity;
  for (let run = 0; run < 5; run++) {
    let sum = 0;
    t = now();
    for (const [a, b] of input.pairs) sum += z.distance(a, b) || 0;
    const ms = (now() - t) / 1e3;
    if (run === 0) out.firstMs = ms;
    bestMs = Math.min(bestMs, ms);
    out.sum = sum;
  }
  out.distanceMs = bestMs;
  process.stdout.write(JSON.stringify(out));
}
