#pragma once

#include <QString>
#include <QTemporaryDir>

namespace quorvel::test {

// Points HOME and the XDG folders at a fresh temporary folder for the life of
// the object, so a test never reads or writes the user's own settings or data.
// Create it before the application object: Qt reads these at first use.
class TempHome
{
public:
    TempHome();
    TempHome(const TempHome&) = delete;
    TempHome& operator=(const TempHome&) = delete;

    QString path() const { return m_dir.path(); }
    // The folder the program uses as its data folder under this HOME.
    QString dataFolder() const;

private:
    QTemporaryDir m_dir;
};

} // namespace quorvel::test

// Test entry points that set up a temporary HOME before the application.
#define QUORVEL_TEST_MAIN(TestObject)                                                                                  \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        quorvel::test::TempHome home;                                                                                  \
        QCoreApplication app(argc, argv);                                                                              \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }

#define QUORVEL_TEST_GUI_MAIN(TestObject)                                                                              \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        quorvel::test::TempHome home;                                                                                  \
        QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);                                                    \
        QApplication app(argc, argv);                                                                                  \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
