#pragma once

#include <QtGlobal>

#include <vector>

/// The Gaussian blur of a shadow's coverage map (0 empty, 1 covered), row by row and then
/// column by column; samples beyond the map's edges count as empty.
namespace kivora::ShadowBlur {

/// Normalised weights of a Gaussian with `radius` taps to either side.
std::vector<float> kernel(int radius, qreal deviation);

/// Blurs the `width` × `height` map `coverage` (row after row) in place with `weights`.
/// Each sample is the very sum of its taps in their order, also where a run of equal
/// samples (the shape's inside, the empty margin) is summed once for the whole run.
void blur(std::vector<float> &coverage, int width, int height, const std::vector<float> &weights);

} // namespace kivora::ShadowBlur
