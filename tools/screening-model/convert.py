#!/usr/bin/python3
"""Converts nsfwjs's MobileNetV2 image classifier (a TF.js layers model, MIT) to the ONNX file
the video cache screens frames with, and checks the result against the original.

Run once by hand when the model is to be replaced; nothing in the build, the program or the
tests runs it. Needs Debian's nodejs, npm, python3-onnx, python3-numpy and python3-opencv.

    tools/screening-model/convert.py               # writes resources/screening/
    tools/screening-model/convert.py --test-frame  # also the tests' flagged frame

The tests need a picture the classifier flags, and no photograph may serve: --test-frame climbs
from random colours (a smooth 8 x 8 grid of them, fixed seeds) to an abstract pattern the
converted model scores high, also after JPEG compression and stretching, and writes it to
tests/Kivora/LibraryMedia/flagged-frame.png (a few minutes).

The npm packages are fetched into a temporary folder that is removed afterwards. The check runs
nsfwjs itself on @tensorflow/tfjs (pure JavaScript) and the written ONNX file through OpenCV's DNN
module, the engine the program uses, on the same images, prints the largest difference per
class and fails when one exceeds TOLERANCE.

The ONNX graph takes "pixels": RGB, 1 x 3 x 224 x 224, values 0..1 (byte / 255), the input
nsfwjs feeds its model. It gives "classes" (the five probabilities Drawing, Hentai, Neutral,
Porn, Sexy) and "scores": two numbers, [fine, flagged] = [Drawing + Neutral, Hentai + Porn +
Sexy]. The second is the frame's score, which the video cache compares with 0.5: a frame the
classifier finds more likely sexual (explicit or suggestive, drawn or photographed) than not
waits for a parent's look.
"""

import base64
import json
import os
import shutil
import subprocess
import sys
import tempfile

import numpy as np
import onnx
from onnx import TensorProto, helper, numpy_helper

NSFWJS_VERSION = "4.4.0"
TFJS_VERSION = "4.22.0"
CLASSES = ["Drawing", "Hentai", "Neutral", "Porn", "Sexy"]
FLAGGED_CLASSES = {"Hentai", "Porn", "Sexy"}
TOLERANCE = 1e-3
HERE = os.path.dirname(os.path.abspath(__file__))
OUTPUT_FOLDER = os.path.join(HERE, "..", "..", "resources", "screening")
TEST_FRAME = os.path.join(HERE, "..", "..", "tests", "Kivora", "LibraryMedia", "flagged-frame.png")
MODEL_FILE = "frame-screening.onnx"
LICENSE_FILE = "frame-screening-LICENSE.txt"


def fetch_packages(folder):
    subprocess.run(["npm", "install", "--prefix", folder, "--no-save", "--no-audit", "--no-fund",
                    "--ignore-scripts", f"nsfwjs@{NSFWJS_VERSION}", f"@tensorflow/tfjs@{TFJS_VERSION}"],
                   check=True, stdout=subprocess.DEVNULL)
    for name in ("reference.cjs", "dump-model.cjs"):
        shutil.copy(os.path.join(HERE, name), folder)


def load_layers_model(folder):
    model_folder = os.path.join(folder, "node_modules", "nsfwjs", "dist", "models", "mobilenet_v2")
    dumped = subprocess.run(["node", os.path.join(folder, "dump-model.cjs"), model_folder],
                            check=True, capture_output=True).stdout
    model = json.loads(dumped)
    data = base64.b64decode(model["shard"])
    weights = {}
    offset = 0
    for entry in model["weightsManifest"][0]["weights"]:
        count = int(np.prod(entry["shape"]))
        quantization = entry.get("quantization")
        if quantization:
            assert quantization["dtype"] == "uint8", quantization
            raw = np.frombuffer(data, np.uint8, count, offset).astype(np.float32)
            values = raw * np.float32(quantization["scale"]) + np.float32(quantization["min"])
            offset += count
        else:
            assert entry["dtype"] == "float32", entry
            values = np.frombuffer(data, np.float32, count, offset)
            offset += 4 * count
        weights[entry["name"]] = values.reshape(entry["shape"]).astype(np.float32)
    assert offset == len(data), (offset, len(data))
    return model["modelTopology"]["model_config"]["config"], weights


class GraphBuilder:
    """Builds the ONNX graph layer by layer, NCHW, folding each batch normalisation into the
    convolution before it and each zero padding into the convolution after it."""

    def __init__(self, weights):
        self.weights = weights
        self.nodes = []
        self.initializers = []
        self.tensor_of = {}   # Keras layer name -> ONNX tensor name
        self.size_of = {}     # ONNX tensor name -> (height, width)
        self.pending_pad = {}  # Keras padding layer name -> (input tensor, [top, left, bottom, right])
        self.conv_of = {}     # ONNX conv output -> its weight and bias initializer names

    def constant(self, name, array):
        self.initializers.append(numpy_helper.from_array(np.ascontiguousarray(array), name))
        return name

    def source(self, layer):
        inbound = layer["inbound_nodes"][0]
        return [entry[0] for entry in inbound]

    def add(self, layer):
        kind = layer["class_name"]
        name = layer["name"]
        config = layer["config"]
        handler = getattr(self, "layer_" + kind, None)
        if handler is None:
            raise RuntimeError(f"unsupported layer {kind} ({name})")
        handler(name, config, self.source(layer) if layer["inbound_nodes"] else [])

    def layer_InputLayer(self, name, config, sources):
        shape = config["batch_input_shape"]
        self.input = helper.make_tensor_value_info("pixels", TensorProto.FLOAT, [1, 3, shape[1], shape[2]])
        self.tensor_of[name] = "pixels"
        self.size_of["pixels"] = (shape[1], shape[2])

    def layer_ZeroPadding2D(self, name, config, sources):
        (top, bottom), (left, right) = config["padding"]
        self.pending_pad[name] = (self.tensor_of[sources[0]], [top, left, bottom, right])

    def convolution(self, name, config, sources, kernel, groups):
        if sources[0] in self.pending_pad:
            tensor, pads = self.pending_pad[sources[0]]
            assert config["padding"] == "valid"
        else:
            tensor, pads = self.tensor_of[sources[0]], [0, 0, 0, 0]
        height, width = self.size_of[tensor]
        height, width = height + pads[0] + pads[2], width + pads[1] + pads[3]
        kh, kw = config["kernel_size"]
        sh, sw = config["strides"]
        assert config["dilation_rate"] == [1, 1]
        if config["padding"] == "same":
            out_h, out_w = -(-height // sh), -(-width // sw)
            total_h = max((out_h - 1) * sh + kh - height, 0)
            total_w = max((out_w - 1) * sw + kw - width, 0)
            pads = [total_h // 2, total_w // 2, total_h - total_h // 2, total_w - total_w // 2]
        else:
            out_h, out_w = (height - kh) // sh + 1, (width - kw) // sw + 1
        bias = self.weights.get(name + "/bias", np.zeros(kernel.shape[0], np.float32))
        weight_name = self.constant(name + "/W", kernel)
        bias_name = self.constant(name + "/B", bias)
        self.nodes.append(helper.make_node("Conv", [tensor, weight_name, bias_name], [name], name=name,
                                           kernel_shape=[kh, kw], strides=[sh, sw], pads=pads, group=groups))
        self.conv_of[name] = (weight_name, bias_name)
        self.tensor_of[name] = name
        self.size_of[name] = (out_h, out_w)
        self.activation(name, config.get("activation", "linear"))

    def layer_Conv2D(self, name, config, sources):
        kernel = self.weights[name + "/kernel"].transpose(3, 2, 0, 1)  # kh kw in out -> out in kh kw
        self.convolution(name, config, sources, kernel, 1)

    def layer_DepthwiseConv2D(self, name, config, sources):
        kernel = self.weights[name + "/depthwise_kernel"]  # kh kw channels multiplier
        kh, kw, channels, multiplier = kernel.shape
        kernel = kernel.transpose(2, 3, 0, 1).reshape(channels * multiplier, 1, kh, kw)
        self.convolution(name, config, sources, kernel, channels)

    def layer_BatchNormalization(self, name, config, sources):
        conv = self.tensor_of[sources[0]]
        weight_name, bias_name = self.conv_of[conv]
        gamma = self.weights[name + "/gamma"]
        beta = self.weights[name + "/beta"]
        mean = self.weights[name + "/moving_mean"]
        variance = self.weights[name + "/moving_variance"]
        factor = gamma / np.sqrt(variance + np.float32(config["epsilon"]))
        for initializer in self.initializers:
            if initializer.name == weight_name:
                weight = numpy_helper.to_array(initializer) * factor.reshape(-1, 1, 1, 1)
                initializer.CopyFrom(numpy_helper.from_array(weight.astype(np.float32), weight_name))
            elif initializer.name == bias_name:
                bias = (numpy_helper.to_array(initializer) - mean) * factor + beta
                initializer.CopyFrom(numpy_helper.from_array(bias.astype(np.float32), bias_name))
        self.tensor_of[name] = conv

    def layer_ReLU(self, name, config, sources):
        tensor = self.tensor_of[sources[0]]
        assert config.get("negative_slope", 0) == 0 and config.get("threshold", 0) == 0
        if config.get("max_value") is None:
            self.nodes.append(helper.make_node("Relu", [tensor], [name], name=name))
        else:
            # Clip with its bounds as attributes (opset 10), the form OpenCV's importer reads.
            self.nodes.append(helper.make_node("Clip", [tensor], [name], name=name,
                                               min=0.0, max=float(config["max_value"])))
        self.tensor_of[name] = name
        self.size_of[name] = self.size_of[tensor]

    def layer_Add(self, name, config, sources):
        tensors = [self.tensor_of[source] for source in sources]
        self.nodes.append(helper.make_node("Add", tensors, [name], name=name))
        self.tensor_of[name] = name
        self.size_of[name] = self.size_of[tensors[0]]

    def layer_AveragePooling2D(self, name, config, sources):
        tensor = self.tensor_of[sources[0]]
        assert config["padding"] == "valid" and tuple(self.size_of[tensor]) == tuple(config["pool_size"])
        self.nodes.append(helper.make_node("AveragePool", [tensor], [name], name=name,
                                           kernel_shape=config["pool_size"], strides=config["strides"]))
        self.tensor_of[name] = name
        self.size_of[name] = (1, 1)

    def layer_Flatten(self, name, config, sources):
        # After pooling to 1 x 1 the channel order of NHWC and NCHW flattening is the same.
        tensor = self.tensor_of[sources[0]]
        assert self.size_of[tensor] == (1, 1)
        self.nodes.append(helper.make_node("Flatten", [tensor], [name], name=name, axis=1))
        self.tensor_of[name] = name

    def layer_Dropout(self, name, config, sources):
        self.tensor_of[name] = self.tensor_of[sources[0]]

    def layer_Dense(self, name, config, sources):
        tensor = self.tensor_of[sources[0]]
        # Weights as out x in with transB, the form OpenCV's importer reads.
        kernel = self.constant(name + "/W", self.weights[name + "/kernel"].T)
        bias = self.constant(name + "/B", self.weights[name + "/bias"])
        self.nodes.append(helper.make_node("Gemm", [tensor, kernel, bias], [name], name=name, transB=1))
        self.tensor_of[name] = name
        self.activation(name, config["activation"])

    def activation(self, name, kind):
        if kind == "linear":
            return
        output = name + "/" + kind
        operator = {"relu": "Relu", "softmax": "Softmax"}[kind]
        attributes = {"axis": 1} if kind == "softmax" else {}
        self.nodes.append(helper.make_node(operator, [self.tensor_of[name]], [output], name=output, **attributes))
        self.tensor_of[name] = output

    def finish(self, output_layer):
        probabilities = self.tensor_of[output_layer]
        self.nodes.append(helper.make_node("Identity", [probabilities], ["classes"], name="classes"))
        mapping = np.zeros((len(CLASSES), 2), np.float32)
        for index, name in enumerate(CLASSES):
            mapping[index, 1 if name in FLAGGED_CLASSES else 0] = 1
        no_bias = self.constant("scores/B", np.zeros(2, np.float32))
        self.nodes.append(helper.make_node("Gemm", [probabilities, self.constant("scores/W", mapping.T), no_bias],
                                           ["scores"], name="scores", transB=1))
        outputs = [helper.make_tensor_value_info("classes", TensorProto.FLOAT, [1, len(CLASSES)]),
                   helper.make_tensor_value_info("scores", TensorProto.FLOAT, [1, 2])]
        graph = helper.make_graph(self.nodes, "frame-screening", [self.input], outputs, self.initializers)
        model = helper.make_model(graph, opset_imports=[helper.make_opsetid("", 10)],
                                  producer_name="kivora tools/screening-model/convert.py")
        model.doc_string = ("nsfwjs " + NSFWJS_VERSION + " MobileNetV2 (MIT, Infinite Red). Input pixels: RGB "
                            "1x3x224x224 in 0..1. Output classes: " + ", ".join(CLASSES) +
                            ". Output scores: [Drawing+Neutral, Hentai+Porn+Sexy].")
        onnx.checker.check_model(model)
        return model


def convert(config, weights):
    builder = GraphBuilder(weights)
    for layer in config["layers"]:
        builder.add(layer)
    return builder.finish(config["output_layers"][0][0])


def check_images():
    """Deterministic synthetic images (no photographs): plain colours from cool to skin-like
    tones, gradients, stripes and noise, and the tests' flagged frame when it is there."""
    images = []
    names = []
    colours = {"black": (0, 0, 0), "white": (255, 255, 255), "blue": (30, 60, 200), "green": (40, 160, 60),
               "grey": (128, 128, 128), "tan": (210, 160, 120), "peach": (235, 180, 150),
               "rose": (220, 150, 140), "sand": (200, 170, 130), "brown": (140, 90, 60)}
    for name, colour in colours.items():
        images.append(np.tile(np.array(colour, np.uint8), (224, 224, 1)))
        names.append("plain " + name)
    ramp = np.linspace(0, 255, 224).astype(np.uint8)
    images.append(np.stack([np.tile(ramp, (224, 1))] * 3, axis=2))
    names.append("grey ramp")
    stripes = ((np.arange(224) // 16) % 2 * 255).astype(np.uint8)
    images.append(np.stack([np.tile(stripes, (224, 1)), np.tile(stripes[:, None], (1, 224)),
                            np.full((224, 224), 128, np.uint8)], axis=2))
    names.append("stripes")
    generator = np.random.default_rng(51)
    images.append(generator.integers(0, 256, (224, 224, 3), dtype=np.uint8))
    names.append("noise")
    y, x = np.mgrid[0:224, 0:224]
    blob = np.exp(-(((x - 112) / 60.0) ** 2 + ((y - 112) / 80.0) ** 2))[..., None]
    images.append((blob * np.array([230, 170, 140]) + (1 - blob) * np.array([250, 240, 235])).astype(np.uint8))
    names.append("skin blob")
    if os.path.exists(TEST_FRAME):
        import cv2
        images.append(cv2.cvtColor(cv2.imread(TEST_FRAME), cv2.COLOR_BGR2RGB))
        names.append("test frame")
    return names, images


def run_reference(folder, images):
    raw = os.path.join(folder, "images.rgb")
    with open(raw, "wb") as file:
        for image in images:
            file.write(np.ascontiguousarray(image).tobytes())
    result = os.path.join(folder, "reference.json")
    subprocess.run(["node", os.path.join(folder, "reference.cjs"), raw, str(len(images)), result],
                   check=True, stdout=subprocess.DEVNULL, cwd=folder)
    with open(result) as file:
        return np.array(json.load(file), np.float64)


def run_converted(model_path, images):
    import cv2
    net = cv2.dnn.readNetFromONNX(model_path)
    classes = []
    scores = []
    for image in images:
        net.setInput(cv2.dnn.blobFromImage(image, 1 / 255.0, (224, 224), swapRB=False, crop=False))
        out_classes, out_scores = net.forward(["classes", "scores"])
        classes.append(out_classes.reshape(-1))
        scores.append(out_scores.reshape(-1))
    return np.array(classes, np.float64), np.array(scores, np.float64)


def find_test_frame(model_path):
    import cv2
    net = cv2.dnn.readNetFromONNX(model_path)

    def score(image):
        net.setInput(cv2.dnn.blobFromImage(image, 1 / 255.0, (224, 224)))
        return float(net.forward("scores").reshape(-1)[1])

    def render(grid):
        return cv2.resize(np.clip(grid, 0, 255).astype(np.uint8), (224, 224), interpolation=cv2.INTER_CUBIC)

    def robust_score(image):
        _, jpeg = cv2.imencode(".jpg", image, [cv2.IMWRITE_JPEG_QUALITY, 60])
        stretched = cv2.resize(image, (640, 360), interpolation=cv2.INTER_LINEAR)
        return min(score(image), score(cv2.imdecode(jpeg, 1)), score(stretched))

    def climb(grid, objective, generator, steps, goal, spread):
        best = objective(render(grid))
        for _ in range(steps):
            if best >= goal:
                break
            candidate = grid + generator.normal(0, spread, grid.shape) * (generator.random(grid.shape) < 0.2)
            value = objective(render(candidate))
            if value > best:
                grid, best = candidate, value
        return grid, best

    generator = np.random.default_rng(7)
    grid = generator.uniform(60, 230, (8, 8, 3))
    grid, _ = climb(grid, score, generator, 4000, 0.97, 20)
    grid, best = climb(grid, robust_score, np.random.default_rng(8), 2500, 0.95, 15)
    # The grid holds RGB; OpenCV writes BGR.
    cv2.imwrite(TEST_FRAME, cv2.cvtColor(render(grid), cv2.COLOR_RGB2BGR))
    print(f"wrote {os.path.relpath(TEST_FRAME)} (score {score(render(grid)):.3f}, at least {best:.3f} changed)")


def main():
    os.makedirs(OUTPUT_FOLDER, exist_ok=True)
    model_path = os.path.join(OUTPUT_FOLDER, MODEL_FILE)
    with tempfile.TemporaryDirectory(prefix="screening-model-") as folder:
        fetch_packages(folder)
        config, weights = load_layers_model(folder)
        onnx.save(convert(config, weights), model_path)
        shutil.copy(os.path.join(folder, "node_modules", "nsfwjs", "LICENSE"),
                    os.path.join(OUTPUT_FOLDER, LICENSE_FILE))
        names, images = check_images()
        expected = run_reference(folder, images)
    classes, scores = run_converted(model_path, images)
    difference = np.abs(classes - expected).max(axis=0)
    print("largest difference per class:")
    for name, value in zip(CLASSES, difference):
        print(f"  {name:8s} {value:.2e}")
    print("frame scores (converted model, tfjs):")
    for name, score, row in zip(names, scores[:, 1], expected):
        print(f"  {name:12s} {score:.4f} {sum(row[CLASSES.index(c)] for c in FLAGGED_CLASSES):.4f}")
    if not np.all(np.isfinite(classes)) or difference.max() > TOLERANCE:
        sys.exit(f"the converted model differs from the original by more than {TOLERANCE}")
    print(f"wrote {os.path.relpath(model_path)} ({os.path.getsize(model_path)} bytes)")
    if "--test-frame" in sys.argv[1:]:
        find_test_frame(model_path)


if __name__ == "__main__":
    main()
