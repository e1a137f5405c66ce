#pragma once

namespace kivora {

/// The identifier of the program's cloud container.
inline constexpr const char *cloudContainerIdentifier = "iCloud.com.veltrin.kivora";

} // namespace kivora
