#include "KivoraCore/Reading/ReadingKind.h"

namespace kivora::ReadingKinds {

QString rawValue(ReadingKind kind)
{
    return JsonCoding<ReadingKind>::encode(kind).toString();
}

std::optional<ReadingKind> fromRawValue(const QString &raw)
{
    for (ReadingKind kind : all) {
        if (rawValue(kind) == raw)
            return kind;
    }
    return std::nullopt;
}

QString title(ReadingKind kind)
{
    switch (kind) {
    case ReadingKind::grammar:
        return QStringLiteral("英语语法");
    case ReadingKind::proverb:
        return QStringLiteral("英语谚语");
    case ReadingKind::poem:
        return QStringLiteral("英文儿歌与短诗");
    case ReadingKind::story:
        return QStringLiteral("英文寓言");
    case ReadingKind::classical:
        return QStringLiteral("古诗词");
    case ReadingKind::idiom:
        return QStringLiteral("成语故事");
    case ReadingKind::saying:
        return QStringLiteral("名言与谚语");
    case ReadingKind::textbookEnglish:
        return QStringLiteral("课内主题英语");
    case ReadingKind::dailyChinese:
        return QStringLiteral("生活词语与短句");
    }
    return {};
}

bool isChinese(ReadingKind kind)
{
    switch (kind) {
    case ReadingKind::classical:
    case ReadingKind::idiom:
    case ReadingKind::saying:
    case ReadingKind::dailyChinese:
        return true;
    default:
        return false;
    }
}

bool hasCompletionBonus(ReadingKind kind)
{
    return kind == ReadingKind::poem || kind == ReadingKind::classical || kind == ReadingKind::story
        || kind == ReadingKind::idiom;
}

} // namespace kivora::ReadingKinds
