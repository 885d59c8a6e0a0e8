// Build-time tool: writes the empty template database from the schema file.
// Usage: quorvel-make-template <schema.sql> <output file>

#include <QCoreApplication>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTextStream>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    QTextStream err(stderr);
    if (args.size() != 3) {
        err << "usage: quorvel-make-template <schema.sql> <output>\n";
        return 2;
    }
    QFile schema(args[1]);
    if (!schema.open(QIODevice::ReadOnly)) {
        err << "cannot read " << args[1] << "\n";
        return 1;
    }
    const QString text = QString::fromUtf8(schema.readAll());
    QFile::remove(args[2]);
    int failures = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(args[2]);
        if (!db.open()) {
            err << db.lastError().text() << "\n";
            return 1;
        }
        QSqlQuery query(db);
        for (QString statement : text.split(QLatin1Char(';'))) {
            // Drop comment lines, then skip what is left empty.
            QStringList lines = statement.split(QLatin1Char('\n'));
            lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QStringLiteral("--")); });
            statement = lines.join(QLatin1Char('\n')).trimmed();
            if (statement.isEmpty())
                continue;
            if (!query.exec(statement)) {
                err << query.lastError().text() << "\n" << statement << "\n";
                ++failures;
            }
        }
        query.exec(QStringLiteral("VACUUM"));
        db.close();
    }
    QSqlDatabase::removeDatabase(QStringLiteral("template"));
    return failures == 0 ? 0 : 1;
}
