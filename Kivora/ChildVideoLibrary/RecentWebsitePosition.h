#pragma once

#include "Kivora/RewardPlayer/RewardPlayer.h"
#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/WebVideo/WebsiteVideoPosition.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace kivora {

/// Where the child stopped in the video of one recent page of an allowed site, as saved in
/// the child's training database. Read when the inputs are set and whenever the reward
/// player returns to its catalogue tab; kept unchanged while the player shows its video tab,
/// so the point saved during the watch shows on the way back. Without a player the point is
/// read on every change of the inputs. GUI thread.
class RecentWebsitePosition : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// The learning window's model, whose training database is read.
    Q_PROPERTY(kivora::Trainer *trainer READ trainer WRITE setTrainer NOTIFY inputsChanged)
    /// The reward player whose tab is followed, given by the page that shows the card.
    Q_PROPERTY(kivora::RewardPlayer *rewardPlayer READ rewardPlayer WRITE setRewardPlayer NOTIFY inputsChanged)
    /// The id of the allowed site, as UUID text.
    Q_PROPERTY(QString entry READ entry WRITE setEntry NOTIFY inputsChanged)
    /// The page's absolute address.
    Q_PROPERTY(QString page READ page WRITE setPage NOTIFY inputsChanged)
    /// A resume point is known.
    Q_PROPERTY(bool known READ known NOTIFY positionChanged)
    /// "已看完", or "上次看到 " and the video clock; empty while no point is known.
    Q_PROPERTY(QString text READ text NOTIFY positionChanged)

public:
    explicit RecentWebsitePosition(QObject *parent = nullptr);
    explicit RecentWebsitePosition(RewardPlayer &player, QObject *parent = nullptr);

    Trainer *trainer() const { return m_trainer; }
    void setTrainer(Trainer *trainer);
    RewardPlayer *rewardPlayer() const { return m_player; }
    void setRewardPlayer(RewardPlayer *player);
    QString entry() const { return m_entry; }
    void setEntry(const QString &entry);
    QString page() const { return m_page; }
    void setPage(const QString &page);
    bool known() const { return m_position.has_value(); }
    QString text() const;
    const std::optional<WebsiteVideoPosition> &position() const { return m_position; }

signals:
    void inputsChanged();
    void positionChanged();

private:
    /// Reads the point again while the player shows its catalogue.
    void refresh();
    std::optional<WebsiteVideoPosition> readPosition() const;

    QPointer<RewardPlayer> m_player;
    QPointer<Trainer> m_trainer;
    QString m_entry;
    QString m_page;
    std::optional<WebsiteVideoPosition> m_position;
};

} // namespace kivora
