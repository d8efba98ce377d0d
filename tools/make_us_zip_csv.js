#!/usr/bin/env node
// Writes the bundled ZIP list, data/us_zip.csv, from an installed copy of the
// zipcodes package: ZIP code, city and state of every US entry, one row per
// ZIP code in ascending order. Coordinates are left out on purpose: they come
// from another source under another licence, and Havrel has no use for them.
//
// usage: node tools/make_us_zip_csv.js PACKAGE_DIR > data/us_zip.csv
'use strict';

const path = require('path');

if (process.argv.length !== 3) {
    process.stderr.write('usage: node tools/make_us_zip_csv.js PACKAGE_DIR > data/us_zip.csv\n');
    process.exit(2);
}
const codes = require(path.resolve(process.argv[2], 'lib', 'codes.js')).codes;

// RFC 4180: quote a field only when it holds a comma, a quote or a line break.
function field(text) {
    return /[",\r\n]/.test(text) ? '"' + text.replace(/"/g, '""') + '"' : text;
}

const rows = Object.values(codes)
    .filter((entry) => entry.country === 'US')
    .map((entry) => [String(entry.zip), String(entry.city), String(entry.state)])
    .sort((a, b) => (a[0] < b[0] ? -1 : a[0] > b[0] ? 1 : 0));

const lines = ['zip,city,state'];
for (const row of rows) lines.push(row.map(field).join(','));
process.stdout.write(lines.join('\n') + '\n');
