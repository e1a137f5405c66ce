#pragma once

#include "KivoraCore/FamilyCloud/FamilyPINStore.h"
#include "KivoraCore/Foundation/KivoraError.h"
#include "KivoraPlatform/Authorization/AdministratorRight.h"
#include "KivoraPlatform/Biometrics/Biometrics.h"

#include <QCoroFuture>
#include <QMetaType>
#include <QFuture>
#include <QPromise>

#include <functional>
#include <memory>

namespace kivora::test {

/// A gate a fake operation waits at until the test opens it.
struct Gate {
    std::shared_ptr<QPromise<void>> promise;

    void close()
    {
        promise = std::make_shared<QPromise<void>>();
        promise->start();
    }
    bool closed() const { return promise && !promise->future().isFinished(); }
    void open()
    {
        if (closed())
            promise->finish();
    }
    QCoro::Task<> pass()
    {
        if (!closed())
            co_return;
        QFuture<void> opened = promise->future();
        co_await opened;
    }
};

/// A fingerprint reader with enrolled fingers described by `state` (empty: no reader).
/// `evaluate` answers `outcome`, after `hold` opens when it is closed; `cancel` ends a held
/// evaluation with `cancelled`.
class FakeBiometrics final : public Biometrics {
public:
    QByteArray state = QByteArrayLiteral("reader-1:finger-a");
    Outcome outcome = Outcome::verified;
    Gate hold;
    int evaluations = 0;
    int cancels = 0;
    /// Runs when an evaluation passed the gate, before it answers.
    std::function<void()> beforeAnswer;

    QCoro::Task<bool> canEvaluate() override { co_return !state.isEmpty(); }
    QCoro::Task<QByteArray> domainState() override { co_return state; }
    QCoro::Task<Outcome> evaluate(QString) override
    {
        ++evaluations;
        m_cancelled = false;
        QCoro::Task<> waiting = hold.pass();
        co_await waiting;
        if (m_cancelled)
            co_return Outcome::cancelled;
        if (beforeAnswer)
            beforeAnswer();
        co_return outcome;
    }
    void cancel() override
    {
        ++cancels;
        m_cancelled = true;
        hold.open();
    }

private:
    bool m_cancelled = false;
};

class FakeAdministratorRight final : public AdministratorRight {
public:
    Answer answer = Answer::granted;
    int requests = 0;

    QCoro::Task<Answer> request() override
    {
        ++requests;
        co_return answer;
    }
};

/// The family's admin PIN record in a cloud of the test: reads and writes can be held.
class FakeFamilyPINStore final : public FamilyPINStore {
public:
    std::optional<PINVerifier> stored;
    QString tag = QStringLiteral("tag-1");
    Gate holdRead;
    std::function<void()> afterRead;
    int writes = 0;

    QCoro::Task<FamilyPIN> familyPIN(PINBinding binding) override
    {
        QCoro::Task<> waiting = holdRead.pass();
        co_await waiting;
        if (afterRead)
            afterRead();
        co_return FamilyPIN{stored, stored ? std::optional<QString>(tag) : std::nullopt, binding};
    }
    QCoro::Task<> updateFamilyPIN(PINVerifier verifier, FamilyPIN read) override
    {
        if (read.tag != (stored ? std::optional<QString>(tag) : std::nullopt))
            throw PairingFailure(QStringLiteral("家庭 PIN 已更新，请使用最新 PIN 重试。"));
        stored = verifier;
        tag += QStringLiteral("+");
        ++writes;
        co_return;
    }
};

} // namespace kivora::test

Q_DECLARE_METATYPE(kivora::AdministratorRight::Answer)
Q_DECLARE_METATYPE(kivora::Biometrics::Outcome)
