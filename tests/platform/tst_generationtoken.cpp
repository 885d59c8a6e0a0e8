/*
 * Draws 2000 tokens in one loop, checking the length and characters of each as it comes. Two sets
 * and a letter count gathered on the way are judged after the loop.
 */
#include "TempHome.h"
#include "base/GenerationToken.h"

#include <QSet>
#include <QTest>

using namespace quorvel;

class TestGenerationToken : public QObject
{
    Q_OBJECT

private slots:
    void shapeAndSpread();
};

void TestGenerationToken::shapeAndSpread()
{
    constexpr int kDraws = 2000;
    QSet<QString> tokens;
    QSet<QChar> seen;
    int letters = 0;
    for (int i = 0; i < kDraws; ++i) {
        const QString token = generationToken();
        QCOMPARE(token.size(), 12);
        for (const QChar c : token) {
            const bool letter = c >= QLatin1Char('A') && c <= QLatin1Char('Z');
            const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
            QVERIFY2(letter || digit, qPrintable(token));
            letters += letter ? 1 : 0;
            seen.insert(c);
        }
        tokens.insert(token);
    }
    // Calls made within the same instant still differ.
    QCOMPARE(tokens.size(), kDraws);
    // Every letter and digit turns up, letters about as often as digits.
    QCOMPARE(seen.size(), 36);
    // The share is taken over 24000 characters. Drawing evenly from all 36 characters would give
    // 26/36, about 0.72, so the bounds fit only a source that favours neither letters nor digits.
    const double letterShare = double(letters) / (kDraws * 12);
    QVERIFY2(letterShare > 0.45 && letterShare < 0.55, qPrintable(QString::number(letterShare)));
}

QUORVEL_TEST_MAIN(TestGenerationToken)
#include "tst_generationtoken.moc"
