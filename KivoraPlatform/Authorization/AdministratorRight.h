#pragma once

#include <QCoro/QCoroTask>

namespace kivora {

/// The desktop's administrator right for this process: the desktop shows its own
/// authentication prompt. GUI thread; asynchronous so the window never blocks.
class AdministratorRight {
public:
    enum class Answer {
        granted,
        refused,     ///< the person is not an administrator or the password was wrong
        cancelled,   ///< the person dismissed the prompt
        unavailable, ///< no authority to ask (no system bus, no polkit, action unknown)
    };

    virtual ~AdministratorRight() = default;

    virtual QCoro::Task<Answer> request() = 0;
};

} // namespace kivora
