#pragma once

// A learning-window model over a real training database in a temporary folder, with the
// clocks under the test's control.

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "KivoraPlatform/Clock/Clock.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QSignalSpy>

#include <memory>

namespace kivora::testing {

class TrainerFixture {
public:
    TrainerFixture()
        : m_scope(clock)
        , trainer([this] { return openedStore(); }, [this] { return active; })
    {
    }

    /// The store the profile store hands out, opened on first use.
    std::shared_ptr<TrainingStore> openedStore()
    {
        ++storeRequests;
        if (!m_store)
            m_store = file.open();
        return m_store;
    }

    /// Types the key the model expects now, `seconds` after the previous one.
    void typeExpected(double seconds = 0)
    {
        clock.advance(seconds);
        trainer.handleKey(trainer.expectedKey(), false);
    }

    /// Runs the typing course from the tutorial to the first round on the practice page.
    void reachPractice()
    {
        trainer.openCourse(false);
        while (trainer.page() == Trainer::Page::tutorial || trainer.page() == Trainer::Page::introduction)
            typeExpected();
        trainer.startRound();
    }

    /// Types 89 correct keys two seconds apart: 178 s of a round's active time.
    void typeAllButTheLastKey()
    {
        for (int key = 0; key < 89; ++key)
            typeExpected(2);
    }

    /// Types correct keys every two seconds until the round leaves the practice page.
    void typeRoundToTheEnd()
    {
        for (int key = 0; key < 200 && trainer.page() == Trainer::Page::practice; ++key)
            typeExpected(2);
    }

    ManualClock clock;
    TrainingFile file;
    bool active = true;
    int storeRequests = 0;

private:
    ScopedClock m_scope;
    std::shared_ptr<TrainingStore> m_store;

public:
    Trainer trainer;
};

} // namespace kivora::testing
