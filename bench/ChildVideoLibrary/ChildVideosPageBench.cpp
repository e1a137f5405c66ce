// The child's videos page over a real learning window and a real video library whose reward
// videos each have a sealed cover, each figure beside its anchor measured in the same run:
// opening the page with 500 and with 5,000 videos beside opening it with 2 (from loading the
// page to its first frame), the resident set a second after opening it and a second after
// leaving it, each beside the resident set before opening it. Medians of interleaved rounds
// after a warm-up of each. First of all, in one window that lives through the visits as the
// learning window does: the resident set twenty seconds after a first visit of the page,
// beside the one before the page ever opened (the page itself opens no media module); then
// the same for a second visit that points at a card, which opens the module ahead of a play.
// Usage: bench_child_videos_page [rounds, 3]
// The page fixture speaks QtTest's macros.
#include <QTest>

#include "Kivora/ChildVideoLibrary/VideosPageTabs.h"
#include "Kivora/LibraryMedia/LibraryCoverProvider.h"
#include "Kivora/MediaModule/MediaModuleLoader.h"
#include "KivoraPlatform/Memory/FreeHeapPages.h"
#include "tests/Kivora/ChildVideoLibrary/LibraryPageFixture.h"
#include "tests/support/QuickReaderItems.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickView>
#include <QSignalSpy>
#include <QThreadPool>
#include <QtQml/qqmlextensionplugin.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

Q_IMPORT_QML_PLUGIN(Kivora_ChildVideoLibraryPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_DesignSystemPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LibraryMediaPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_RewardPlayerPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_LearningPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_PracticePlugin)
Q_IMPORT_QML_PLUGIN(Kivora_NavigationPlugin)
Q_IMPORT_QML_PLUGIN(Kivora_TypingPlugin)

using namespace kivora;
using namespace kivora::test;

namespace {

/// The resident set of this process in MiB, from /proc.
double residentMiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return 0;
}

double median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

/// Lets the event loop run for `milliseconds`.
void settle(int milliseconds)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < milliseconds)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
}

/// A cover as the parents' import makes it: a 640 × 360 JPEG of a picture with some detail.
QByteArray coverPicture(int index)
{
    QImage image(640, 360, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb((x + index * 7) % 256, (y * 2 + index) % 256, (x ^ y) % 256));
    }
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 80);
    return bytes;
}

/// A library of `count` reward vault videos, each with a sealed cover of its own, and reward
/// time to watch them (the cards are enabled).
void fillLibrary(LibraryPageFixture &fixture, int count)
{
    fixture.bankMinutes(5);
    VideoLibrary &library = fixture.library();
    QList<QByteArray> pictures;
    for (int index = 0; index < 16; ++index)
        pictures << coverPicture(index);
    QList<LibraryVideo> videos;
    for (int index = 0; index < count; ++index) {
        LibraryVideo video = ownVaultVideo(QStringLiteral("小动物的故事 %1").arg(index + 1), {}, 60.0 + index);
        video.coverID = QUuid::createUuid();
        library.writeSealed(pictures.at(index % pictures.size()), library.entryPath(*video.coverID),
                            VideoLibrary::coverPurpose(*video.coverID));
        videos << video;
    }
    fixture.add(videos);
}

struct Opening {
    double firstFrameMilliseconds = 0;
    double residentBefore = 0;
    double residentShown = 0;
    double residentAfter = 0;
};

/// How long after leaving the page the first visit's memory is read.
constexpr int afterVisitMilliseconds = 20'000;

/// Opens the videos page on its reward section, lets it settle, and leaves it.
Opening openPage(LibraryPageFixture &fixture)
{
    Opening opening;
    fixture.window.state.setLibrarySection(VideoLibrarySection::Rewards);
    VideosPageTabs tabs(*fixture.player, MacVideoLibrary::shared());
    tabs.setViewState(&fixture.window.state);
    auto view = std::make_unique<QQuickView>();
    view->engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
    LibraryCoverProvider::installIn(view->engine());
    view->setResizeMode(QQuickView::SizeRootObjectToView);
    view->setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&fixture.window.state)},
                                {QStringLiteral("tabs"), QVariant::fromValue(&tabs)}});
    view->resize(1000, 760);
    view->show();
    QSignalSpy swapped(view.get(), &QQuickWindow::frameSwapped);
    swapped.wait(5000);
    settle(300);
    opening.residentBefore = residentMiB();
    swapped.clear();

    QElapsedTimer clock;
    clock.start();
    view->setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml")));
    for (const QQmlError &error : view->errors())
        std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
    swapped.wait(60000);
    opening.firstFrameMilliseconds = clock.nsecsElapsed() / 1e6;
    settle(1000);
    opening.residentShown = residentMiB();

    view->setSource(QUrl());
    view->engine()->collectGarbage();
    view.reset();
    settle(1000);
    opening.residentAfter = residentMiB();
    return opening;
}

struct Figures {
    std::vector<double> firstFrame, shown, after, before;

    void add(const Opening &opening)
    {
        firstFrame.push_back(opening.firstFrameMilliseconds);
        shown.push_back(opening.residentShown - opening.residentBefore);
        after.push_back(opening.residentAfter - opening.residentBefore);
        before.push_back(opening.residentBefore);
    }
};

/// Whether this process has the media module's file mapped.
bool mediaModuleLoaded()
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    return maps.open(QIODevice::ReadOnly) && maps.readAll().contains(MediaModuleLoader::fileName);
}

/// A window that lives through several visits of the page, as the learning window does,
/// its engine with Qt Quick's and the design system's types loaded before the first.
class VisitWindow {
public:
    explicit VisitWindow(LibraryPageFixture &fixture)
        : m_tabs(*fixture.player, MacVideoLibrary::shared())
    {
        fixture.window.state.setLibrarySection(VideoLibrarySection::Rewards);
        m_tabs.setViewState(&fixture.window.state);
        m_view.engine()->addImportPath(QStringLiteral("qrc:/qt/qml"));
        LibraryCoverProvider::installIn(m_view.engine());
        m_view.setResizeMode(QQuickView::SizeRootObjectToView);
        m_view.setInitialProperties({{QStringLiteral("viewState"), QVariant::fromValue(&fixture.window.state)},
                                     {QStringLiteral("tabs"), QVariant::fromValue(&m_tabs)}});
        m_view.resize(1000, 760);
        m_view.show();
        QQmlComponent other(m_view.engine());
        other.setData("import QtQuick\nimport QtQuick.Controls\nimport QtQuick.Layouts\nimport Kivora.DesignSystem\n"
                      "ColumnLayout { StorybookCard {} StorybookPrimaryButton { text: \"按钮\" } Button {} }",
                      QUrl());
        std::unique_ptr<QObject> page(other.create());
        if (auto *item = qobject_cast<QQuickItem *>(page.get()))
            item->setParentItem(m_view.contentItem());
        settle(500);
        page.reset();
        leave();
    }

    /// The resident set `afterVisitMilliseconds` after a visit of the page (with the pointer
    /// resting on a card for a moment with `pointAtCard`), once the window has done what the
    /// learning window does when a page is left: its unused objects and components and the
    /// heap's free pages given back.
    double residentAfterVisit(bool pointAtCard)
    {
        m_view.setSource(QUrl(QStringLiteral("qrc:/qt/qml/Kivora/ChildVideoLibrary/VideosPage.qml")));
        for (const QQmlError &error : m_view.errors())
            std::fprintf(stderr, "%s\n", qPrintable(error.toString()));
        settle(1000);
        if (pointAtCard) {
            QQuickItem *card = nullptr;
            QElapsedTimer waited;
            waited.start();
            while (!(card = readerNamed(m_view.rootObject(), QStringLiteral("小动物的故事 1"))) && waited.elapsed() < 10000)
                settle(100);
            if (card && card->isEnabled())
                QTest::mouseMove(&m_view, card->mapToScene(QPointF(card->width() / 2, card->height() / 2)).toPoint());
            else
                std::fprintf(stderr, "no card to point at\n");
            settle(300);
            QThreadPool::globalInstance()->waitForDone();
        }
        m_view.setSource(QUrl());
        leave();
        settle(afterVisitMilliseconds);
        FreeHeapPages::release();
        return residentMiB();
    }

    /// The resident set now, with the heap's free pages given back.
    static double resident()
    {
        FreeHeapPages::release();
        return residentMiB();
    }

private:
    void leave()
    {
        m_view.engine()->collectGarbage();
        m_view.engine()->trimComponentCache();
        settle(500);
    }

    VideosPageTabs m_tabs;
    QQuickView m_view;
};

} // namespace

int main(int argc, char **argv)
{
    QGuiApplication application(argc, argv);
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;

    LibraryPageFixture small;
    fillLibrary(small, 2);
    LibraryPageFixture large;
    fillLibrary(large, 500);
    LibraryPageFixture huge;
    fillLibrary(huge, 5000);
    LibraryPageFixture *const libraries[] = {&small, &large, &huge};

    // Before the page has ever opened: neither its QML types nor the media module are loaded.
    MacVideoLibrary::setShared(&small.owner);
    auto visits = std::make_unique<VisitWindow>(small);
    const double neverOpened = VisitWindow::resident();
    const double afterFirstVisit = visits->residentAfterVisit(false);
    const bool moduleAfterFirstVisit = mediaModuleLoaded();
    // Then a visit that points at a card: the module opens, and stays.
    const double beforePointingVisit = VisitWindow::resident();
    const double afterPointingVisit = visits->residentAfterVisit(true);
    const bool moduleAfterPointingVisit = mediaModuleLoaded();
    visits.reset();

    // A warm-up of each: the QML types and the decoders are loaded once.
    for (LibraryPageFixture *library : libraries) {
        MacVideoLibrary::setShared(&library->owner);
        openPage(*library);
    }
    Figures figures[3];
    for (int round = 0; round < rounds; ++round) {
        for (int which = 0; which < 3; ++which) {
            MacVideoLibrary::setShared(&libraries[which]->owner);
            figures[which].add(openPage(*libraries[which]));
        }
    }
    MacVideoLibrary::setShared(nullptr);

    std::printf("the first visit of the videos page, %d s after leaving it: %.1f MiB resident, %+.1f MiB beside "
                "the %.1f MiB before the page first opened (anchor; what stays is the page's types, fonts and covers, "
                "most of which the program's window holds already: bench_page_memory reads the program); media "
                "module loaded: %s\n",
                afterVisitMilliseconds / 1000, afterFirstVisit, afterFirstVisit - neverOpened, neverOpened,
                moduleAfterFirstVisit ? "yes" : "no");
    std::printf("a later visit that points at a card, %d s after leaving it: %.1f MiB resident, %+.1f MiB beside "
                "the %.1f MiB before it; media module loaded: %s (it opens ahead of a play, and stays)\n",
                afterVisitMilliseconds / 1000, afterPointingVisit, afterPointingVisit - beforePointingVisit,
                beforePointingVisit, moduleAfterPointingVisit ? "yes" : "no");

    const Figures &anchor = figures[0];
    std::printf("opening the videos page with 2 videos (anchor): first frame %.0f ms; %.1f MiB more resident "
                "while shown, %.1f MiB after leaving (of %.0f MiB before)\n",
                median(anchor.firstFrame), median(anchor.shown), median(anchor.after), median(anchor.before));
    const char *const names[] = {"2", "500", "5,000"};   // as the figures are printed
    for (int which = 1; which < 3; ++which) {
        const Figures &measured = figures[which];
        std::printf("with %s videos: first frame %.0f ms (%+.0f ms beside the anchor, goal <= 150 ms more); "
                    "%.1f MiB more resident while shown (%+.1f MiB beside the anchor, goal <= 20 MiB more), "
                    "%.1f MiB after leaving (%+.1f MiB beside the anchor)\n",
                    names[which], median(measured.firstFrame), median(measured.firstFrame) - median(anchor.firstFrame),
                    median(measured.shown),
                    median(measured.shown) - median(anchor.shown), median(measured.after),
                    median(measured.after) - median(anchor.after));
    }
    return 0;
}
