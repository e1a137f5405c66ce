/*
 * Builds learning-window models for Qt Quick tests and keeps them alive for as long as the support
 * object exists. QML gets a plain object pointer from `newTrainer` and passes it back to the other
 * calls, where `trainerOf` finds the window it belongs to by comparing addresses. A pointer from
 * elsewhere ends the test process. `inkCounts` stands apart: it needs no model and just counts
 * pixels of a grabbed image.
 */
#include "tests/Kivora/Reading/ReadingQuickSupport.h"

#include "KivoraCore/Reading/ReadingCatalog.h"
#include "KivoraCore/Training/TrainingStore.h"

#include <QColor>
#include <QImage>
#include <QJSEngine>

#include <cstdlib>

namespace kivora::test {

ReadingQuickSupport::ReadingQuickSupport() = default;
ReadingQuickSupport::~ReadingQuickSupport() = default;

QObject *ReadingQuickSupport::newTrainer(int grade, int inputMethod)
{
    auto window = std::make_unique<Window>();
    const testing::TrainingFile *file = &window->file;
    // The lambda below copies this pointer, so each call of it hands out the same store.
    std::shared_ptr<TrainingStore> store(file->open());
    window->trainer = std::make_unique<Trainer>([store] { return store; }, [] { return true; });
    window->trainer->openStore();
    window->trainer->reading().setSettings(
        LearningSettings::make(grade, inputMethod < 0 ? std::nullopt : std::optional<bool>(inputMethod == 1)));
    // Without this the QML engine could garbage-collect the parentless object that an invokable
    // returns, while the `unique_ptr` still owns it.
    QJSEngine::setObjectOwnership(window->trainer.get(), QJSEngine::CppOwnership);
    // `window` is null after the move, hence the return through `m_windows.back()`.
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
        // A section out of range gives the text of a default-made segment, an unknown work an
        // empty string.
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

QVariantList ReadingQuickSupport::inkCounts(const QVariant &image, const QRectF &box, const QVariantList &inks) const
{
    // Only opaque pixels count: the edges of letters blend into whatever lies behind.
    const QImage opaque = image.value<QImage>().convertToFormat(QImage::Format_ARGB32);
    const auto near = [](QRgb pixel, const QColor &ink) {
        return qAlpha(pixel) >= 250 && std::abs(qRed(pixel) - ink.red()) <= 30 && std::abs(qGreen(pixel) - ink.green()) <= 30
            && std::abs(qBlue(pixel) - ink.blue()) <= 30;
    };
    // A box at 0.5, 0.5 of size 10 x 10 aligns outwards to pixels 0 to 10 and shrinks to 1 to 9.
    // The intersection keeps `pixel()` within the image; an empty result counts 0.
    const QRect inside = box.toAlignedRect().adjusted(1, 1, -1, -1).intersected(opaque.rect());
    QVariantList counts;
    for (const QVariant &ink : inks) {
        const QColor color = ink.value<QColor>();
        int count = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y) {
            for (int x = inside.left(); x <= inside.right(); ++x)
                count += near(opaque.pixel(x, y), color) ? 1 : 0;
        }
        counts.append(count);
    }
    return counts;
}

} // namespace kivora::test
