#include "Kivora/DesignSystem/QtSpeechSynthesizer.h"

#include "Kivora/DesignSystem/DesignSystemLogging.h"

#include <QTextToSpeech>
#include <QThread>

#include <atomic>

namespace kivora {

namespace {

SpeechSynthesizer::Factory &installedFactory()
{
    static SpeechSynthesizer::Factory factory;
    return factory;
}

} // namespace

std::unique_ptr<SpeechSynthesizer> SpeechSynthesizer::make()
{
    if (installedFactory())
        return installedFactory()();
    return std::make_unique<QtSpeechSynthesizer>();
}

void SpeechSynthesizer::setFactory(Factory factory)
{
    installedFactory() = std::move(factory);
}

bool SpeechSynthesizer::engineInstalled()
{
    if (installedFactory())
        return true;
    return !QTextToSpeech::availableEngines().isEmpty();
}

/// What the speech thread reports; shared, so a thread left behind can still write it.
struct QtSpeechSynthesizer::SharedState {
    std::atomic<bool> available{true};
    /// The engine has started and has at least one voice.
    std::atomic<bool> ready{false};
    std::atomic<bool> speaking{false};
    /// The last request the engine has started, finished or failed.
    std::atomic<int> settled{0};
};

/// The QTextToSpeech object and its voice choice, on the speech thread.
class QtSpeechSynthesizer::Engine : public QObject {
public:
    Engine(const QString &name, std::shared_ptr<SharedState> state) : m_name(name), m_state(std::move(state)) {}
    ~Engine() override { delete m_speech; }

    void speak(int request, const QString &text, const QString &language)
    {
        if (!start())
            return;
        m_request = request;
        m_sawSpeaking = false;
        useVoiceFor(language);
        m_speech->say(text);
    }

    void prepare() { start(); }

    void stop()
    {
        if (m_speech)
            m_speech->stop(QTextToSpeech::BoundaryHint::Immediate);
    }

private:
    bool start()
    {
        if (m_started)
            return m_speech != nullptr;
        m_started = true;
        const QStringList engines = QTextToSpeech::availableEngines();
        if (engines.isEmpty() || (!m_name.isEmpty() && !engines.contains(m_name)))
            return fail(QStringLiteral("no speech engine is installed"));
        m_speech = new QTextToSpeech(m_name);
        if (m_speech->state() == QTextToSpeech::Error)
            return fail(m_speech->errorString());
        // speech-dispatcher without an output module answers, but reads nothing aloud.
        if (m_speech->availableLocales().isEmpty())
            return fail(QStringLiteral("the speech engine has no voice"));
        m_defaultLocale = m_speech->locale();
        m_defaultVoice = m_speech->voice();
        QObject::connect(m_speech, &QTextToSpeech::stateChanged, this, [this](QTextToSpeech::State state) { report(state); });
        m_state->ready = true;
        return true;
    }

    bool fail(const QString &reason)
    {
        qCWarning(lcDesignSystem) << "Reading aloud is off:" << reason;
        m_state->available = false;
        delete m_speech;
        m_speech = nullptr;
        return false;
    }

    // A stale "ready" from before this request does not settle it; only its own end does.
    void report(QTextToSpeech::State state)
    {
        m_state->speaking = state == QTextToSpeech::Speaking;
        if (state == QTextToSpeech::Speaking)
            m_sawSpeaking = true;
        if (state == QTextToSpeech::Speaking || state == QTextToSpeech::Error || m_sawSpeaking)
            m_state->settled = m_request;
        if (state == QTextToSpeech::Error)
            qCWarning(lcDesignSystem) << "Reading aloud failed:" << m_speech->errorString();
    }

    void useVoiceFor(const QString &language)
    {
        if (const std::optional<QLocale> locale = localeFor(language, m_speech->availableLocales())) {
            m_speech->setLocale(*locale);
            return;
        }
        qCInfo(lcDesignSystem) << "No voice for" << language << "- reading with the default voice";
        m_speech->setLocale(m_defaultLocale);
        m_speech->setVoice(m_defaultVoice);
    }

    const QString m_name;
    const std::shared_ptr<SharedState> m_state;
    QTextToSpeech *m_speech = nullptr;
    bool m_started = false;
    bool m_sawSpeaking = false;
    int m_request = 0;
    QLocale m_defaultLocale;
    QVoice m_defaultVoice;
};

QtSpeechSynthesizer::QtSpeechSynthesizer(const QString &engine) : m_state(std::make_shared<SharedState>())
{
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("Speech"));
    m_engine = new Engine(engine, m_state);
    m_engine->moveToThread(m_thread);
    QObject::connect(m_thread, &QThread::finished, m_engine, &QObject::deleteLater);
    m_thread->start();
}

QtSpeechSynthesizer::~QtSpeechSynthesizer()
{
    stopImmediately();
    // The thread is deleted once it has ended, never waited for: leaving a page must not
    // wait for a speech service that is slow to answer (one that hangs keeps its thread
    // until the process ends). The engine touches only the shared state, which it owns too.
    QObject::connect(m_thread, &QThread::finished, m_thread, &QObject::deleteLater);
    m_thread->quit();
}

bool QtSpeechSynthesizer::isAvailable() const
{
    return m_state->available;
}

bool QtSpeechSynthesizer::isSpeaking() const
{
    if (!m_state->available || m_stopped)
        return false;
    const bool starting = m_state->settled < m_requested && m_sinceRequest.elapsed() < startingGraceMs;
    return starting || m_state->speaking;
}

void QtSpeechSynthesizer::speak(const QString &text, const QString &language)
{
    if (!m_state->available)
        return;
    const int request = ++m_requested;
    m_stopped = false;
    m_sinceRequest.start();
    Engine *engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine, request, text, language] { engine->speak(request, text, language); },
                              Qt::QueuedConnection);
}

void QtSpeechSynthesizer::stopImmediately()
{
    m_stopped = true;
    Engine *engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->stop(); }, Qt::QueuedConnection);
}

void QtSpeechSynthesizer::prepare()
{
    Engine *engine = m_engine;
    QMetaObject::invokeMethod(engine, [engine] { engine->prepare(); }, Qt::QueuedConnection);
}

bool QtSpeechSynthesizer::canSpeak() const
{
    return m_state->available && m_state->ready;
}

std::optional<QLocale> QtSpeechSynthesizer::localeFor(const QString &language, const QList<QLocale> &available)
{
    const QLocale wanted(QString(language).replace(QLatin1Char('-'), QLatin1Char('_')));
    if (wanted.language() == QLocale::C)
        return std::nullopt;
    for (const QLocale &locale : available) {
        if (locale.language() == wanted.language() && locale.territory() == wanted.territory())
            return locale;
    }
    return std::nullopt;
}

} // namespace kivora
