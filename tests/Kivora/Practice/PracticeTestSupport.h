#pragma once

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraPlatform/Clock/Clock.h"

#include <QObject>

#include <memory>
#include <vector>

namespace kivora::test {

/// Learning-window models for the practice pages' Qt Quick tests, each over a real training
/// database in its own temporary folder, with rounds driven by a manual uptime clock.
/// Registered as the singleton `KivoraTest.PracticeTest`.
class PracticeTestSupport : public QObject {
    Q_OBJECT

public:
    PracticeTestSupport();
    ~PracticeTestSupport() override;

    /// A new model that has opened nothing yet; it lives until the end of the run.
    Q_INVOKABLE QObject *newTrainer();
    /// Lets `seconds` of uptime pass.
    Q_INVOKABLE void advanceClock(double seconds);
    /// Opens the course and types the finger tutorial and the warm-up: the ready page.
    Q_INVOKABLE void reachReady(QObject *trainer);
    /// From the ready page or before it: the practice page with a fresh round.
    Q_INVOKABLE void reachPractice(QObject *trainer);
    /// Plays a whole round from the practice page: `wrong` wrong keys, then `correct`
    /// right ones, evenly spread so that the keys take 165 s; then time runs to the end
    /// of the round and the model moves on to the result page. Without keys the round
    /// idles to its end, resumed after every pause.
    Q_INVOKABLE void playRound(QObject *trainer, int correct, int wrong);

private:
    struct Fixture;
    ManualClock m_clock;
    ScopedClock m_scope;
    std::vector<std::unique_ptr<Fixture>> m_fixtures;
};

} // namespace kivora::test
