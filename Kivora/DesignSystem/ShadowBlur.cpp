#include "Kivora/DesignSystem/ShadowBlur.h"

#include <algorithm>
#include <cmath>
#include <cstddef>

namespace kivora::ShadowBlur {

namespace {

/// The sum of a window of taps that all hold `value`, added in the order of the taps, so
/// that it is the very number the tap-by-tap sum gives.
float plateau(float value, const std::vector<float> &weights)
{
    float sum = 0;
    for (const float weight : weights)
        sum += value * weight;
    return sum;
}

/// The blur of one line of `length` samples `line` into the map, `step` apart from `start`.
/// Only where a sample's window leaves its run of equal samples (the shape's edges) are
/// the taps summed one by one.
void blurLine(const std::vector<float> &line, std::vector<float> &coverage, std::size_t start, std::size_t step,
              const std::vector<float> &weights)
{
    const int radius = int(weights.size() / 2);
    const int length = int(line.size());
    // The run of equal samples that holds `i`: [runStart, runEnd].
    int runStart = 0;
    int runEnd = -1;
    float runPlateau = 0;
    for (int i = 0; i < length; ++i) {
        if (i > runEnd) {
            runStart = i;
            runEnd = i;
            while (runEnd + 1 < length && line[std::size_t(runEnd + 1)] == line[std::size_t(i)])
                ++runEnd;
            runPlateau = plateau(line[std::size_t(i)], weights);
        }
        float value = 0;
        if (i - radius >= runStart && i + radius <= runEnd) {
            value = runPlateau;
        } else {
            const int from = std::max(0, i - radius);
            const int to = std::min(length - 1, i + radius);
            for (int j = from; j <= to; ++j)
                value += line[std::size_t(j)] * weights[std::size_t(j - i + radius)];
        }
        coverage[start + std::size_t(i) * step] = value;
    }
}

/// One pass along rows (`rows`) or columns.
void blurPass(std::vector<float> &coverage, int width, int height, bool rows, const std::vector<float> &weights)
{
    const int lines = rows ? height : width;
    const int length = rows ? width : height;
    const std::size_t step = rows ? 1 : std::size_t(width);
    std::vector<float> line(static_cast<std::size_t>(length));
    for (int l = 0; l < lines; ++l) {
        const std::size_t start = rows ? std::size_t(l) * std::size_t(width) : std::size_t(l);
        for (int i = 0; i < length; ++i)
            line[std::size_t(i)] = coverage[start + std::size_t(i) * step];
        blurLine(line, coverage, start, step, weights);
    }
}

} // namespace

std::vector<float> kernel(int radius, qreal deviation)
{
    std::vector<float> weights(std::size_t(2 * radius + 1));
    float sum = 0;
    for (int i = -radius; i <= radius; ++i) {
        const auto weight = float(std::exp(-(qreal(i) * i) / (2 * deviation * deviation)));
        weights[std::size_t(i + radius)] = weight;
        sum += weight;
    }
    for (float &weight : weights)
        weight /= sum;
    return weights;
}

void blur(std::vector<float> &coverage, int width, int height, const std::vector<float> &weights)
{
    blurPass(coverage, width, height, true, weights);
    blurPass(coverage, width, height, false, weights);
}

} // namespace kivora::ShadowBlur
