#pragma once

#include "Kivora/Typing/InputSourceProvider.h"

#include <vector>

namespace kivora::test {

/// An input-source provider the test steers: its sources, the current one, and whether
/// selecting is refused.
class FakeInputSources : public InputSourceProvider {
    Q_OBJECT

public:
    static InputSource pinyin() { return {QStringLiteral("pinyin"), QStringLiteral("zh_CN")}; }
    static InputSource english() { return {QStringLiteral("xkb:us::eng"), QStringLiteral("en")}; }

    Framework framework() const override { return Framework::IBus; }
    void refresh() override { ++refreshes; }
    std::optional<InputSource> sourceForLanguage(const QString &language) override;
    bool select(const InputSource &source) override;

    /// The user switches the source somewhere else in the system.
    void switchTo(const std::optional<InputSource> &source) { setCurrent(source); }

    std::vector<InputSource> installed{pinyin(), english()};
    /// When set, the answer for every language (a framework that answers oddly).
    std::optional<InputSource> answerForLanguage;
    bool refuseSelect = false;
    int refreshes = 0;
    int selects = 0;
};

} // namespace kivora::test
