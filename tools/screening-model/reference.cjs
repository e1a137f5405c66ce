// Runs nsfwjs's own MobileNetV2 with @tensorflow/tfjs (pure JavaScript) on images given as raw
// RGB bytes, 224 x 224 each, and writes their five class probabilities as JSON to <result.json>
// (the classifier prints notices on standard output).
// Usage: node reference.cjs <images.rgb> <count> <result.json>
const fs = require("fs");
const tf = require("@tensorflow/tfjs");
const nsfwjs = require("nsfwjs");

async function main() {
    const [file, countText, resultFile] = process.argv.slice(2);
    const count = Number(countText);
    const bytes = fs.readFileSync(file);
    const model = await nsfwjs.load("MobileNetV2", { size: 224 });
    const results = [];
    for (let i = 0; i < count; ++i) {
        const pixels = bytes.subarray(i * 224 * 224 * 3, (i + 1) * 224 * 224 * 3);
        // The same steps as the classifier's own infer(): bytes / 255, no resize at 224 x 224.
        const scores = tf.tidy(() => {
            const image = tf.tensor3d(new Uint8Array(pixels), [224, 224, 3], "int32");
            const input = image.toFloat().div(tf.scalar(255)).reshape([1, 224, 224, 3]);
            return model.model.predict(input);
        });
        results.push(Array.from(await scores.data()));
        scores.dispose();
    }
    fs.writeFileSync(resultFile, JSON.stringify(results));
}

main().catch((error) => { console.error(error); process.exit(1); });
