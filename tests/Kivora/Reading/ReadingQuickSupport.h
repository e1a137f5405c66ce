#pragma once

#include "KivoraCore/Trainer/Trainer.h"
#include "tests/KivoraCore/Training/TrainingTestSupport.h"

#include <QObject>
#include <QRectF>
#include <QStringList>
#include <QVariantList>

#include <memory>
#include <vector>

namespace kivora::test {

/// Learning-window models for the Qt Quick tests of the reading page: each a `Trainer` over
/// its own real training database and the catalogue the program ships, with the child's
/// learning settings. Registered as the singleton `KivoraTest.ReadingTest`.
class ReadingQuickSupport : public QObject {
    Q_OBJECT

public:
    ReadingQuickSupport();
    ~ReadingQuickSupport() override;

    /// A model with its database open, for a child of `grade`; `inputMethod` -1 leaves the
    /// parents' choice unset, 0 and 1 set it.
    Q_INVOKABLE QObject *newTrainer(int grade, int inputMethod);
    /// Chooses the reading language of `trainer`'s reading model.
    Q_INVOKABLE void setChinese(QObject *trainer, bool chinese);
    /// The id and typing letters of the first section of the first work of `kind` (a raw
    /// value such as "idiom").
    Q_INVOKABLE QString firstWork(QObject *trainer, const QString &kind) const;
    Q_INVOKABLE QString typingLetters(QObject *trainer, const QString &workID, int section) const;
    /// Stops and stores the open session and closes it.
    Q_INVOKABLE void closeSession(QObject *trainer);
    /// The wish tickets the reading model holds for all awards.
    Q_INVOKABLE int awardedStars(QObject *trainer) const;
    /// For each of `inks`, how many opaque pixels of `image` (an item's grabbed image) inside
    /// `box`, shrunk by a pixel on every side, are within 30 of it in each channel.
    Q_INVOKABLE QVariantList inkCounts(const QVariant &image, const QRectF &box, const QVariantList &inks) const;

private:
    struct Window {
        testing::TrainingFile file;
        std::unique_ptr<Trainer> trainer;
    };
    Trainer &trainerOf(QObject *object) const;

    std::vector<std::unique_ptr<Window>> m_windows;
};

} // namespace kivora::test
