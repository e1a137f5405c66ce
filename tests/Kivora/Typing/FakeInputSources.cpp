#include "tests/Kivora/Typing/FakeInputSources.h"

namespace kivora::test {

std::optional<InputSource> FakeInputSources::sourceForLanguage(const QString &language)
{
    if (answerForLanguage)
        return answerForLanguage;
    for (const InputSource &source : installed) {
        if (source.language.startsWith(language))
            return source;
    }
    return std::nullopt;
}

bool FakeInputSources::select(const InputSource &source)
{
    ++selects;
    if (refuseSelect)
        return false;
    setCurrent(source);
    return true;
}

} // namespace kivora::test
