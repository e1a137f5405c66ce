#pragma once

#include "KivoraAI/Records/AIPreferences.h"
#include "KivoraAI/Records/AIThread.h"
#include "KivoraAI/Records/WeeklyReport.h"
#include "KivoraAI/Service/AIService.h"
#include "KivoraAI/Store/AILocalStore.h"
#include "KivoraCore/Foundation/CancellationToken.h"

#include <QObject>
#include <QTimeZone>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

struct StudyBrief;

/// The one object every screen of the assistant works through: the store, the service
/// client, the parents' settings in force and the usage revision. Lives on the GUI thread;
/// its synchronous operations wait for the store's queue and the keychain there.
///
/// Refusals are PairingFailure sentences; the store's, the keychain's and the service's
/// failures pass through unchanged; a cancellation is OperationCancelled.
class AIWorkspace : public QObject {
    Q_OBJECT
    Q_PROPERTY(qint64 usageRevision READ usageRevision NOTIFY usageRevisionChanged)

public:
    /// The time zone of a child's family day, by the child's id: the zone the family's rules
    /// name, which the daily question limit counts in. Throws when it cannot be told.
    using FamilyZone = std::function<QTimeZone(const QUuid &child)>;

    /// Opens "assistant.sqlite" in the folder "LocalAI" of the data folder (creating both),
    /// its limits sealed (AILocalStore::openSealed),
    /// with the live HTTP session. Throws what opening the store or reading settings threw.
    static std::unique_ptr<AIWorkspace> open();

    /// Reads the settings from `store`; throws when they cannot be read.
    AIWorkspace(std::unique_ptr<AILocalStore> store, AIService service, QObject *parent = nullptr);
    ~AIWorkspace() override;

    AILocalStore &store() { return *m_store; }
    const AIService &service() const { return m_service; }
    const AIPreferences &settings() const { return m_settings; }
    qint64 usageRevision() const { return m_usageRevision; }
    /// Hands in the family's zone of each child (the program wires the one its rules name);
    /// until then the zone in force on this computer counts.
    void setFamilyZone(FamilyZone familyZone) { m_familyZone = std::move(familyZone); }
    /// The route new conversations get and old ones must carry to be continued.
    std::optional<QString> currentRoute() const { return m_settings.currentRoute(); }

    /// The only way the settings change: renews `routeID` when the default connection's
    /// route key changes, switches use off without a default connection, then stores.
    void saveSettings(AIPreferences settings);
    void setDefault(const QUuid &id);
    void setUse(bool enabled, qint64 dailyLimit);
    /// Saves an edited connection (`original` as it was when editing began, none for a new
    /// one) with a new key when `key` holds one.
    void saveConnection(AIConnection connection, const std::optional<QString> &key,
                        const std::optional<AIConnection> &original);
    void removeConnection(const QUuid &id);
    /// The connection's key, the empty text for one without a key. A key is handed out only
    /// for the endpoint and format it was entered for ("请家长重新填写此配置的 API Key。"
    /// otherwise, as for a missing item).
    QString apiKey(const AIConnection &connection) const;

    /// Asks a child's question and stores it with the answer; returns the conversation's id.
    /// `active` is asked at the start and when the reply arrives.
    QCoro::Task<QUuid> send(QUuid child, QString nickname, qint64 grade, std::optional<AIThread> thread, QString text,
                            QList<QByteArray> images, std::function<bool()> active, CancellationToken cancel = {});
    /// The request path shared by questions and reports; returns the reply's text.
    QCoro::Task<QString> complete(QUuid child, QString route, QList<ChatTurn> turns, QString system,
                                  CancellationToken cancel = {});
    /// Asks for the child's weekly report from `brief`, checks and stores it.
    QCoro::Task<WeeklyReport> weeklyReport(QUuid child, qint64 grade, StudyBrief brief, CancellationToken cancel = {});

    static QString systemPrompt(qint64 grade);

signals:
    /// Emitted on every assignment of the settings.
    void settingsChanged();
    void usageRevisionChanged();

private:
    void raiseUsageRevision();
    QCoro::Task<AIReply> requestReply(QUuid child, AIConnection connection, QList<ChatTurn> turns, QString system,
                                      CancellationToken cancel);
    void checkStillCurrent(const QString &route, const AIConnection &used, const CancellationToken &cancel);

    std::unique_ptr<AILocalStore> m_store;
    AIService m_service;
    AIPreferences m_settings;
    qint64 m_usageRevision = 0;
    FamilyZone m_familyZone = [](const QUuid &) { return QTimeZone::systemTimeZone(); };
};

} // namespace kivora
