// Prints nsfwjs's bundled MobileNetV2 (topology, weight manifest and the base64 weight shard) as JSON.
// Usage: node dump-model.cjs <folder holding model.min.js and group1-shard1of1.min.js>
const path = require("path");
const folder = process.argv[2];
const model = require(path.join(folder, "model.min.js"));
const shard = require(path.join(folder, "group1-shard1of1.min.js"));
process.stdout.write(JSON.stringify({ ...model, shard }));
