/*
 * Runs Database and its Row and RowView readers against real SQLite files and checks values, error
 * codes and schema effects. Before each test function, and again before each of its data rows,
 * init opens a new numbered file with two empty tables, and cleanup closes it, so no case sees
 * another's rows. Functions ending in _data fill a table of cases that the function of the same
 * name fetches row by row. Failures are mostly caught by databaseErrorOf, which hands back the
 * DatabaseError so that its code, message and SQL text can be compared. The later tests cover SQL
 * functions written in C++, row-by-row scans, the reuse of statements and the change counters.
 */
#include "KivoraCore/Database/Database.h"
#include "KivoraCore/Database/RowView.h"
#include "tests/KivoraCore/Database/DatabaseTestSupport.h"
#include "tests/support/TestRegistry.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <sqlite3.h>

#include <limits>

using namespace kivora;
using kivora::test::databaseErrorOf;

// QTest keeps test data in QVariant, so a type used with addColumn and QFETCH has to be a declared
// metatype.
Q_DECLARE_METATYPE(kivora::SqlValue)
Q_DECLARE_METATYPE(kivora::StatementArguments)
using RowRead = std::function<void(const kivora::Row &)>;
// The alias gives the macro a plain name, and as a metatype a whole callable can be a test column:
// rowsRefuseWrongTypesAndMissingColumns stores the read to try in its data rows.
Q_DECLARE_METATYPE(RowRead)

class DatabaseTest : public QObject {
    Q_OBJECT

private:
    // Lives as long as the test object, while the databases inside come and go. It is declared
    // before m_database because members are destroyed in reverse order: the connection closes
    // before the folder is removed.
    QTemporaryDir m_directory;
    // Counts the files opened so far. It is raised before use, so the first file is 1.sqlite, and
    // a new name per case means that nothing has to be deleted between cases.
    int m_serial = 0;
    std::unique_ptr<Database> m_database;

    // A table name cannot be bound as a parameter, so it is joined into the SQL as it stands. Pass
    // plain names from the tests, not data.
    qint64 count(const QString &table)
    {
        return m_database->fetchScalar<qint64>(QStringLiteral("SELECT count(*) FROM ") + table);
    }

private slots:
    void init()
    {
        // A failed check in init makes QTest skip the test function, so no test runs without its
        // database.
        QVERIFY(m_directory.isValid());
        m_database = std::make_unique<Database>(m_directory.filePath(QStringLiteral("%1.sqlite").arg(++m_serial)));
        // The two tables differ on purpose. The TEXT column x.name converts numbers to text on
        // storing, while anything.v has no declared type and keeps the storage class of what is
        // bound, which the type tests rely on.
        m_database->executeScript("CREATE TABLE x (id INTEGER PRIMARY KEY, name TEXT);\n"
                                  "CREATE TABLE anything (v);");
    }

    // Closes the connection after each case, also after a failed one.
    void cleanup() { m_database.reset(); }

    void hostileTextIsStoredLiterally_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("statement injection") << QStringLiteral("'; DROP TABLE x; --");
        QTest::newRow("closing parenthesis") << QStringLiteral("Robert'); DROP TABLE x;--");
        QTest::newRow("placeholders") << QStringLiteral("? :name @a $b");
        // A null QString, which has to be stored as empty text and not as SQL NULL.
        QTest::newRow("empty") << QString();
        QTest::newRow("non-ASCII") << QStringLiteral("小明的作业 😀 \"quoted\"");
        // The text has to be bound with its length. Cut at the NUL, it would be stored as
        // "before", still be found twice by the equally cut search value, and fail at the
        // comparison of the text read back.
        QTest::newRow("embedded NUL") << QString(QStringLiteral("before") + QChar(0) + QStringLiteral("after"));
    }

    // Sends the same text through a positional and a named parameter and searches for it with a
    // third binding. Two hits therefore show that all three bindings agree.
    void hostileTextIsStoredLiterally()
    {
        QFETCH(QString, text);
        m_database->execute("INSERT INTO x (name) VALUES (?)", {text});
        m_database->execute("INSERT INTO x (name) VALUES (:name)", {{"name", text}});
        const std::vector<Row> rows = m_database->fetchAll("SELECT name FROM x WHERE name = ?", {text});
        QCOMPARE(rows.size(), std::size_t(2));
        QCOMPARE(rows[0].text("name"), text);
        // QString compares null and empty as equal, so the check above could not tell NULL from
        // empty text. This one does.
        QVERIFY(!rows[0].isNull("name"));
        QCOMPARE(count("x"), 2);
        // The schema still lists x, so a DROP TABLE inside the text was not run.
        QCOMPARE(m_database->fetchScalar<qint64>("SELECT count(*) FROM sqlite_master WHERE name = 'x'"), 1);
    }

    // Pairs each value with the name that SQLite's typeof gives to its stored form. Booleans and
    // dates have no storage class of their own: they are expected as integer and text.
    void valuesKeepTheirTypes_data()
    {
        QTest::addColumn<SqlValue>("value");
        QTest::addColumn<QString>("storedType");
        QTest::newRow("NULL") << SqlValue() << "null";
        QTest::newRow("empty optional") << SqlValue(std::optional<QString>()) << "null";
        QTest::newRow("optional with value") << SqlValue(std::optional<qint64>(7)) << "integer";
        // The lower end of the 64-bit range, which would not fit if integers were bound as 32
        // bits.
        QTest::newRow("smallest integer") << SqlValue(std::numeric_limits<qint64>::min()) << "integer";
        QTest::newRow("true") << SqlValue(true) << "integer";
        // 0.1 has no exact binary form, yet the same eight bytes must come back, since the
        // comparison is for equality.
        QTest::newRow("real") << SqlValue(0.1) << "real";
        QTest::newRow("empty text") << SqlValue(QString("")) << "text";
        QTest::newRow("text") << SqlValue("文字") << "text";
        // A default QByteArray is null to Qt but has to arrive as a blob of length 0, unlike the
        // first two rows, which are SQL NULL.
        QTest::newRow("empty blob") << SqlValue(QByteArray()) << "blob";
        // The length is given because the first byte is NUL: without it the array would be built
        // empty.
        QTest::newRow("blob with NUL bytes") << SqlValue(QByteArray("\0\1\2", 3)) << "blob";
        // With the stored form checked in booleansAndDatesUseTheirStoredForms, 1.5 seconds becomes
        // the text 2001-01-01 00:00:01.500. Reading it back gives text, which still has to equal
        // the SqlValue made from the Date.
        QTest::newRow("date") << SqlValue(Date(1.5)) << "text";
    }

    void valuesKeepTheirTypes()
    {
        QFETCH(SqlValue, value);
        QFETCH(QString, storedType);
        m_database->execute("INSERT INTO anything (v) VALUES (?)", {value});
        const Row row = m_database->fetchOne("SELECT v, typeof(v) AS type FROM anything").value();
        QCOMPARE(row.text("type"), storedType);
        // Compares whole SqlValues, so the stored integer 1 has to equal SqlValue(true) although
        // the column cannot say that it was a boolean.
        QVERIFY(row.value("v") == value);
    }

    void booleansAndDatesUseTheirStoredForms()
    {
        m_database->execute("INSERT INTO anything (v) VALUES (?), (?), (?)", {true, false, Date(0.25)});
        // The three values went in as three rows. ORDER BY rowid returns them in the order of
        // insertion, so the indexes below match the argument list.
        const std::vector<Row> rows = m_database->fetchAll("SELECT v FROM anything ORDER BY rowid");
        QCOMPARE(rows[0].integer(0), 1);
        QCOMPARE(rows[1].integer(0), 0);
        // A Date counts seconds from the start of 2001, so 0.25 is a quarter of a second after
        // midnight. The text keeps three decimals.
        QCOMPARE(rows[2].text(0), QStringLiteral("2001-01-01 00:00:00.250"));
        QCOMPARE(rows[2].date(0), Date(0.25));
    }

    // Positional arguments must match in number and named ones in name, with neither gaps nor
    // extras. Binding too few would otherwise store NULL without a word, as SQLite treats an
    // unbound parameter as NULL.
    void argumentsMustMatchTheParameters_data()
    {
        QTest::addColumn<QString>("sql");
        QTest::addColumn<StatementArguments>("arguments");
        QTest::newRow("too few") << "INSERT INTO x (id, name) VALUES (?, ?)" << StatementArguments{1};
        QTest::newRow("too many") << "INSERT INTO x (name) VALUES (?)" << StatementArguments{"a", "b"};
        QTest::newRow("none for a parameter") << "INSERT INTO x (name) VALUES (?)" << StatementArguments();
        QTest::newRow("named missing") << "INSERT INTO x (id, name) VALUES (:id, :name)"
                                       << StatementArguments{{"id", 1}};
        // The misspelt nmae has no parameter to go to. Refusing it turns a typing error in an
        // argument name into a failure at once.
        QTest::newRow("named surplus") << "INSERT INTO x (name) VALUES (:name)"
                                       << StatementArguments{{"name", "a"}, {"nmae", "b"}};
        // A bare ? has no name, so a named argument cannot reach it even though the counts agree.
        QTest::newRow("named for positional") << "INSERT INTO x (name) VALUES (?)"
                                              << StatementArguments{{"name", "a"}};
    }

    void argumentsMustMatchTheParameters()
    {
        QFETCH(QString, sql);
        QFETCH(StatementArguments, arguments);
        // The mismatch has to be found before the statement runs: the count at the end shows that
        // no row was written.
        const auto error = databaseErrorOf([&] { m_database->execute(sql, arguments); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_RANGE);
        QCOMPARE(error->sql(), sql);
        QCOMPARE(count("x"), 0);
    }

    // An argument name may carry its prefix or leave it out, and the bare name fits the :, @ and $
    // forms alike.
    void namedArgumentsMayOmitThePrefix()
    {
        m_database->execute("INSERT INTO x (id, name) VALUES (:id, @name)", {{":id", 4}, {"name", "four"}});
        // One argument fills both $name and :name, so the result is "!!". Were $name taken for the
        // column, the result would be "four!".
        m_database->execute("UPDATE x SET name = $name || :name WHERE id = :id", {{"id", 4}, {"name", "!"}});
        QCOMPARE(m_database->fetchScalar<QString>("SELECT name FROM x WHERE id = 4"), QStringLiteral("!!"));
    }

    void executeRunsExactlyOneStatement()
    {
        // SQLite compiles one statement at a time and reports where the rest begins. The second
        // statement makes the whole call fail before the first has run, so no row is left behind.
        const auto error = databaseErrorOf([&] { m_database->execute("INSERT INTO x (name) VALUES ('a'); DROP TABLE x"); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_MISUSE);
        QCOMPARE(count("x"), 0);

        // What follows the statement may be a comment or white space, since neither is another
        // statement.
        m_database->execute("INSERT INTO x (name) VALUES ('a'); -- a trailing comment\n  ");
        QCOMPARE(count("x"), 1);
    }

    void sqliteErrorsCarryCodesMessageAndSql()
    {
        // Takes id 1, so that the insert below breaks the primary key.
        m_database->execute("INSERT INTO x (id) VALUES (1)");
        const QString sql = QStringLiteral("INSERT INTO x (id) VALUES (?)");
        const auto error = databaseErrorOf([&] { m_database->execute(sql, {1}); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_CONSTRAINT);
        // The extended code holds the plain one in its low byte: 1555 is 6 * 256 + 19, where 19 is
        // SQLITE_CONSTRAINT. This is also the number shown in the sentence for the user.
        QCOMPARE(error->extendedResultCode(), SQLITE_CONSTRAINT_PRIMARYKEY);
        QVERIFY2(error->message().contains("UNIQUE constraint failed: x.id"), qPrintable(error->message()));
        QCOMPARE(error->sql(), sql);
        QVERIFY(error->detail().contains(sql));
        // A person reads the Chinese sentence and the code; SQLite's English stays in detail().
        QCOMPARE(QString::fromUtf8(error->what()), QStringLiteral("数据与已有记录冲突，未能保存。（SQLite 错误 1555）"));

        // The first statement of the script is valid and the second has the error, so a script has
        // to report failures beyond its first statement too.
        const auto syntax = databaseErrorOf([&] { m_database->executeScript("CREATE TABLE y (a); CREAT TABLE z (b);"); });
        QVERIFY(syntax);
        QCOMPARE(syntax->resultCode(), SQLITE_ERROR);
        QVERIFY(syntax->message().contains("syntax error"));
    }

    void openingAnImpossiblePathFails()
    {
        // SQLite creates a missing file but not a missing folder. The message must name the path,
        // because the error code alone does not say which file was meant.
        const auto error = databaseErrorOf([&] { Database(m_directory.filePath("missing-folder/db.sqlite")); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), SQLITE_CANTOPEN);
        QVERIFY(error->message().contains("missing-folder/db.sqlite"));
    }

    void pathsAreNeverReadAsUris()
    {
        const QString previous = QDir::currentPath();
        // The name has to start with "file:" to look like a URI, so the path must be relative and
        // the working directory is moved for the duration of the test.
        QDir::setCurrent(m_directory.path());
        {
            // Read as a URI, this would open a database in memory and leave no file. The test
            // therefore looks for a file with the whole string as its name.
            Database database("file:plain.sqlite?mode=memory");
            database.execute("CREATE TABLE t (a)");
        }
        QDir::setCurrent(previous);
        QVERIFY(QFile::exists(m_directory.filePath("file:plain.sqlite?mode=memory")));
    }

    void rowsReadTypedColumns()
    {
        // The query below selects constants FROM anything, so it gives one row per row of the
        // table: one is needed for fetchOne to find something.
        m_database->execute("INSERT INTO anything (v) VALUES (1)");
        const Row row = m_database->fetchOne("SELECT 7 AS level, 2.5 AS ratio, 'abc' AS Name, x'0102' AS data, "
                                             "NULL AS missing, 1099511627776 AS big FROM anything")
                            .value();
        QCOMPARE(row.columnCount(), 6);
        QCOMPARE(row.integer("level"), 7);
        QCOMPARE(row.get<int>(0), 7);
        // An integer may be read as a real, while the opposite is refused in
        // rowsRefuseWrongTypesAndMissingColumns.
        QCOMPARE(row.real("level"), 7.0);
        QCOMPARE(row.real("ratio"), 2.5);
        // The column was named Name in the SQL, so the lookup by name ignores case.
        QCOMPARE(row.text("name"), QStringLiteral("abc"));
        QCOMPARE(row.blob("data"), QByteArray("\1\2"));
        // Any integer other than 0 reads as true, here 7.
        QVERIFY(row.boolean("level"));
        QVERIFY(row.isNull("missing"));
        // NULL is read through std::optional. The plain readers refuse it, as the NULL as text
        // case below shows.
        QCOMPARE(row.get<std::optional<qint64>>("missing"), std::nullopt);
        QCOMPARE(row.get<std::optional<qint64>>("level"), 7);
        QCOMPARE(row.get<qint64>("big"), Q_INT64_C(1099511627776));
    }

    // Each read breaks one rule. A value of the wrong kind gives SQLITE_MISMATCH, while a number
    // that does not fit or a column that does not exist gives SQLITE_RANGE. The third column is
    // what the message has to mention to help find the culprit.
    void rowsRefuseWrongTypesAndMissingColumns_data()
    {
        QTest::addColumn<RowRead>("read");
        QTest::addColumn<int>("resultCode");
        QTest::addColumn<QString>("mentioned");
        using Read = RowRead;
        QTest::newRow("text as integer") << Read([](const Row &row) { row.integer("name"); }) << SQLITE_MISMATCH << "name";
        QTest::newRow("NULL as text") << Read([](const Row &row) { row.text("missing"); }) << SQLITE_MISMATCH << "missing";
        QTest::newRow("real as integer") << Read([](const Row &row) { row.integer("ratio"); }) << SQLITE_MISMATCH << "ratio";
        QTest::newRow("blob as text") << Read([](const Row &row) { row.text("data"); }) << SQLITE_MISMATCH << "data";
        QTest::newRow("text as blob") << Read([](const Row &row) { row.blob("name"); }) << SQLITE_MISMATCH << "name";
        QTest::newRow("real as bool") << Read([](const Row &row) { row.boolean("ratio"); }) << SQLITE_MISMATCH << "ratio";
        // Dates are stored as text, so the type fits here. It is the content "abc" that is no
        // date.
        QTest::newRow("text as date") << Read([](const Row &row) { row.date("name"); }) << SQLITE_MISMATCH << "name";
        // 1099511627776 is 2 to the power of 40, beyond a 32-bit int. The read must fail rather
        // than cut the number down, which would give 0.
        QTest::newRow("too big for int") << Read([](const Row &row) { row.get<int>("big"); }) << SQLITE_RANGE << "big";
        QTest::newRow("unknown name") << Read([](const Row &row) { row.integer("levle"); }) << SQLITE_RANGE << "levle";
        // The six columns have the indexes 0 to 5, so 6 is the first one past the end.
        QTest::newRow("index past the end") << Read([](const Row &row) { row.value(6); }) << SQLITE_RANGE << "index 6";
        QTest::newRow("negative index") << Read([](const Row &row) { row.isNull(-1); }) << SQLITE_RANGE << "index -1";
    }

    void rowsRefuseWrongTypesAndMissingColumns()
    {
        QFETCH(RowRead, read);
        QFETCH(int, resultCode);
        QFETCH(QString, mentioned);
        const QString sql = QStringLiteral(
            "SELECT 7 AS level, 2.5 AS ratio, 'abc' AS name, x'0102' AS data, NULL AS missing, 1099511627776 AS big");
        const Row row = m_database->fetchOne(sql).value();
        // The read happens after fetchOne has returned, yet the error still names the SQL text, so
        // a Row has to carry it along.
        const auto error = databaseErrorOf([&] { read(row); });
        QVERIFY(error);
        QCOMPARE(error->resultCode(), resultCode);
        QVERIFY2(error->message().contains(mentioned), qPrintable(error->message()));
        QCOMPARE(error->sql(), sql);
    }

    void fetchHelpersAndCounters()
    {
        QVERIFY(!m_database->fetchOne("SELECT name FROM x"));
        // With no row, fetchOne gives an empty optional but fetchScalar throws. The error keeps
        // "no row" apart from "a row with NULL", which the optional in the check below reads as
        // nullopt.
        const auto noRow = databaseErrorOf([&] { m_database->fetchScalar<qint64>("SELECT id FROM x"); });
        QVERIFY(noRow);
        QCOMPARE(noRow->resultCode(), SQLITE_NOTFOUND);
        QCOMPARE(m_database->fetchScalar<std::optional<QString>>("SELECT NULL"), std::nullopt);

        m_database->execute("INSERT INTO x (id, name) VALUES (41, 'a')");
        m_database->execute("INSERT INTO x (name) VALUES ('b')");
        // Without an id SQLite takes the largest one plus one, so after 41 the new row gets 42.
        QCOMPARE(m_database->lastInsertRowId(), 42);
        m_database->execute("UPDATE x SET name = 'c'");
        // Counts the rows of the latest statement. The UPDATE has no WHERE and so touches both
        // rows.
        QCOMPARE(m_database->changes(), 2);
        QCOMPARE(m_database->fetchAll("SELECT id FROM x ORDER BY id").size(), std::size_t(2));
    }

    void customFunctionsSeeArgumentTypes()
    {
        // The 1 is the number of arguments the function takes, so at(0) exists in each call that
        // SQLite lets through.
        m_database->createFunction("kind", 1, Deterministic::Yes, [](const std::vector<SqlValue> &arguments) {
            return SqlValue(SqlValue::typeName(arguments.at(0).type()));
        });
        const Row row = m_database->fetchOne("SELECT kind(NULL), kind(1), kind(1.5), kind('a'), kind(x'00'), kind(?)",
                                             {QByteArray()})
                            .value();
        // The last entry stands for the bound empty QByteArray, which has to reach the function as
        // a blob and not as NULL.
        const QStringList kinds{"NULL", "integer", "real", "text", "blob", "blob"};
        for (int column = 0; column < kinds.size(); ++column)
            QCOMPARE(row.text(column), kinds[column]);
        // SQLite looks functions up by name and argument count, so two arguments fail the
        // statement before the C++ code is called.
        const auto wrongCount = databaseErrorOf([&] { m_database->fetchOne("SELECT kind(1, 2)"); });
        QVERIFY(wrongCount);
    }

    void customFunctionResultsKeepTheirTypes()
    {
        m_database->createFunction("echo", 1, Deterministic::Yes,
                                   [](const std::vector<SqlValue> &arguments) { return arguments.at(0); });
        m_database->createFunction("emptyBlob", 0, Deterministic::Yes,
                                   [](const std::vector<SqlValue> &) { return SqlValue(QByteArray()); });
        // length of NULL is NULL, so the 0 expected for emptyBlob also proves that a null
        // QByteArray is returned as a blob. The large integer is the greatest 64-bit value and
        // would change on a detour through double.
        const Row row = m_database->fetchOne("SELECT typeof(emptyBlob()), length(emptyBlob()), typeof(echo('')), "
                                             "echo(?), typeof(echo(NULL)), echo(9223372036854775807)",
                                             {QByteArray("\0z", 2)})
                            .value();
        QCOMPARE(row.text(0), QStringLiteral("blob"));
        QCOMPARE(row.integer(1), 0);
        QCOMPARE(row.text(2), QStringLiteral("text"));
        QCOMPARE(row.blob(3), QByteArray("\0z", 2));
        QCOMPARE(row.text(4), QStringLiteral("null"));
        QCOMPARE(row.integer(5), std::numeric_limits<qint64>::max());
    }

    void bytesFunctionsReadTheirArgumentInPlace()
    {
        // The function gets the type and a view of the bytes instead of an SqlValue, and its
        // result is a blob. Text and blobs have bytes; NULL and reals arrive with an empty view,
        // so their results end at the colon.
        m_database->createBytesFunction("tagged", Deterministic::Yes, [](SqlValue::Type type, QByteArrayView bytes) {
            if (type == SqlValue::Type::Integer)
                throw std::runtime_error("no numbers");
            return SqlValue::typeName(type).toUtf8() + ':' + bytes.toByteArray();
        });
        m_database->createBytesFunction("noBytes", Deterministic::Yes,
                                        [](SqlValue::Type, QByteArrayView) { return QByteArray(); });
        const Row row = m_database->fetchOne("SELECT tagged('中a'), tagged(?), tagged(NULL), tagged(2.5), "
                                             "typeof(noBytes(1)), length(noBytes(1))",
                                             {QByteArray("\0z", 2)})
                            .value();
        QCOMPARE(row.blob(0), QByteArray("text:中a"));
        // Seven bytes: five for "blob:" and two for the argument. The length is spelled out
        // because of the NUL in the middle.
        QCOMPARE(row.blob(1), QByteArray("blob:\0z", 7));
        QCOMPARE(row.blob(2), QByteArray("NULL:"));
        QCOMPARE(row.blob(3), QByteArray("real:"));
        QCOMPARE(row.text(4), QStringLiteral("blob"));
        QCOMPARE(row.integer(5), 0);
        const auto error = databaseErrorOf([&] { m_database->fetchOne("SELECT tagged(1)"); });
        QVERIFY(error);
        // The text of the exception thrown in the function becomes the message of the
        // DatabaseError.
        QCOMPARE(error->message(), QStringLiteral("no numbers"));
    }

    void forEachReadsEveryRowInPlace()
    {
        // One row per storage class plus an empty blob. The table is new, so the rowids run from 1
        // to 6 in this order.
        m_database->execute("INSERT INTO anything (v) VALUES (NULL), (7), (2.5), ('中文'), (x'00ff'), (x'')");
        QList<SqlValue::Type> types;
        QList<QByteArray> bytes;
        QList<qint64> integers;
        QList<Row> rows;
        m_database->forEach("SELECT v, rowid FROM anything WHERE rowid>? ORDER BY rowid", {0}, [&](const RowView &row) {
            QCOMPARE(row.columnCount(), 2);
            types << row.type(0);
            // bytes gives a view into the current row, which ends with the next step of the scan.
            // toByteArray copies what has to last.
            bytes << row.bytes(0).toByteArray();
            // Unlike Row::integer, which throws on another type, this gives 0. For that reason the
            // list expected below holds 7 for the second row and 0 for the rest, also for 2.5.
            integers << row.integer(0);
            // Makes a Row of its own from the current position. The rows are read after the scan
            // has ended.
            rows << row.row();
            // A value read at once agrees with the same value read piece by piece.
            const RowView::Cell cell = row.cell(0);
            QCOMPARE(cell.type, row.type(0));
            QCOMPARE(cell.bytes.toByteArray(), row.bytes(0).toByteArray());
            QCOMPARE(cell.integer, row.integer(0));
            QCOMPARE(cell.real, row.real(0));
        });
        using Type = SqlValue::Type;
        QCOMPARE(types, (QList<Type>{Type::Null, Type::Integer, Type::Real, Type::Text, Type::Blob, Type::Blob}));
        // NULL, numbers and the empty blob all give empty bytes, so the type is what tells them
        // apart.
        QCOMPARE(bytes, (QList<QByteArray>{{}, {}, {}, QByteArray("中文"), QByteArray("\0\xff", 2), {}}));
        QCOMPARE(integers, (QList<qint64>{0, 7, 0, 0, 0, 0}));
        QCOMPARE(rows.size(), 6);
        QCOMPARE(rows[3].text("v"), QStringLiteral("中文"));
        QCOMPARE(rows[4].integer("rowid"), 5);
        m_database->forEach("SELECT v FROM anything WHERE rowid=3", {}, [](const RowView &row) {
            QCOMPARE(row.cell(0).real, 2.5);
        });
    }

    // What the callback throws ends the scan and reaches the caller; the statement is run
    // afresh next time.
    void forEachStopsAtAThrow()
    {
        m_database->execute("INSERT INTO x (name) VALUES ('a'), ('b'), ('c')");
        const QString sql = QStringLiteral("SELECT name FROM x ORDER BY id");
        QStringList seen;
        QVERIFY_THROWS_EXCEPTION(std::runtime_error, m_database->forEach(sql, {}, [&seen](const RowView &row) {
            seen << QString::fromUtf8(row.bytes(0));
            // Throws at the second of three rows, so "c" must not be seen.
            if (seen.size() == 2)
                throw std::runtime_error("enough");
        }));
        QCOMPARE(seen, (QStringList{"a", "b"}));
        seen.clear();
        // The same text runs again after the throw. If the statement had kept its place, the scan
        // would start at "c" instead of "a".
        m_database->forEach(sql, {}, [&seen](const RowView &row) { seen << QString::fromUtf8(row.bytes(0)); });
        QCOMPARE(seen, (QStringList{"a", "b", "c"}));
    }

    void visitRowsHandsOverEveryRowInPlace()
    {
        m_database->execute("INSERT INTO anything (v) VALUES (NULL), (7), (2.5), ('中文'), (x'00ff'), (x'')");
        using Type = SqlValue::Type;
        QList<Type> types;
        QList<QByteArray> bytes;
        QList<qint64> rowids;
        double real = 0;
        // The select list and the part after FROM are passed separately, and the visitor gets one
        // cell per listed column. Binding 1 skips the NULL row, which leaves the rowids 2 to 6.
        m_database->visitRows("v, rowid", "anything WHERE rowid>?", {1}, [&](std::span<const RowView::Cell> row) {
            QCOMPARE(row.size(), size_t(2));
            types << row[0].type;
            bytes << row[0].bytes.toByteArray();
            rowids << row[1].integer;
            if (row[0].type == Type::Real)
                real = row[0].real;
        });
        QCOMPARE(types, (QList<Type>{Type::Integer, Type::Real, Type::Text, Type::Blob, Type::Blob}));
        QCOMPARE(bytes, (QList<QByteArray>{{}, {}, QByteArray("中文"), QByteArray("\0\xff", 2), {}}));
        QCOMPARE(rowids, (QList<qint64>{2, 3, 4, 5, 6}));
        QCOMPARE(real, 2.5);
        int visits = 0;
        // No rowid is above 6. An SQL aggregate gives one result even over no rows, so this checks
        // that the visitor is not called for that result.
        m_database->visitRows("v", "anything WHERE rowid>?", {6}, [&](std::span<const RowView::Cell>) { ++visits; });
        QCOMPARE(visits, 0);
    }

    // What the visitor throws ends the scan and reaches the caller as it was thrown; the
    // aggregate serves nothing but visitRows: not a nested scan, nor SQL that names it.
    void visitRowsStopsAtAThrowAndServesNothingElse()
    {
        m_database->execute("INSERT INTO x (name) VALUES ('a'), ('b'), ('c')");
        QStringList seen;
        const auto collect = [&seen](std::span<const RowView::Cell> row) { seen << QString::fromUtf8(row[0].bytes); };
        // Expects the tests' own exception type. An error turned into another type on the way, as
        // happens with functions made by createFunction, would not match.
        QVERIFY_THROWS_EXCEPTION(test::TestFailure,
                                 m_database->visitRows("name", "x", {}, [&](std::span<const RowView::Cell> row) {
                                     collect(row);
                                     if (seen.size() == 2)
                                         throw test::TestFailure("enough");
                                 }));
        QCOMPARE(seen, (QStringList{"a", "b"}));
        seen.clear();
        m_database->visitRows("name", "x", {}, collect);
        QCOMPARE(seen, (QStringList{"a", "b", "c"}));

        // The inner call throws inside the visitor of the outer one, and the outer call passes
        // that error on. The refusal therefore arrives here although it arose one level down.
        const auto nested = databaseErrorOf([&] {
            m_database->visitRows("name", "x", {}, [&](std::span<const RowView::Cell>) {
                m_database->visitRows("name", "x", {}, collect);
            });
        });
        QVERIFY(nested);
        QCOMPARE(nested->resultCode(), SQLITE_MISUSE);
        QVERIFY(databaseErrorOf([&] { m_database->fetchOne("SELECT kivora_visit_rows(name) FROM x"); }));
        // A database file may bring views and triggers along: they cannot call it.
        m_database->execute("CREATE VIEW visited AS SELECT kivora_visit_rows(name) FROM x");
        // Creating the view succeeds, because SQLite resolves the functions in a view when it is
        // used. "unsafe use" is SQLite's wording for a function that may be called from top-level
        // SQL but not from a view or trigger.
        const auto fromView = databaseErrorOf([&] { m_database->fetchOne("SELECT * FROM visited"); });
        QVERIFY(fromView);
        QVERIFY2(fromView->message().contains("unsafe use"), qPrintable(fromView->message()));
    }

    void customFunctionErrorsFailTheStatement()
    {
        // The return type is written out because the body has no return statement: it would be
        // deduced as void.
        m_database->createFunction("refuse", 1, Deterministic::Yes, [](const std::vector<SqlValue> &) -> SqlValue {
            throw std::runtime_error("the key is missing");
        });
        const auto error = databaseErrorOf([&] { m_database->execute("INSERT INTO x (name) VALUES (refuse(1))"); });
        QVERIFY(error);
        QCOMPARE(error->message(), QStringLiteral("the key is missing"));
        QCOMPARE(count("x"), 0);
    }

    void onlyDeterministicFunctionsServeInIndexes()
    {
        // Both functions share one body, so the Deterministic flag is the sole difference between
        // them.
        const auto identity = [](const std::vector<SqlValue> &arguments) { return arguments.at(0); };
        m_database->createFunction("pure", 1, Deterministic::Yes, identity);
        m_database->createFunction("impure", 1, Deterministic::No, identity);
        m_database->execute("CREATE INDEX byPure ON x (pure(name))");
        // The table is empty, so the refusal comes from the declared flag and not from a value
        // computed twice.
        const auto error = databaseErrorOf([&] { m_database->execute("CREATE INDEX byImpure ON x (impure(name))"); });
        QVERIFY(error);
        QVERIFY2(error->message().contains("non-deterministic"), qPrintable(error->message()));
    }

    // Statements are kept for the next run of the same text: each run starts from the first
    // row with its own arguments, also after a run that stopped early or failed.
    void repeatedStatementsStartAfresh()
    {
        const QString insert = QStringLiteral("INSERT INTO x (id, name) VALUES (?, ?)");
        m_database->execute(insert, {1, QStringLiteral("a")});
        m_database->execute(insert, {2, QStringLiteral("b")});
        // Breaks the primary key on purpose. The insert after it uses the same text and must not
        // inherit the failure or the old arguments.
        QVERIFY(databaseErrorOf([&] { m_database->execute(insert, {1, QStringLiteral("again")}); }));
        m_database->execute(insert, {3, QStringLiteral("c")});

        const QString names = QStringLiteral("SELECT name FROM x WHERE id >= ? ORDER BY id");
        // fetchOne takes the first of three matching rows and leaves the rest unread. The next run
        // has to start over with 2 in place of 1.
        QCOMPARE(m_database->fetchOne(names, {1})->text(0), QStringLiteral("a"));
        QCOMPARE(m_database->fetchOne(names, {2})->text(0), QStringLiteral("b"));
        const std::vector<Row> rows = m_database->fetchAll(names, {1});
        QCOMPARE(rows.size(), size_t(3));
        QCOMPARE(rows.back().text(0), QStringLiteral("c"));
    }

    // Texts of one length that end alike, run in turn and while another is running, each
    // keep their own statement.
    void repeatedTextsThatEndAlikeKeepTheirOwnStatements()
    {
        const QString tail = QStringLiteral(" AS value FROM x WHERE id >= ? ORDER BY id LIMIT 1");
        m_database->execute("INSERT INTO x (id, name) VALUES (1, 'a')");
        // The words have five letters each, hence "secnd", so the texts have equal length and
        // differ in those letters alone.
        const QStringList texts{QStringLiteral("SELECT 'first', name") + tail, QStringLiteral("SELECT 'secnd', name") + tail,
                                QStringLiteral("SELECT 'third', name") + tail};
        // From the second round on, each text has been run before, with the two others in between.
        for (int round = 0; round < 3; ++round) {
            for (const QString &text : texts)
                QCOMPARE(m_database->fetchOne(text, {1})->text(0), text.mid(8, 5));
        }
        // Runs the second text while the first is still in the middle of its scan. Mixing them up
        // would return the wrong word or disturb the outer scan.
        m_database->forEach(texts[0], {1}, [&](const RowView &) {
            QCOMPARE(m_database->fetchOne(texts[1], {1})->text(0), QStringLiteral("secnd"));
        });
        QCOMPARE(m_database->fetchOne(texts[0], {1})->text(0), QStringLiteral("first"));
    }

    // The meaning of SELECT * changes with the table while its text stays the same. A reused
    // statement has to pick up the new column, and the names read for the earlier run must not be
    // served again.
    void repeatedStatementFollowsSchemaChanges()
    {
        const QString everything = QStringLiteral("SELECT * FROM x");
        m_database->execute("INSERT INTO x (name) VALUES ('a')");
        QCOMPARE(m_database->fetchOne(everything)->columnNames(), (QStringList{"id", "name"}));
        m_database->execute("ALTER TABLE x ADD COLUMN grade INTEGER DEFAULT 3");
        const Row row = *m_database->fetchOne(everything);
        QCOMPARE(row.columnNames(), (QStringList{"id", "name", "grade"}));
        // The row was written before the column existed, so it shows the default.
        QCOMPARE(row.integer("grade"), 3);
    }

    // Every row change of a table, by a statement or a trigger, counts; rolled back too.
    void tableChangesCountEveryRowChange()
    {
        m_database->executeScript("CREATE TABLE log (entry);\n"
                                  "CREATE TRIGGER stamp AFTER INSERT ON x BEGIN\n"
                                  "  UPDATE x SET name = 'stamped' WHERE id = NEW.id;\n"
                                  "  INSERT INTO log VALUES (NEW.id);\n"
                                  "END");
        m_database->execute("INSERT INTO x (name) VALUES ('a')");
        m_database->execute("INSERT INTO x (name) VALUES ('b')");
        // An insert into x counts twice there, once for itself and once for the trigger's UPDATE,
        // and once in log. Two inserts make 4 and 2.
        QCOMPARE(m_database->tableChanges("x"), qint64(4));
        QCOMPARE(m_database->tableChanges("log"), qint64(2));
        m_database->execute("BEGIN");
        m_database->execute("DELETE FROM x WHERE id = 1");
        m_database->execute("ROLLBACK");
        // The DELETE adds one to the 4 from before, and ROLLBACK does not take it back. The number
        // is therefore a sign that something may have changed, not a count of rows.
        QCOMPARE(m_database->tableChanges("x"), qint64(5));
        QCOMPARE(m_database->tableChanges("anything"), qint64(0));
    }

    // The statements kept for the versions must leave no read open between calls: the other
    // connection's writes below would find the file locked.
    void versionsFollowOtherConnectionsAndTheSchema()
    {
        // A second connection to the same file, since SQLite's data version reacts to commits made
        // elsewhere and not to those of the connection that asks.
        Database other(m_database->path());
        const qint64 data = m_database->dataVersion();
        const qint64 schema = m_database->schemaVersion();
        m_database->execute("INSERT INTO x (name) VALUES ('own')");
        QCOMPARE(m_database->dataVersion(), data);
        other.execute("INSERT INTO x (name) VALUES ('other')");
        const qint64 afterOther = m_database->dataVersion();
        // Checked for being different, not greater: the data version tells change from no change
        // and its size has no meaning.
        QVERIFY(afterOther != data);
        QCOMPARE(m_database->schemaVersion(), schema);
        m_database->execute("CREATE TABLE own (v)");
        const qint64 ownSchema = m_database->schemaVersion();
        // The schema version is kept in the file and grows with each change of the schema, so it
        // shows the connection's own CREATE TABLE as well as the one by the other connection.
        QVERIFY(ownSchema > schema);
        other.execute("CREATE TABLE other (v)");
        QVERIFY(m_database->schemaVersion() > ownSchema);
        // A table created by the other connection is also a commit from elsewhere, so it moves
        // both numbers.
        QVERIFY(m_database->dataVersion() != afterOther);
    }
};

// The class with Q_OBJECT is declared in a .cpp file, so the output of moc has to be included
// here, where the class is complete.
KIVORA_REGISTER_TEST(DatabaseTest)
#include "DatabaseTest.moc"
