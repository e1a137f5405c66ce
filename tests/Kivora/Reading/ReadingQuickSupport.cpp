#include "tests/Kivora/Reading/ReadingQuickSupport.h"

#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QJSEngine>

namespace kivora::test {

ReadingQuickSupport::ReadingQuickSupport() = default;
ReadingQuickSupport::~ReadingQuickSupport() = default;

QObject *ReadingQuickSupport::newTrainer(int grade, int inputMethod)
{
    auto window = std::make_unique<Window>();
    const testing::TrainingFile *file = &window->file;
    std::shared_ptr<TrainingStore> store(file->open());
    window->trainer = std::make_unique<Trainer>([store] { return store; }, [] { return true; });
    window->trainer->openStore();
    window->trainer->reading().setSettings(
        LearningSettings::make(grade, inputMethod < 0 ? std::nullopt : std::optional<bool>(inputMethod == 1)));
    QJSEngine::setObjectOwnership(window->trainer.get(), QJSEngine::CppOwnership);
    m_windows.push_back(std::move(window));
    return m_windows.back()->trainer.get();
}

Trainer &ReadingQuickSupport::trainerOf(QObject *object) const
{
    for (const auto &window : m_windows) {
        if (window->trainer.get() == object)
            return *window->trainer;
    }
    qFatal("ReadingQuickSupport: not a model of this support");
}

void ReadingQuickSupport::setChinese(QObject *trainer, bool chinese)
{
    trainerOf(trainer).reading().setLanguageFilter(chinese ? ReadingLibrary::LanguageFilter::chinese
                                                           : ReadingLibrary::LanguageFilter::english);
}

QString ReadingQuickSupport::firstWork(QObject *trainer, const QString &kind) const
{
    for (const ReadingWork &work : trainerOf(trainer).reading().works()) {
        if (ReadingKinds::rawValue(work.kind) == kind)
            return work.id;
    }
    return QString();
}

QString ReadingQuickSupport::typingLetters(QObject *trainer, const QString &workID, int section) const
{
    for (const ReadingWork &work : trainerOf(trainer).reading().works()) {
        if (work.id == workID)
            return work.segments.value(section).typingText();
    }
    return QString();
}

void ReadingQuickSupport::closeSession(QObject *trainer)
{
    trainerOf(trainer).reading().closeSession();
}

int ReadingQuickSupport::awardedStars(QObject *trainer) const
{
    return int(trainerOf(trainer).reading().awardedStars());
}

} // namespace kivora::test
