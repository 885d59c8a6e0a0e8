#pragma once

#include <QApplication>
#include <QFont>
#include <QTest>

namespace quorvel::test {

// The point sizes a window's texts must fit at, as a test's data column
// "pointSize": a small desktop font, a larger one and a large one.
inline void addFontSizeRows()
{
    QTest::addColumn<int>("pointSize");
    QTest::newRow("9 pt") << 9;
    QTest::newRow("13 pt") << 13;
    QTest::newRow("18 pt") << 18;
}

// The application's font at another point size while it lives.
class ApplicationFontSize
{
public:
    explicit ApplicationFontSize(int pointSize) : m_before(QApplication::font())
    {
        QFont font = m_before;
        font.setPointSize(pointSize);
        QApplication::setFont(font);
    }
    ~ApplicationFontSize() { QApplication::setFont(m_before); }
    ApplicationFontSize(const ApplicationFontSize&) = delete;
    ApplicationFontSize& operator=(const ApplicationFontSize&) = delete;

private:
    const QFont m_before;
};

} // namespace quorvel::test
