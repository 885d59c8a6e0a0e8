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
    // Built under a name of its own and renamed at the end, so two build steps
    // that ask for the template at once never see a half-written file.
    const QString target = args[2];
    const QString work = target + QStringLiteral(".") + QString::number(QCoreApplication::applicationPid());
    QFile::remove(work);
    int failures = 0;
    {
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), QStringLiteral("template"));
        db.setDatabaseName(work);
        if (!db.open()) {
            err << db.lastError().text() << "\n";
            return 1;
        }
        QSqlQuery query(db);
        // Comment lines go first: they may hold semicolons.
        QStringList lines = text.split(QLatin1Char('\n'));
        lines.removeIf([](const QString& line) { return line.trimmed().startsWith(QStringLiteral("--")); });
        const QStringList statements = lines.join(QLatin1Char('\n')).split(QLatin1Char(';'));
        for (const QString& raw : statements) {
            const QString statement = raw.trimmed();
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
    if (failures != 0) {
        QFile::remove(work);
        return 1;
    }
    QFile::remove(target);
    if (!QFile::rename(work, target) && !QFile::exists(target)) {
        err << "cannot write " << target << "\n";
        return 1;
    }
    QFile::remove(work);
    return 0;
}
