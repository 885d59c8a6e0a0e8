// Reading a search request: the keys, the signature, the Base64 query and
// the option values.
#include "SearchRequest.h"
#include "ServiceTestSupport.h"
#include "Signature.h"
#include "TempHome.h"

#include <QTest>

using namespace quorvel::service;
using namespace quorvel::service::test;

namespace {

// Gives the error code of a refused request, or a default-constructed QString when parsing yields
// criteria: std::get_if returns null if the variant holds the other type. An expected error of
// QString() in a row therefore means that the request must be accepted.
QString errorCodeOf(const QueryKeys& keys)
{
    const auto parsed = parseSearchRequest(keys);
    const auto* error = std::get_if<ServiceError>(&parsed);
    return error ? error->errorCode : QString();
}

// For requests that must parse. The check macros of Qt Test return from a void function and can't
// be used here, so an unexpected refusal ends the whole run through qFatal, with its message,
// before std::get could throw.
SearchCriteria criteriaOf(const QueryKeys& keys)
{
    const auto parsed = parseSearchRequest(keys);
    if (const auto* error = std::get_if<ServiceError>(&parsed))
        qFatal("unexpected error answer: %s", qPrintable(error->longMessage));
    return std::get<SearchCriteria>(parsed);
}

} // namespace

// Qt Test runs each private slot as a test. A slot ending in _data runs before the slot it is
// named after and supplies its rows, so the two names must be changed together.
class SearchRequestTest : public QObject
{
    Q_OBJECT

private slots:
    void sha1HexIsLowerCaseHex()
    {
        // The well-known SHA-1 test vector for "abc". The comparison heeds case, so a digest in
        // capitals would fail.
        QCOMPARE(sha1Hex(QStringLiteral("abc")), QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
    }

    void decodesRawQueryStrings_data()
    {
        QTest::addColumn<QByteArray>("raw");
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value");
        // Form decoding would turn this plus sign into a blank, but in the Base64 text of a query
        // it is a digit and must survive.
        QTest::newRow("plus stays a plus") << QByteArray("query=ab+c/d==") << "query"
                                           << "ab+c/d==";
        QTest::newRow("encoded plus") << QByteArray("query=ab%2Bc%2Fd%3D%3D") << "query"
                                      << "ab+c/d==";
        QTest::newRow("encoded blank") << QByteArray("priceMin=1%202") << "priceMin"
                                       << "1 2";
        // The text has to be split at the ampersands before percent signs are decoded. In the
        // other order %26 would end the value early and leave "x" instead of "x&y".
        QTest::newRow("encoded ampersand") << QByteArray("a=x%26y&b=2") << "a"
                                           << "x&y";
        QTest::newRow("encoded key") << QByteArray("site%49D=3") << "siteID"
                                     << "3";
        QTest::newRow("last of a repeated key") << QByteArray("c=1&c=2") << "c"
                                                << "2";
        // A bare name without an equals sign still counts as a key that is present.
        QTest::newRow("key without value") << QByteArray("customid=&x") << "x"
                                           << "";
        // Only the first equals sign separates key from value; later ones belong to the value, as
        // Base64 padding does.
        QTest::newRow("equals sign inside the value") << QByteArray("q=a=b") << "q"
                                                      << "a=b";
    }

    void decodesRawQueryStrings()
    {
        QFETCH(QByteArray, raw);
        QFETCH(QString, key);
        QFETCH(QString, value);
        const QueryKeys keys = decodeQueryKeys(raw);
        // Checked apart from the value, because value() gives an empty string for a missing key
        // too and could hide its absence.
        QVERIFY(keys.contains(key));
        QCOMPARE(keys.value(key), value);
    }

    void checksTheSignature_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<QString>("expectedError");
        QTest::newRow("as signed") << ""
                                   << "";
        QTest::newRow("hash in capitals") << "upper-hash"
                                          << "";
        // The altered text differs in one letter, ipad for ipod, and is still proper Base64, so
        // the refusal has to come from the signature and not from decoding.
        QTest::newRow("altered query") << "query" << error_codes::kBadSignature;
        QTest::newRow("altered key") << "securityKey" << error_codes::kBadSignature;
        // The page size is signed along with the query and the key, the three arguments of
        // requestSignature(); changing it alone must be noticed.
        QTest::newRow("altered page size") << "maxEntries" << error_codes::kBadSignature;
        QTest::newRow("altered hash") << "securityHash" << error_codes::kBadSignature;
    }

    void checksTheSignature()
    {
        QFETCH(QString, change);
        QFETCH(QString, expectedError);
        // The keys start out with a fitting hash. Each edit below changes one of them without
        // signing again, which is what makes the hash stale.
        QueryKeys keys = signedKeys(QStringLiteral("\"wholesale lot\" ipod -list"));
        if (change == QStringLiteral("upper-hash"))
            keys[QStringLiteral("securityHash")] = keys.value(QStringLiteral("securityHash")).toUpper();
        else if (change == QStringLiteral("query"))
            keys[QStringLiteral("query")] = QString::fromLatin1(QByteArray("\"wholesale lot\" ipad -list").toBase64());
        else if (change == QStringLiteral("securityKey"))
            keys[QStringLiteral("securityKey")] = QStringLiteral("123457");
        else if (change == QStringLiteral("maxEntries"))
            keys[QStringLiteral("maxEntries")] = QStringLiteral("50");
        else if (change == QStringLiteral("securityHash"))
            keys[QStringLiteral("securityHash")] = sha1Hex(QStringLiteral("forged"));
        QCOMPARE(errorCodeOf(keys), expectedError);
    }

    void answersBadRequestsWithAnError_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("value"); // "<remove>" drops the key
        QTest::addColumn<QString>("expectedError");
        const QString remove = QStringLiteral("<remove>");
        // A missing key is reported as such even when it is the hash or the security key, and not
        // as a bad signature.
        QTest::newRow("no query") << "query" << remove << error_codes::kMissingParameter;
        QTest::newRow("no page size") << "maxEntries" << remove << error_codes::kMissingParameter;
        QTest::newRow("no hash") << "securityHash" << remove << error_codes::kMissingParameter;
        QTest::newRow("no key") << "securityKey" << remove << error_codes::kMissingParameter;
        // From here on the rows change keys that the signature does not cover. The hash still
        // fits, so parsing gets as far as the option and answers with kBadValue.
        QTest::newRow("unknown site") << "siteID"
                                      << "77" << error_codes::kBadValue;
        QTest::newRow("empty site") << "siteID"
                                    << "" << error_codes::kBadValue;
        QTest::newRow("price not a number") << "priceMin"
                                            << "cheap" << error_codes::kBadValue;
        QTest::newRow("negative price") << "priceMax"
                                        << "-3" << error_codes::kBadValue;
        QTest::newRow("unknown listing type") << "itemType"
                                              << "Lottery" << error_codes::kBadValue;
        QTest::newRow("unknown sort") << "itemSort"
                                      << "Random" << error_codes::kBadValue;
        QTest::newRow("unknown payment") << "paymentMethod"
                                         << "Cheque" << error_codes::kBadValue;
        QTest::newRow("category not a number") << "categoryID"
                                               << "-1x" << error_codes::kBadValue;
        QTest::newRow("description flag") << "descriptionSearch"
                                          << "Maybe" << error_codes::kBadValue;
        QTest::newRow("optional keys may be left out") << "itemSort" << remove << QString();
        QTest::newRow("empty price means none") << "priceMin"
                                                << "" << QString();
    }

    void answersBadRequestsWithAnError()
    {
        QFETCH(QString, key);
        QFETCH(QString, value);
        QFETCH(QString, expectedError);
        QueryKeys keys = signedKeys(QStringLiteral("ipod"));
        if (value == QStringLiteral("<remove>"))
            keys.remove(key);
        else
            keys.insert(key, value);
        QCOMPARE(errorCodeOf(keys), expectedError);
    }

    void refusesUndecodableOrEmptyQueries_data()
    {
        QTest::addColumn<QString>("query");
        QTest::newRow("not base64") << "!!!!";
        QTest::newRow("empty") << "";
        // An exclusion alone names nothing to look for and is refused, unless a category is given
        // as well; see aCategoryAloneIsASearch().
        QTest::newRow("only exclusions") << QString::fromLatin1(QByteArray("-list").toBase64());
        // The letter A is a valid Base64 digit, so the row is about length: four characters, one
        // whole Base64 group, beyond the limit.
        QTest::newRow("too long") << QString(kMaxQueryLength + 4, QLatin1Char('A'));
    }

    void refusesUndecodableOrEmptyQueries()
    {
        QFETCH(QString, query);
        QueryKeys keys = signedKeys(QString());
        keys.insert(QStringLiteral("query"), query);
        // signedKeys() encodes the keywords it is given, so a raw query has to be put in
        // afterwards and signed by hand. Key and page size must repeat the ones signedKeys() uses,
        // or the signature error would hide the one under test.
        keys.insert(QStringLiteral("securityHash"),
                    requestSignature(query, QStringLiteral("123456"), QStringLiteral("100")));
        const QString code = errorCodeOf(keys);
        QVERIFY2(code == error_codes::kBadQuery || code == error_codes::kTooLarge, qPrintable(code));
    }

    void aCategoryAloneIsASearch()
    {
        QueryKeys keys = signedKeys(QStringLiteral("-list"));
        // Added after signing, which is allowed because the category is not part of the signature.
        keys.insert(QStringLiteral("categoryID"), QStringLiteral("42"));
        QCOMPARE(criteriaOf(keys).categoryId, std::optional<int>(42));
    }

    void readsTheOptions()
    {
        // The keywords contain a literal %20 inside the Base64 text. It comes out as a blank
        // below, so the text is percent-decoded once more after the Base64 step.
        QueryKeys keys = signedKeys(QStringLiteral("\"wholesale lot\" ipod%20nano -list"), QStringLiteral("7"),
                                    QStringLiteral("500"));
        keys.insert(QStringLiteral("descriptionSearch"), QStringLiteral("True"));
        keys.insert(QStringLiteral("siteID"), QStringLiteral("3"));
        keys.insert(QStringLiteral("paymentMethod"), QStringLiteral("PayPal"));
        // A lone comma is read as the decimal sign, giving 12.5. In the next price a point follows
        // the comma, so the comma only groups thousands and the result is 1234.5.
        keys.insert(QStringLiteral("priceMin"), QStringLiteral("12,50"));
        keys.insert(QStringLiteral("priceMax"), QStringLiteral("1,234.5"));
        keys.insert(QStringLiteral("itemSort"), QStringLiteral("StartDate"));
        keys.insert(QStringLiteral("itemType"), QStringLiteral("FixedPricedItem"));
        const SearchCriteria c = criteriaOf(keys);
        QCOMPARE(c.keywordText, QStringLiteral("\"wholesale lot\" ipod nano -list"));
        // The quoted phrase counts as one term, followed by ipod, nano and the excluded list.
        QCOMPARE(c.keywords.terms().size(), 4);
        QVERIFY(c.searchDescription);
        QCOMPARE(c.siteId, 3);
        QVERIFY(c.payPalOnly);
        QCOMPARE(c.priceMin, std::optional<double>(12.5));
        QCOMPARE(c.priceMax, std::optional<double>(1234.5));
        QCOMPARE(c.sort, SortOrder::NewlyListed);
        QCOMPARE(c.itemType, ItemTypeFilter::FixedPriceOnly);
        // The request asked for 500 entries; a page size above the maximum is lowered, not
        // refused.
        QCOMPARE(c.maxEntries, kMaxEntriesPerPage);
    }

    void acceptsAFormEncodedPlusSign()
    {
        // "ab>" encodes to "YWI+"; a client that form-encodes turns the plus
        // sign into a blank.
        QueryKeys keys = signedKeys(QStringLiteral("ab>"));
        // Makes sure that the sample really holds a plus sign; without one the replacement below
        // would change nothing and the test would prove nothing.
        QVERIFY(keys.value(QStringLiteral("query")).contains(QLatin1Char('+')));
        // The hash was made over the text with the plus sign, so the parser has to turn the blank
        // back before it checks the signature.
        keys[QStringLiteral("query")].replace(QLatin1Char('+'), QLatin1Char(' '));
        QCOMPARE(criteriaOf(keys).keywordText, QStringLiteral("ab>"));
    }

    void keywordsInAnotherCharacterSetStayReadable()
    {
        // A lone 0xE9 at the end is an unfinished UTF-8 sequence. The parser has to fall back to
        // Latin-1 here, where the byte is an accented e, instead of yielding a replacement
        // character.
        const QString query = QString::fromLatin1(QByteArray("caf\xe9").toBase64()); // Latin-1, not UTF-8
        QueryKeys keys = signedKeys(QString());
        keys.insert(QStringLiteral("query"), query);
        keys.insert(QStringLiteral("securityHash"),
                    requestSignature(query, QStringLiteral("123456"), QStringLiteral("100")));
        QCOMPARE(criteriaOf(keys).keywordText, QStringLiteral("caf\u00e9"));
    }
};

// The .moc file has to be included below because the Q_OBJECT class is defined in this .cpp file
// and its generated code needs to see that definition.
QUORVEL_TEST_MAIN(SearchRequestTest)
#include "tst_service_request.moc"
