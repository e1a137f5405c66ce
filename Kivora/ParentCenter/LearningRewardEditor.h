#pragma once

#include "KivoraCore/Wallet/LearningRewardSettings.h"

#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>

namespace kivora {

/// The sheet in which a parent edits the learning part of one child's reward rules: the
/// family time zone, three daily ticket caps and six per-activity ticket values. It edits a
/// copy of the settings it was opened with and hands the host both on "保存"; the host
/// decides what is written. Caps stay within 0 to 1000 and values within 0 to 100; the
/// fields keep no relation between them. GUI thread.
class LearningRewardEditor : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The local family panel opens the learning reward editor.")
    /// "<name>的学习奖励规则".
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString zone READ zone WRITE setZone NOTIFY draftChanged)
    /// The time zones to choose from, each with "id" and a readable "title"; the zone the
    /// sheet opened with is among them.
    Q_PROPERTY(QVariantList zoneChoices READ zoneChoices CONSTANT)
    Q_PROPERTY(int learningCap READ learningCap WRITE setLearningCap NOTIFY draftChanged)
    Q_PROPERTY(int typingCap READ typingCap WRITE setTypingCap NOTIFY draftChanged)
    Q_PROPERTY(int vocabularyCap READ vocabularyCap WRITE setVocabularyCap NOTIFY draftChanged)
    Q_PROPERTY(int round READ round WRITE setRound NOTIFY draftChanged)
    Q_PROPERTY(int speed READ speed WRITE setSpeed NOTIFY draftChanged)
    Q_PROPERTY(int segment READ segment WRITE setSegment NOTIFY draftChanged)
    Q_PROPERTY(int quiz READ quiz WRITE setQuiz NOTIFY draftChanged)
    Q_PROPERTY(int complete READ complete WRITE setComplete NOTIFY draftChanged)
    /// Shown as 1 while the rules carry none; a written value is stored.
    Q_PROPERTY(int vocabularyBatch READ vocabularyBatch WRITE setVocabularyBatch NOTIFY draftChanged)
    /// The last failed save's sentence; empty before any.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    static constexpr int maximumCap = 1000;
    static constexpr int maximumValue = 100;

    /// Stores `settings` opened as `baseline`; throws with the sentence to show.
    using Save = std::function<void(const LearningRewardSettings &settings, const LearningRewardSettings &baseline)>;

    LearningRewardEditor(const QString &childName, const LearningRewardSettings &settings, Save save,
                         QObject *parent = nullptr);

    QString title() const { return m_childName + QStringLiteral("的学习奖励规则"); }
    const LearningRewardSettings &draft() const { return m_draft; }
    const LearningRewardSettings &baseline() const { return m_baseline; }

    QString zone() const { return m_draft.zone; }
    void setZone(const QString &zone);
    int learningCap() const { return int(m_draft.learningCap); }
    void setLearningCap(int tickets) { setCap(m_draft.learningCap, tickets); }
    int typingCap() const { return int(m_draft.typingCap); }
    void setTypingCap(int tickets) { setCap(m_draft.typingCap, tickets); }
    int vocabularyCap() const { return int(m_draft.vocabularyCap); }
    void setVocabularyCap(int tickets) { setCap(m_draft.vocabularyCap, tickets); }
    int round() const { return int(m_draft.awards.round); }
    void setRound(int tickets) { setValue(m_draft.awards.round, tickets); }
    int speed() const { return int(m_draft.awards.speed); }
    void setSpeed(int tickets) { setValue(m_draft.awards.speed, tickets); }
    int segment() const { return int(m_draft.awards.segment); }
    void setSegment(int tickets) { setValue(m_draft.awards.segment, tickets); }
    int quiz() const { return int(m_draft.awards.quiz); }
    void setQuiz(int tickets) { setValue(m_draft.awards.quiz, tickets); }
    int complete() const { return int(m_draft.awards.complete); }
    void setComplete(int tickets) { setValue(m_draft.awards.complete, tickets); }
    int vocabularyBatch() const { return int(m_draft.awards.effectiveVocabularyBatch()); }
    void setVocabularyBatch(int tickets);
    QString error() const { return m_error; }
    QVariantList zoneChoices() const { return m_zoneChoices; }

    /// "保存": hands the host the draft and the settings as opened, also when nothing changed.
    /// Emits `saved` when the host stored them; a refusal sets `error` and keeps the draft.
    Q_INVOKABLE void save();

signals:
    void draftChanged();
    void errorChanged();
    /// The host stored the settings: the sheet closes.
    void saved();

private:
    void setCap(qint64 &field, int tickets) { setNumber(field, tickets, maximumCap); }
    void setValue(qint64 &field, int tickets) { setNumber(field, tickets, maximumValue); }
    void setNumber(qint64 &field, int tickets, int maximum);

    const QString m_childName;
    const LearningRewardSettings m_baseline;
    LearningRewardSettings m_draft;
    const Save m_save;
    QString m_error;
    QVariantList m_zoneChoices;
};

} // namespace kivora
