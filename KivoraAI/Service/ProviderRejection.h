#pragma once

#include "KivoraCore/Foundation/KivoraError.h"

namespace kivora {

/// An AI service answered with an HTTP status outside 200 to 299 (a redirect included).
class ProviderRejection : public KivoraError {
public:
    ProviderRejection(int status, bool hasPictures);

    int status() const { return m_status; }
    bool hasPictures() const { return m_hasPictures; }

    static QString describe(int status, bool hasPictures);

private:
    int m_status;
    bool m_hasPictures;
};

} // namespace kivora
