#pragma once

#include "Kivora/LibraryMedia/MovieSurface.h"

#include <cstdlib>
#include <memory>

namespace kivora {

/// A movie surface drawn by libmpv's software render API into memory: rows aligned to 64
/// bytes, as libmpv's fast path wants them.
class SoftwareMovieSurface : public MovieSurface {
    Q_OBJECT

public:
    explicit SoftwareMovieSurface(const MpvCalls &mpv) : MovieSurface(mpv) {}

    bool makeCurrent() override { return true; }
    mpv_render_context *createRenderContext(mpv_handle *handle) override;
    void draw(mpv_render_context *renderer) override;

private:
    struct FreeAligned {
        void operator()(unsigned char *pixels) const { std::free(pixels); }
    };
    std::unique_ptr<unsigned char, FreeAligned> m_pixels;
    QSize m_allocated;
    size_t m_stride = 0;
};

} // namespace kivora
