#pragma once

#include "TempHome.h"
#include "results/WebEngineSetup.h"

#include <QApplication>
#include <QtTest>

// Entry point of widget tests whose windows hold a web view: the web engine
// is set up as the program does before the application exists, and its
// sandbox does not run in the test environment.
#define QUORVEL_TEST_WEBENGINE_MAIN(TestObject)                                                                        \
    int main(int argc, char** argv)                                                                                    \
    {                                                                                                                  \
        quorvel::test::TempHome home;                                                                                  \
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--no-sandbox");                                                         \
        qputenv("QTWEBENGINE_DISABLE_SANDBOX", "1");                                                                   \
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))                                                            \
            qputenv("QT_QPA_PLATFORM", "offscreen");                                                                   \
        quorvel::prepareWebEngine();                                                                                   \
        QApplication app(argc, argv);                                                                                  \
        TestObject tc;                                                                                                 \
        return QTest::qExec(&tc, argc, argv);                                                                          \
    }
