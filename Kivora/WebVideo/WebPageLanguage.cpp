/*
 * Takes both the request header and the page script from RewardWebLanguage, keeping no state.
 */
#include "Kivora/WebVideo/WebPageLanguage.h"

#include "KivoraCore/WebVideo/RewardWebLanguage.h"

namespace kivora {

QString WebPageLanguage::acceptLanguage() const
{
    // Each byte becomes one character, so multi-byte UTF-8 would garble.
    return QString::fromLatin1(RewardWebLanguage::acceptLanguage);
}

QString WebPageLanguage::script() const
{
    return RewardWebLanguage::languageScriptSource();
}

} // namespace kivora
