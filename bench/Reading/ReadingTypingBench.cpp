// Key-to-frame latency and CPU per key of the reading page while a child types a passage of
// 2,000 characters by letters (the reading view over a real session of a real reading model
// and training database, each key stored), beside the typing course's practice round and
// the two minimal windows measured the same way in the same run. Keys are real X key
// presses (XTest) under Xvfb.

#include "KivoraCore/Trainer/Trainer.h"
#include "KivoraCore/Training/TrainingStore.h"
#include "bench/Practice/KeyToFrameScenes.h"

#include <QQuickWindow>
#include <QtQml/qqmlextensionplugin.h>

#include <cstdio>

Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_ReadingPlugin)

using namespace kivora;
using namespace kivora::bench;

namespace {

constexpr qsizetype passageLength = 2000;

/// One English story of a single 2,000-character section, in keys of the home rows.
ReadingWork longPassage()
{
    const QString words = QStringLiteral("the quick brown fox jumps over the lazy dog, and a small bird sings. ");
    QString text;
    while (text.size() < passageLength)
        text += words;
    text.truncate(passageLength);
    ReadingQuestion question{QStringLiteral("Who jumps?"), {QStringLiteral("the fox"), QStringLiteral("the dog")}, 0,
                             QStringLiteral("The fox jumps.")};
    ReadingSegment section{text, QStringLiteral("狐狸跳过了狗。"), {question}, std::nullopt, std::nullopt};
    ReadingWork work;
    work.id = QStringLiteral("bench-long");
    work.kind = ReadingKind::story;
    work.title = QStringLiteral("The Fox and the Dog");
    work.guide = QStringLiteral("A long passage.");
    work.source = QStringLiteral("written for this benchmark");
    work.reviewedBy = QStringLiteral("benchmark");
    work.segments = {section};
    work.moral = QStringLiteral("Keep going.");
    return work;
}

bool measureReadingPassage(QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder)
{
    std::shared_ptr<TrainingStore> store = std::make_shared<TrainingStore>(
        folder + QStringLiteral("/reading-training.sqlite"), benchLedgerKey(), false, std::nullopt);
    const ReadingWork work = longPassage();
    Trainer trainer([store] { return store; }, [] { return true; }, [work](Trainer::Active active) {
        return std::make_unique<ReadingLibrary>(std::move(active), ReadingLibrary::Uptime(),
                                                [work] { return QList<ReadingWork>{work}; });
    });
    trainer.openStore();
    ReadingLibrary &reading = trainer.reading();
    reading.start(work);
    reading.beginTyping();
    std::printf("(passage %lld characters, windows of %lld)\n", qlonglong(work.segments[0].text.size()),
                qlonglong(reading.current()->windowSize()));

    QObject *root = nullptr;
    auto window = showKeyScene(engine, QStringLiteral("ReadingScene.qml"),
                               {{QStringLiteral("trainer"), QVariant::fromValue<QObject *>(&trainer)}}, keyboard, root);
    if (!window)
        return false;
    QObject *page = root->property("page").value<QObject *>();
    const QString letters = work.segments[0].typingText();
    return measureKeyToFrame("reading, 2,000 characters", std::move(window), *page, "position", keyboard,
                             [&reading, &letters] { return letters.mid(reading.current()->position, 1); })
        .has_value();
}

} // namespace

int main(int argc, char *argv[])
{
    return runKeyToFrameBench(argc, argv, [](QQmlEngine &engine, test::XKeyInjector &keyboard, const QString &folder) {
        return measureMinimalWindow(engine, keyboard, false) && measurePracticeRound(engine, keyboard, folder)
            && measureReadingPassage(engine, keyboard, folder);
    });
}
