#pragma once

#include "Kivora/Pairing/MacPairing.h"
#include "Kivora/ParentAccess/AdminAlerts.h"
#include "Kivora/ParentAccess/MacAdmin.h"
#include "Kivora/ParentAccess/PINChallengeHost.h"
#include "KivoraCore/Activity/MacActivityLog.h"
#include "KivoraCore/ParentAccess/LocalPIN.h"
#include "KivoraCore/ParentAccess/PINChallenge.h"
#include "KivoraPlatform/Defaults/UserDefaults.h"
#include "KivoraPlatform/Paths/AppPaths.h"
#include "tests/Kivora/ParentAccess/ParentAccessFakes.h"

#include <QCoroTask>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPair>
#include <QWindow>

#include <functional>
#include <memory>
#include <optional>

namespace kivora::test {

/// Parent access over a shown window with a shield, fakes for the desktop's services and
/// a journal of its own.
struct ParentAccess {
    ParentAccess()
        : journalStart(QFileInfo(journalPath()).size())
    {
        host.addHost(&window);
        window.resize(400, 300);
        window.show();
    }
    ~ParentAccess()
    {
        challenge.finish(false);
        alerts.answer(AdminAlerts::dismissed);
    }

    static QString journalPath() { return AppPaths::dataRoot() + QStringLiteral("/activity.jsonl"); }

    /// The security lines this fixture's run added to the journal, as (action, detail). The
    /// journal is append-only and kept: earlier lines are skipped.
    QList<QPair<QString, QString>> securityLines() const
    {
        QList<QPair<QString, QString>> lines;
        QFile file(journalPath());
        if (!file.open(QIODevice::ReadOnly) || !file.seek(journalStart))
            return lines;
        for (const QByteArray &line : file.readAll().split('\n')) {
            const QJsonObject object = QJsonDocument::fromJson(line).object();
            if (object.value(QStringLiteral("loggedModule")) == QStringLiteral("security"))
                lines.append({object.value(QStringLiteral("action")).toString(),
                              object.value(QStringLiteral("detail")).toString()});
        }
        return lines;
    }

    MacAdmin::Services services()
    {
        return {&challenge, &journal, &biometrics, &administrator, &pairing, &alerts};
    }

    const qint64 journalStart;
    QWindow window;
    PINChallenge challenge;
    PINChallengeHost host{challenge};
    FakeBiometrics biometrics;
    FakeAdministratorRight administrator;
    MacPairing pairing;
    AdminAlerts alerts{nullptr};
    MacActivityLog journal{UserDefaults::standard()};
    MacAdmin admin{services()};
};

/// The secrets of the tests, each derived once (a derivation takes a quarter second), and
/// the parent PIN record they are stored in.
struct ParentSecrets {
    PINVerifier pin = PINVerifier::make(QStringLiteral("2468"));
    PINVerifier newPIN = PINVerifier::make(QStringLiteral("1357"));
    PINVerifier familyPIN = PINVerifier::make(QStringLiteral("8080"));
    PINVerifier answer = PINVerifier::make(LocalPIN::normalizedAnswer(QStringLiteral("小熊")));

    static const ParentSecrets &shared()
    {
        static const ParentSecrets secrets;
        return secrets;
    }

    /// Stores a record holding `pin`, changed first by `adjust`.
    void storeRecord(const std::function<void(LocalPIN &)> &adjust = {}) const
    {
        LocalPIN record;
        record.verifier = pin;
        if (adjust)
            adjust(record);
        record.save();
    }
};

/// The answer of a verification once it came.
struct PendingAnswer {
    std::shared_ptr<std::optional<bool>> answer = std::make_shared<std::optional<bool>>();
};

inline QCoro::Task<> keepAnswer(MacAdmin &admin, QString title, bool allowTouch, QWindow *window,
                                std::shared_ptr<std::optional<bool>> answer)
{
    QCoro::Task<bool> asking = admin.authorize(title, allowTouch, window);
    *answer = co_await asking;
}

/// Starts `authorize` and gives where its answer will be.
inline PendingAnswer startAuthorize(MacAdmin &admin, const QString &title, bool allowTouch, QWindow *window = nullptr)
{
    PendingAnswer pending;
    keepAnswer(admin, title, allowTouch, window, pending.answer);
    return pending;
}

inline QCoro::Task<QString> failureTextOf(QCoro::Task<> operation)
{
    try {
        co_await operation;
    } catch (const std::exception &failure) {
        co_return QString::fromUtf8(failure.what());
    }
    co_return QString();
}

/// Runs `operation` to its end: the text it failed with, or empty.
inline QString failureOf(QCoro::Task<> operation)
{
    return QCoro::waitFor(failureTextOf(std::move(operation)));
}

} // namespace kivora::test
