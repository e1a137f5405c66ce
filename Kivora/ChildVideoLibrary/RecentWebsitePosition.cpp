/*
 * Keeps the saved resume point of one web page in step with four inputs: player, trainer, entry
 * and page. Each setter ignores an unchanged value, otherwise announces the input and calls
 * refresh, as do the player's tab change and the trainer's store change. refresh reads the
 * database through readPosition and signals only when the point differs.
 */
#include "Kivora/ChildVideoLibrary/RecentWebsitePosition.h"

#include "Kivora/ChildVideoLibrary/FollowedObject.h"
#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraCore/Video/VideoClock.h"

#include <QLoggingCategory>
#include <QUrl>
#include <QUuid>

#include <exception>

namespace kivora {

namespace {
Q_LOGGING_CATEGORY(recentPageLog, "com.veltrin.kivora.VideoLibrary")
}

RecentWebsitePosition::RecentWebsitePosition(QObject *parent)
    : QObject(parent)
{
}

RecentWebsitePosition::RecentWebsitePosition(RewardPlayer &player, QObject *parent)
    : QObject(parent)
{
    // Goes through the setter to get the tab connection as well; the read it triggers finds no
    // entry yet and yields no point.
    setRewardPlayer(&player);
}

void RecentWebsitePosition::setRewardPlayer(RewardPlayer *player)
{
    // followObject has already moved the connection when it returns true; false means the same
    // player was set again.
    if (!followObject(m_player, player, this, &RewardPlayer::tabChanged, [this] { refresh(); }))
        return;
    emit inputsChanged();
    refresh();
}

void RecentWebsitePosition::setTrainer(Trainer *trainer)
{
    if (!followObject(m_trainer, trainer, this, &Trainer::storeChanged, [this] { refresh(); }))
        return;
    emit inputsChanged();
    refresh();
}

void RecentWebsitePosition::setEntry(const QString &entry)
{
    if (entry == m_entry)
        return;
    m_entry = entry;
    emit inputsChanged();
    refresh();
}

void RecentWebsitePosition::setPage(const QString &page)
{
    if (page == m_page)
        return;
    m_page = page;
    emit inputsChanged();
    refresh();
}

QString RecentWebsitePosition::text() const
{
    if (!m_position)
        return QString();
    // A finished video shows no clock, even when seconds are saved with it.
    if (m_position->finished)
        return QStringLiteral("已看完");
    return QStringLiteral("上次看到 ") + formatVideoClock(m_position->seconds);
}

void RecentWebsitePosition::refresh()
{
    // An input changed during the video tab is not read now; the next tab change to another tab
    // catches up. Without a player this check never holds back a read.
    if (m_player && m_player->tab() == RewardPlayer::Tab::video)
        return;
    const std::optional<WebsiteVideoPosition> position = readPosition();
    if (position == m_position)
        return;
    m_position = position;
    emit positionChanged();
}

// A synchronous read of the child's database; a failed read counts as no point.
std::optional<WebsiteVideoPosition> RecentWebsitePosition::readPosition() const
{
    const QUuid entry = QUuid::fromString(m_entry);
    const std::shared_ptr<TrainingStore> store = m_trainer ? m_trainer->store() : nullptr;
    // Inputs arrive one at a time, so incomplete sets are normal here and end before the database
    // is touched. Malformed entry text parses to a null id and ends here too.
    if (!store || entry.isNull() || m_page.isEmpty())
        return std::nullopt;
    const QString key = WebsiteVideoPosition::storageKey(entry, QUrl(m_page));
    try {
        return store->read([&](Database &database) { return WebsiteVideoPosition::read(key, database); });
    } catch (const std::exception &error) {
        qCWarning(recentPageLog) << "saved page position unreadable:" << error.what();
        return std::nullopt;
    }
}

} // namespace kivora
