#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

/// A failure of the short-video service's share operations, with its own sentence.
class VideoShareError : public KivoraError {
public:
    enum class Kind { unsupported, privateVideo, unavailable };

    explicit VideoShareError(Kind kind);

    Kind kind() const { return m_kind; }

private:
    Kind m_kind;
};

} // namespace kivora
