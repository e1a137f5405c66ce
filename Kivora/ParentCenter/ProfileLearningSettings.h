#pragma once

#include "KivoraCore/Household/LearningSettings.h"
#include "KivoraCore/Profiles/ChildProfile.h"
#include "KivoraCore/Training/ProgressSnapshot.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <optional>

namespace kivora {

class ChildSession;
class MacActivityLog;

/// One local child profile's learning settings as the parent's profile page shows and
/// changes them: the nickname of a profile of this computer alone, the grade, the input-
/// method follow-typing choice and the early unlock of reading typing. Every change goes
/// through the profile store, is journaled only once stored, and is followed by the
/// session publishing its profiles again, which also carries it into the signed-in
/// child's running course. A refusal becomes `error` and changes nothing. The profile is
/// the one the session publishes with `profileID`. GUI thread.
class ProfileLearningSettings : public QObject {
    Q_OBJECT
    QML_ELEMENT
    /// Upper-case UUID text of the profile shown; setting it starts afresh and reads the
    /// child's progress.
    Q_PROPERTY(QString profileID READ profileIDText WRITE setProfileIDText NOTIFY profileChanged)
    Q_PROPERTY(bool hasProfile READ hasProfile NOTIFY profileChanged)
    /// "本机档案与学习设置" or, for a profile linked to a household child, "家庭档案与学习设置".
    Q_PROPERTY(QString title READ title NOTIFY profileChanged)
    /// Only a profile of this computer alone is renamed here.
    Q_PROPERTY(bool nameEditable READ nameEditable NOTIFY profileChanged)
    /// The nickname being edited; follows the stored nickname when that changes.
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(bool canSaveName READ canSaveName NOTIFY nameChanged)
    /// 1 to 6; 1 without learning settings.
    Q_PROPERTY(int grade READ grade NOTIFY profileChanged)
    /// "1 年级" … "6 年级".
    Q_PROPERTY(QStringList gradeTitles READ gradeTitles CONSTANT)
    /// "随年级（三年级起开启）", "开启", "关闭": the choices of `inputMethodChoice`.
    Q_PROPERTY(QStringList inputMethodTitles READ inputMethodTitles CONSTANT)
    Q_PROPERTY(int inputMethodChoice READ inputMethodChoice NOTIFY profileChanged)
    Q_PROPERTY(bool hasProgress READ hasProgress NOTIFY progressChanged)
    /// Lesson 4 is cleared: reading is open for good ("已通过 L4 解锁").
    Q_PROPERTY(bool readingPassed READ readingPassed NOTIFY progressChanged)
    /// The value of the switch "提前解锁阅读打字".
    Q_PROPERTY(bool readingUnlocked READ readingUnlocked NOTIFY profileChanged)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    /// The input-method choices, in the picker's order.
    enum InputMethodChoice { ByGrade, On, Off };
    Q_ENUM(InputMethodChoice)

    /// The stale-page refusal of reading and input-method changes.
    static inline const QString profileMoved = QStringLiteral("档案已变化，请重新选择。");

    explicit ProfileLearningSettings(QObject *parent = nullptr);
    /// A section over `session` and `journal`, which must outlive it.
    ProfileLearningSettings(ChildSession &session, MacActivityLog &journal, QObject *parent = nullptr);

    QString profileIDText() const;
    void setProfileIDText(const QString &id);
    /// The published profile shown, if the session has it.
    std::optional<ChildProfile> profile() const;
    bool hasProfile() const { return profile().has_value(); }
    QString title() const;
    bool nameEditable() const;
    QString name() const { return m_name; }
    void setName(const QString &name);
    bool canSaveName() const;
    int grade() const;
    static QStringList gradeTitles();
    static QStringList inputMethodTitles();
    int inputMethodChoice() const;
    bool hasProgress() const { return m_progress.has_value(); }
    bool readingPassed() const;
    bool readingUnlocked() const;
    QString error() const { return m_error; }

    /// "保存昵称".
    Q_INVOKABLE void saveName();
    /// The grade picker: `grade` 1 to 6.
    Q_INVOKABLE void changeGrade(int grade);
    /// The input-method picker: an InputMethodChoice.
    Q_INVOKABLE void changeInputMethod(int choice);
    /// The switch "提前解锁阅读打字".
    Q_INVOKABLE void changeReadingUnlock(bool on);
    /// Reads the child's typing progress from its training database.
    Q_INVOKABLE void loadProgress();

signals:
    void profileChanged();
    void nameChanged();
    void progressChanged();
    void errorChanged();

private:
    using LearningChange = std::function<void(LearningSettings &)>;

    /// Stores `change` through the store, journals `action` with `detail` and publishes.
    void applyAccess(const QString &action, const QString &detail, const LearningChange &change);
    /// Applies `change` to the stored settings of the shown profile after checking that the
    /// page is not stale. Throws `profileMoved` and the store's refusals.
    void updateLearning(const ChildProfile &shown, const LearningChange &change);
    /// Journals a stored change of `shown` and publishes the profiles.
    void finishChange(const ChildProfile &shown, const QString &action, const QString &detail);
    void followProfile();
    void setError(const QString &error);

    ChildSession &m_session;
    MacActivityLog &m_journal;
    QUuid m_profileID;
    QString m_name;
    /// The stored nickname `m_name` last took.
    QString m_followedName;
    std::optional<ProgressSnapshot> m_progress;
    QString m_error;
};

} // namespace kivora
