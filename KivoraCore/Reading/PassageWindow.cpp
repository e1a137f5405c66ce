#include "KivoraCore/Reading/PassageWindow.h"

#include "KivoraCore/Reading/ReadingText.h"
#include "KivoraCore/Typing/TypingKeys.h"

namespace kivora {

QList<PassageWindow> PassageWindow::split(const ReadingSegment &segment, qsizetype size, bool inputMethod)
{
    const bool hasPinyin = segment.pinyin.has_value();
    const QStringList syllables = segment.pinyin.value_or(QStringList());
    QList<PassageWindow> windows;
    PassageWindow current{{}, hasPinyin ? std::optional<QStringList>(QStringList()) : std::nullopt, 0, 0};
    qsizetype position = 0;
    qsizetype nextSyllable = 0;
    for (const QString &character : TypingKeys::split(segment.text)) {
        std::optional<QString> syllable;
        if (hasPinyin && ReadingText::isLetter(character) && nextSyllable < syllables.size())
            syllable = syllables.at(nextSyllable++);
        qsizetype weight = 1;
        if (hasPinyin && !inputMethod)
            weight = syllable ? ReadingText::keyboardPinyin(*syllable).size() : 0;
        if (weight >= 1 && current.start < position && (position - current.start) + weight > size) {
            current.end = position;
            windows.append(current);
            current = {{}, hasPinyin ? std::optional<QStringList>(QStringList()) : std::nullopt, position, 0};
        }
        current.text += character;
        if (syllable)
            current.pinyin->append(*syllable);
        position += weight;
    }
    if (!current.text.isEmpty()) {
        current.end = position;
        windows.append(current);
    }
    return windows;
}

} // namespace kivora
