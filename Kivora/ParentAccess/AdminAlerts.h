#pragma once

#include <QCoroTask>
#include <QObject>
#include <QPromise>
#include <QString>
#include <QStringList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <memory>

class QJSEngine;
class QQmlEngine;

namespace kivora {

/// The modal alerts of parent-access operations (a confirmation before binding the
/// parent's fingerprint, the outcome of returning to the local PIN). One alert at a time;
/// the shield of the visible host window draws it and reports the button pressed. The
/// event loop keeps running while an alert waits. GUI thread.
class AdminAlerts : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY alertChanged)
    Q_PROPERTY(QString message READ message NOTIFY alertChanged)
    Q_PROPERTY(QString informativeText READ informativeText NOTIFY alertChanged)
    Q_PROPERTY(QStringList buttons READ buttons NOTIFY alertChanged)

public:
    /// What `ask` gives when the alert was closed without a button, or refused.
    static constexpr int dismissed = -1;

    static AdminAlerts &shared();
    static AdminAlerts *create(QQmlEngine *, QJSEngine *);

    /// Never default-constructible: Qt 6.4's QML builds a singleton with a default
    /// constructor in preference to `create`, and the windows would show the alerts of an
    /// object of their own while the program asks through the shared one.
    explicit AdminAlerts(QObject *parent);
    ~AdminAlerts() override;

    bool shown() const { return bool(m_answer); }
    QString message() const { return m_message; }
    QString informativeText() const { return m_informativeText; }
    QStringList buttons() const { return m_buttons; }

    /// Shows an alert and gives the index of the button pressed, or `dismissed`; an alert
    /// asked while another is shown is refused with `dismissed` at once.
    QCoro::Task<int> ask(QString message, QString informativeText, QStringList buttons);
    /// The person pressed button `index` (or closed the alert: `dismissed`).
    Q_INVOKABLE void answer(int index);

signals:
    void alertChanged();

private:
    std::shared_ptr<QPromise<int>> m_answer;
    QString m_message;
    QString m_informativeText;
    QStringList m_buttons;
};

} // namespace kivora
