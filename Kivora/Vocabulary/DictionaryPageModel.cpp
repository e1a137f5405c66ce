/*
 * Runs a look-up as a chain of stages, each reached only when the one before has no answer.
 * submit() clears the old answer, raises the look-up number and starts the chain; the word lists
 * answer within that call, while the later stages work on thread pools and return to the model's
 * thread. Each background answer carries its look-up number, so one overtaken by a newer
 * submission can be told apart and dropped. setResult() stores the outcome and announces it; until
 * then state() reports LookingUp.
 */
#include "Kivora/Vocabulary/DictionaryPageModel.h"

#include "Kivora/Vocabulary/VocabularyCardText.h"
#include "KivoraCore/Vocabulary/BilingualDictionary.h"
#include "KivoraCore/Vocabulary/VocabularyCatalog.h"

#include <QFutureWatcher>
#include <QPointer>
#include <QRegularExpression>
#include <QtConcurrent/QtConcurrentRun>

#include <algorithm>

namespace kivora {

namespace {

// One source shared by the whole process. Pages copy it when they are constructed, so replacing it
// does not affect a page that is already open.
DictionaryPageModel::DefinitionSource &installedDefinitionSource()
{
    static DictionaryPageModel::DefinitionSource source;
    return source;
}

/// This system has no dictionary service that gives a plain-text definition.
std::optional<QString> noSystemDefinition(const QString &)
{
    return std::nullopt;
}

/// Starts `work` on `pool` and hands its value to `done` on `receiver`'s thread, unless
/// the receiver is gone by then (the page closed while the work ran).
template <class T>
void runInBackground(QObject *receiver, QThreadPool *pool, std::function<T()> work, std::function<void(T)> done)
{
    // The receiver owns the watcher, so destroying the receiver also discards the pending call of
    // `done`. The work itself is not cancelled.
    auto *watcher = new QFutureWatcher<T>(receiver);
    // Connected before setFuture(), so that work which finishes at once is still reported.
    QObject::connect(watcher, &QFutureWatcher<T>::finished, receiver, [watcher, done = std::move(done)] {
        done(watcher->result());
        watcher->deleteLater();
    });
    watcher->setFuture(QtConcurrent::run(pool, std::move(work)));
}

} // namespace

// An empty std::function tests false and gives way to noSystemDefinition, so the definition stage
// can call its source without a check.
DictionaryPageModel::DictionaryPageModel(QObject *parent)
    : QObject(parent), m_definitionSource(installedDefinitionSource() ? installedDefinitionSource() : noSystemDefinition)
{
    // One definition request at a time, in the order of submission.
    m_definitionQueue.setMaxThreadCount(1);
}

DictionaryPageModel::~DictionaryPageModel()
{
    // Blocks until the running and queued definition requests have ended. Their answers are not
    // delivered, as the watchers are destroyed with this object before control returns to the
    // event loop.
    m_definitionQueue.waitForDone();
    BilingualDictionary::releaseMemory();
}

bool DictionaryPageModel::containsHan(const QString &term)
{
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(term).hasMatch();
}

void DictionaryPageModel::setDefinitionSource(DefinitionSource source)
{
    installedDefinitionSource() = std::move(source);
}

QString DictionaryPageModel::preparedDefinition(const QString &definition)
{
    QString prepared = definition;
    // Only a bullet with a space on both sides is moved: "• a • b" becomes two lines, and the
    // leading bullet stays in place.
    return prepared.replace(QStringLiteral(" • "), QStringLiteral("\n• "));
}

bool DictionaryPageModel::definitionExpands(const QString &definition)
{
    // A plain text of exactly 160 characters does not expand; one of 161 does.
    return definition.size() > 160 || definition.contains(u'•') || definition.contains(u'\n')
        || definition.contains(u'\r');
}

void DictionaryPageModel::setInput(const QString &input)
{
    // Setting the same text again emits nothing. A changed text leaves the shown answer alone
    // until submit().
    if (input == m_input)
        return;
    m_input = input;
    emit inputChanged();
}

bool DictionaryPageModel::canSubmit() const
{
    return !m_input.trimmed().isEmpty();
}

DictionaryPageModel::State DictionaryPageModel::state() const
{
    // submit() counts up before it starts a look-up, so 0 means that nothing has been submitted
    // yet.
    if (m_lookup == 0)
        return State::Empty;
    return m_result.value_or(State::LookingUp);
}

void DictionaryPageModel::submit()
{
    const QString term = m_input.trimmed();
    if (term.isEmpty())
        return;
    m_expanded = false;
    m_result.reset();
    m_words.clear();
    m_translations.clear();
    m_definition.clear();
    m_term = term;
    // Raised even when the same term is submitted again, so an answer still on its way from the
    // earlier look-up no longer counts.
    ++m_lookup;
    // Announces the cleared answer before the look-up starts. A hit in the word lists then emits
    // the signal a second time within the same call.
    emit resultChanged();
    performLookup(m_lookup, term);
}

void DictionaryPageModel::setResult(State state)
{
    m_result = state;
    emit resultChanged();
}

void DictionaryPageModel::performLookup(quint64 lookup, const QString &term)
{
    if (vocabularyStage(term))
        return;
    dictionaryStage(lookup, term);
}

bool DictionaryPageModel::vocabularyStage(const QString &term)
{
    try {
        // Kept after the first success. If loading throws, the pointer stays null and the next
        // submission tries again.
        if (!m_vocabulary)
            m_vocabulary = VocabularyCatalog::shared();
    } catch (...) {
        // Word lists that failed to load leave the answer to the dictionary.
        return false;
    }
    const VocabularyCatalog *catalog = m_vocabulary.get();
    QList<VocabularyWord> found;
    const auto exact = catalog->words.constFind(term.toLower());
    if (exact != catalog->words.cend()) {
        found << *exact;
    } else {
        // Without an exact spelling, the term is compared with whole meanings; a term that is only
        // part of a meaning does not match. Several words can share one meaning, hence the list
        // and the sort by spelling.
        for (const VocabularyWord &word : catalog->words) {
            if (word.meaning == term)
                found << word;
        }
        std::sort(found.begin(), found.end(), [](const VocabularyWord &a, const VocabularyWord &b) {
            return a.spelling < b.spelling;
        });
    }
    if (found.isEmpty())
        return false;
    for (const VocabularyWord &word : std::as_const(found))
        m_words << wordCardValue(word);
    setResult(State::Words);
    return true;
}

void DictionaryPageModel::dictionaryStage(quint64 lookup, const QString &term)
{
    runInBackground<QStringList>(
        this, QThreadPool::globalInstance(), [term] { return BilingualDictionary::translations(term); },
        [this, lookup, term](QStringList translations) {
            // If look-up 1 is still waiting when a second submission sets m_lookup to 2, its
            // answer stops here and starts no definition request.
            if (!isCurrent(lookup))
                return;
            if (!translations.isEmpty()) {
                m_translations = translations;
                setResult(State::Translations);
            } else if (containsHan(term)) {
                // Chinese terms are never sent to the definition source.
                setResult(State::NoMatch);
            } else {
                definitionStage(lookup, term);
            }
        });
}

void DictionaryPageModel::definitionStage(quint64 lookup, const QString &term)
{
    // The worker gets its own copies of the source and the term, so it touches no member of the
    // model. A blank definition counts as none and ends in NoMatch.
    runInBackground<std::optional<QString>>(
        this, &m_definitionQueue,
        [source = m_definitionSource, term]() -> std::optional<QString> {
            const std::optional<QString> text = source(term);
            if (!text || text->trimmed().isEmpty())
                return std::nullopt;
            return text->trimmed();
        },
        [this, lookup](std::optional<QString> text) {
            // Checked again because a newer submission may have come while this request waited in
            // the queue or ran.
            if (!isCurrent(lookup))
                return;
            if (text) {
                m_definition = *text;
                setResult(State::Definition);
            } else {
                setResult(State::NoMatch);
            }
        });
}

QStringList DictionaryPageModel::shownTranslations() const
{
    // mid() returns the whole list when it has fewer entries than the limit.
    return m_expanded ? m_translations : m_translations.mid(0, collapsedTranslations);
}

QString DictionaryPageModel::translationsToggle() const
{
    // Six translations fit and give an empty label; with seven, the label names the full count, 7.
    if (m_translations.size() <= collapsedTranslations)
        return QString();
    return m_expanded ? QStringLiteral("收起") : QStringLiteral("查看全部释义（%1）").arg(m_translations.size());
}

QString DictionaryPageModel::definition() const
{
    return preparedDefinition(m_definition);
}

QString DictionaryPageModel::definitionToggle() const
{
    if (!definitionExpands(m_definition))
        return QString();
    return m_expanded ? QStringLiteral("收起释义") : QStringLiteral("展开完整释义");
}

void DictionaryPageModel::toggleExpanded()
{
    m_expanded = !m_expanded;
    // The shown translations, the line limit and both toggle labels derive from m_expanded, and
    // all of them are notified through this signal.
    emit resultChanged();
}

} // namespace kivora
