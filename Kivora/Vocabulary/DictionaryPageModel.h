#pragma once

#include <QObject>
#include <QStringList>
#include <QThreadPool>
#include <QVariantList>
#include <QtQmlIntegration/qqmlintegration.h>

#include <functional>
#include <memory>
#include <optional>

namespace kivora {

struct VocabularyCatalog;

/// The state of the dictionary page ("字典"): the submitted term and its answer, taken from
/// the first of three sources that knows the term: the graded word lists (on the GUI
/// thread), the bilingual dictionary (on the thread pool: a look-up may wait for the disk
/// to bring in the pages it reads, which must never hold up the window) and, for a term
/// without Chinese characters, the system's definition source (one request at a time on a
/// queue of its own). An answer that arrives after a newer submission is dropped. When the
/// page closes, the dictionary's pages it touched are given back to the system. GUI thread
/// only.
class DictionaryPageModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString input READ input WRITE setInput NOTIFY inputChanged)
    Q_PROPERTY(bool canSubmit READ canSubmit NOTIFY inputChanged)
    Q_PROPERTY(State state READ state NOTIFY resultChanged)
    Q_PROPERTY(QString term READ term NOTIFY resultChanged)
    Q_PROPERTY(bool termIsChinese READ termIsChinese NOTIFY resultChanged)
    Q_PROPERTY(QVariantList words READ words NOTIFY resultChanged)
    Q_PROPERTY(QStringList shownTranslations READ shownTranslations NOTIFY resultChanged)
    Q_PROPERTY(QString translationsToggle READ translationsToggle NOTIFY resultChanged)
    Q_PROPERTY(QString definition READ definition NOTIFY resultChanged)
    Q_PROPERTY(int definitionLines READ definitionLines NOTIFY resultChanged)
    Q_PROPERTY(QString definitionToggle READ definitionToggle NOTIFY resultChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY resultChanged)

public:
    enum class State { Empty, LookingUp, Words, Translations, Definition, NoMatch };
    Q_ENUM(State)

    /// A source of plain-text definitions for a term, asked on the definition queue.
    using DefinitionSource = std::function<std::optional<QString>(const QString &term)>;

    static inline const QString noMatchText = QStringLiteral("没有查到这个词。请检查输入，或换一个词查询。");
    /// Entries shown before the list is expanded.
    static constexpr int collapsedTranslations = 6;
    /// Lines of a definition shown before it is expanded.
    static constexpr int collapsedDefinitionLines = 5;

    explicit DictionaryPageModel(QObject *parent = nullptr);
    ~DictionaryPageModel() override;

    /// Whether `term` has a character of the Han script anywhere.
    static bool containsHan(const QString &term);
    /// Replaces the source of definitions of every page made afterwards; an empty source
    /// restores the system's. This system has no dictionary service: its source answers
    /// nothing.
    static void setDefinitionSource(DefinitionSource source);
    /// The definition as the page shows it: each " • " starts a new line with "• ".
    static QString preparedDefinition(const QString &definition);
    /// Whether a definition gets the expand button: longer than 160 characters, or holding
    /// "•" or a line break.
    static bool definitionExpands(const QString &definition);

    QString input() const { return m_input; }
    void setInput(const QString &input);
    bool canSubmit() const;

    State state() const;
    QString term() const { return m_term; }
    bool termIsChinese() const { return containsHan(m_term); }
    /// Word cards of the lists: "id", "spelling", "meaning", "example", "translation".
    QVariantList words() const { return m_words; }
    QStringList shownTranslations() const;
    QString translationsToggle() const;
    QString definition() const;
    /// 0 for no limit.
    int definitionLines() const { return m_expanded ? 0 : collapsedDefinitionLines; }
    QString definitionToggle() const;
    bool expanded() const { return m_expanded; }

    /// Return in the field and the "查询" button.
    Q_INVOKABLE void submit();
    Q_INVOKABLE void toggleExpanded();

    /// Tests: waits until the definition queue is idle.
    void waitForDefinitionQueue() { m_definitionQueue.waitForDone(); }

signals:
    void inputChanged();
    void resultChanged();

private:
    void performLookup(quint64 lookup, const QString &term);
    bool vocabularyStage(const QString &term);
    void dictionaryStage(quint64 lookup, const QString &term);
    void definitionStage(quint64 lookup, const QString &term);
    bool isCurrent(quint64 lookup) const { return lookup == m_lookup; }
    void setResult(State state);

    QString m_input;
    quint64 m_lookup = 0;
    QString m_term;
    std::optional<State> m_result;
    QVariantList m_words;
    QStringList m_translations;
    QString m_definition;
    bool m_expanded = false;
    QThreadPool m_definitionQueue;
    DefinitionSource m_definitionSource;
    /// The word lists, from the first look-up on while the page lives.
    std::shared_ptr<const VocabularyCatalog> m_vocabulary;
};

} // namespace kivora
