#include "Kivora/Migration/MigrationFailureText.h"

#include "KivoraCore/Database/DatabaseError.h"
#include "KivoraCore/Migration/MigrationLAN.h"
#include "KivoraCore/Migration/MigrationSnapshot.h"
#include "KivoraPlatform/Files/FileError.h"

#include <algorithm>
#include <cerrno>

namespace kivora {

namespace {

bool holdsChineseText(const QString &text)
{
    return std::any_of(text.cbegin(), text.cend(), [](QChar character) {
        return character.unicode() >= 0x4E00 && character.unicode() <= 0x9FFF;
    });
}

bool meansNoRoom(const std::exception &failure)
{
    const auto *file = dynamic_cast<const FileError *>(&failure);
    if (!file)
        return false;
    const int number = file->errorNumber();
    return number == ENOSPC || number == EDQUOT || number == EFBIG;
}

/// A sentence of the snapshot's walk about an item of the data folder that cannot move.
bool namesAnItemThatCannotMove(const QString &text)
{
    return text.startsWith(MigrationSnapshot::symbolicLinkText) || text.startsWith(MigrationSnapshot::specialFileText);
}

/// A failure whose sentence says what went wrong but not what to do next.
bool needsAdvice(const std::exception &failure, const QString &text)
{
    if (dynamic_cast<const FileError *>(&failure) || dynamic_cast<const DatabaseError *>(&failure)
        || dynamic_cast<const MigrationLAN::NetworkFailure *>(&failure))
        return true;
    return namesAnItemThatCannotMove(text) || text == MigrationSnapshot::chunkLengthText
        || text == MigrationSnapshot::emptyFileMismatchText;
}

QString adviceFor(const std::exception &failure, const QString &text, bool sender)
{
    if (namesAnItemThatCannotMove(text))
        return QStringLiteral("请把该项目移出 Kivora 的数据文件夹，再重新开启迁移服务。");
    // The new computer lost the old one mid-move (its service stopped, the network went):
    // "继续迁移" picks the move up where it stopped.
    if (!sender && dynamic_cast<const MigrationLAN::NetworkFailure *>(&failure))
        return MigrationLAN::interruptedText;
    if (meansNoRoom(failure))
        return sender ? QStringLiteral("请在这台电脑上腾出磁盘空间，再重新开启迁移服务。")
                      : QStringLiteral("请在这台电脑上腾出磁盘空间，再点「继续迁移」。");
    return sender ? QStringLiteral("请重新开启迁移服务再试；这台电脑上的资料不会改变。")
                  : QStringLiteral("请点「继续迁移」再试；仍不成功可取消迁移，旧电脑上的资料不受影响。");
}

/// `text` and then `advice`, as two sentences.
QString followedBy(const QString &text, const QString &advice)
{
    static const QString endings = QStringLiteral("。！？");
    if (text.isEmpty() || endings.contains(text.back()))
        return text + advice;
    return text + u'。' + advice;
}

} // namespace

QString migrationFailureText(const std::exception &failure, bool sender)
{
    const QString text = QString::fromUtf8(failure.what());
    if (!holdsChineseText(text))
        return QStringLiteral("迁移的一个步骤意外失败。") + adviceFor(failure, text, sender);
    if (!needsAdvice(failure, text))
        return text;
    return followedBy(text, adviceFor(failure, text, sender));
}

} // namespace kivora
