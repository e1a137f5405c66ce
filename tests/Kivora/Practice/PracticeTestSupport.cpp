#include "tests/Kivora/Practice/PracticeTestSupport.h"

#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QJSEngine>

namespace kivora::test {

namespace {

/// A key no lesson asks for.
const QString wrongKey = QStringLiteral("1");
/// Seconds the keys of a played round take: short enough to leave the last stretch of
/// the round within the 30 s that count after a key.
constexpr double typingSeconds = 165.0;

} // namespace

struct PracticeTestSupport::Fixture {
    Fixture()
        : trainer([this] { return openedStore(); }, [] { return true; })
    {
        QJSEngine::setObjectOwnership(&trainer, QJSEngine::CppOwnership);
    }

    std::shared_ptr<TrainingStore> openedStore()
    {
        if (!store)
            store = file.open();
        return store;
    }

    testing::TrainingFile file;
    std::shared_ptr<TrainingStore> store;
    Trainer trainer;
};

PracticeTestSupport::PracticeTestSupport()
    : m_scope(m_clock)
{
}

PracticeTestSupport::~PracticeTestSupport() = default;

QObject *PracticeTestSupport::newTrainer()
{
    m_fixtures.push_back(std::make_unique<Fixture>());
    return &m_fixtures.back()->trainer;
}

void PracticeTestSupport::advanceClock(double seconds)
{
    m_clock.advance(seconds);
}

void PracticeTestSupport::reachReady(QObject *model)
{
    Trainer *trainer = qobject_cast<Trainer *>(model);
    trainer->openCourse(false);
    while (trainer->page() == Trainer::Page::tutorial || trainer->page() == Trainer::Page::introduction)
        trainer->handleKey(trainer->expectedKey(), false);
}

void PracticeTestSupport::reachPractice(QObject *model)
{
    Trainer *trainer = qobject_cast<Trainer *>(model);
    if (trainer->page() != Trainer::Page::ready)
        reachReady(trainer);
    trainer->startRound();
}

void PracticeTestSupport::playRound(QObject *model, int correct, int wrong)
{
    Trainer *trainer = qobject_cast<Trainer *>(model);
    const int keys = correct + wrong;
    if (keys == 0) {
        while (trainer->page() == Trainer::Page::practice) {
            m_clock.advance(PracticeRound::idleLimit);
            trainer->tick();
            trainer->resumeRound();
        }
        return;
    }
    const double gap = typingSeconds / keys;
    for (int key = 0; key < keys; ++key) {
        m_clock.advance(gap);
        trainer->handleKey(key < wrong ? wrongKey : trainer->expectedKey(), false);
    }
    // A second past the end, so that rounding of the counted time cannot keep it short.
    m_clock.advance(PracticeRound::roundSeconds - trainer->round()->elapsed() + 1);
    trainer->tick();
}

} // namespace kivora::test
