#pragma once

#include "KivoraCore/Reading/ReadingWork.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace kivora {

/// A stretch of a section typed in one go in input-method mode, or shown as one page of a
/// long passage. Positions count typing units.
struct PassageWindow {
    QString text;
    /// The syllables of the window's letters as the section gives them; none without pinyin.
    std::optional<QStringList> pinyin;
    qsizetype start = 0;
    /// Just after the window's last character; the next window's start.
    qsizetype end = 0;

    /// Cuts the section into windows of at most `size` typing units that tile it without
    /// gaps; a single character heavier than `size` gets a window of its own, and
    /// characters that weigh nothing join the current window.
    static QList<PassageWindow> split(const ReadingSegment &segment, qsizetype size, bool inputMethod);

    bool operator==(const PassageWindow &) const = default;
};

} // namespace kivora
