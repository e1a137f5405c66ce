#pragma once

#include <QObject>
#include <QString>
#include <QtQmlIntegration/qqmlintegration.h>

class QJSEngine;
class QQmlEngine;

namespace kivora {

class ChildSession;

/// The child session's start as the child home's views see it: the step of the start that
/// failed, the session's problem text, and the start run again. QML sees the program's
/// model as the singleton `ChildSessionModel`. GUI thread.
class ChildSessionModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool testing READ testing CONSTANT)
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)
    Q_PROPERTY(StartProblem startProblem READ startProblem NOTIFY startProblemChanged)

public:
    /// The step of the start that failed; the child home shows its page instead of the
    /// chooser (`error` holds the sentence).
    enum class StartProblem { NoProblem, DataFolderProblem, KeychainProblem, ProfileStoreProblem };
    Q_ENUM(StartProblem)

    static ChildSessionModel &shared();
    static ChildSessionModel *create(QQmlEngine *, QJSEngine *);

    explicit ChildSessionModel(ChildSession &session, QObject *parent = nullptr);

    bool testing() const;
    QString error() const;
    StartProblem startProblem() const;

    /// Runs the session's start again ("重试" of a start problem page).
    Q_INVOKABLE void retryStart();

signals:
    void errorChanged();
    void startProblemChanged();

private:
    ChildSession &m_session;
};

} // namespace kivora
