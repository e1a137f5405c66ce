/*
 * Turns an alert into a question that a coroutine can await. ask stores the texts with a promise
 * and suspends; answer fulfils the promise with the button's index. A set m_answer marks an alert
 * as open.
 */
#include "Kivora/ParentAccess/AdminAlerts.h"

#include <QCoroFuture>
#include <QQmlEngine>

namespace kivora {

AdminAlerts &AdminAlerts::shared()
{
    static AdminAlerts *alerts = new AdminAlerts(nullptr);
    return *alerts;
}

AdminAlerts *AdminAlerts::create(QQmlEngine *, QJSEngine *)
{
    QQmlEngine::setObjectOwnership(&shared(), QQmlEngine::CppOwnership);
    return &shared();
}

AdminAlerts::AdminAlerts(QObject *parent)
    : QObject(parent)
{
}

AdminAlerts::~AdminAlerts()
{
    // Releases a caller that still waits.
    answer(dismissed);
}

QCoro::Task<int> AdminAlerts::ask(QString message, QString informativeText, QStringList buttons)
{
    if (m_answer)
        co_return dismissed;
    auto answer = std::make_shared<QPromise<int>>();
    QFuture<int> pressed = answer->future();
    answer->start();
    m_answer = answer;
    m_message = message;
    m_informativeText = informativeText;
    m_buttons = buttons;
    emit alertChanged();
    const int index = co_await pressed;
    co_return index;
}

void AdminAlerts::answer(int index)
{
    if (!m_answer)
        return;
    // The alert is cleared before the promise finishes, so a caller resumed by it can ask the next
    // question without being refused.
    const std::shared_ptr<QPromise<int>> pending = std::move(m_answer);
    m_answer.reset();
    m_message.clear();
    m_informativeText.clear();
    m_buttons.clear();
    emit alertChanged();
    pending->addResult(index >= 0 ? index : dismissed);
    pending->finish();
}

} // namespace kivora
