#pragma once

#include "Kivora/Learning/LearningWindowFollower.h"

#include <QObject>
#include <QtQmlIntegration/qqmlintegration.h>

namespace kivora {

class ChildSession;

/// Whether the learning window tells the child that the wish-ticket ledger awaits the
/// parent's recovery: the banner across the window while the signed-in child's wallet is
/// damaged, and the full notice in place of the rewards and videos pages of a child that
/// no family manages. Follows the session's damaged wallets and the model's page; keeps
/// no state of its own. GUI thread only.
class WalletRecoveryState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(kivora::TrainingViewState *viewState READ viewState WRITE setViewState NOTIFY viewStateChanged)
    Q_PROPERTY(bool bannerShown READ bannerShown NOTIFY changed)
    Q_PROPERTY(bool noticeShown READ noticeShown NOTIFY changed)

public:
    explicit WalletRecoveryState(QObject *parent = nullptr);
    /// A state over `session` (the program's session for QML).
    WalletRecoveryState(ChildSession &session, QObject *parent);

    TrainingViewState *viewState() const { return m_follower.viewState(); }
    void setViewState(TrainingViewState *viewState);

    /// The signed-in child's ledger is damaged.
    bool bannerShown() const;
    /// Damaged, kept only on this computer, and the page is rewards or videos.
    bool noticeShown() const;

signals:
    void viewStateChanged();
    void changed();

private:
    ChildSession &m_session;
    LearningWindowFollower m_follower;
};

} // namespace kivora
