// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "updates/VersionFeed.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTest>

using namespace tesserine;

namespace {

const QStringList english{QStringLiteral("english"), QStringLiteral("en")};
const QStringList italian{QStringLiteral("italian"), QStringLiteral("italiano"), QStringLiteral("it")};

ProductLinkConfiguration links()
{
    ProductLinkConfiguration configuration;
    configuration.website = QStringLiteral("https://tesserine.app/");
    configuration.downloads = QStringLiteral("https://tesserine.app/download");
    configuration.versionFeed = QStringLiteral("https://tesserine.app/updates/version.txt");
    configuration.siteRoots = {QStringLiteral("https://tesserine.app"), QStringLiteral("https://tesserine.org")};
    configuration.allowedHosts = {QStringLiteral("tesserine.app"), QStringLiteral("www.tesserine.app"),
                                  QStringLiteral("tesserine.org"), QStringLiteral("www.tesserine.org")};
    return configuration;
}

// What the tag expression itself finds.
std::optional<QString> expressionResult(const QString &name, const QString &text)
{
    const QRegularExpression expression(QStringLiteral("<\\s*") + name + QStringLiteral("\\s*>([\\s\\S]*?)<\\s*/\\s*") +
                                            name + QStringLiteral("\\s*>"),
                                        QRegularExpression::CaseInsensitiveOption);
    const QRegularExpressionMatch match = expression.match(text);
    if (!match.hasMatch())
        return std::nullopt;
    return match.captured(1);
}

QString describe(const std::optional<QString> &value)
{
    return value ? QLatin1Char('"') + *value + QLatin1Char('"') : QStringLiteral("none");
}

QString offerText(const std::optional<VersionCheckOffer> &offer)
{
    if (!offer)
        return QString();
    return offer->sentence + QLatin1Char('|') + offer->button + QLatin1Char('|') + offer->url.toString();
}

} // namespace

class TestVersionFeed : public QObject {
    Q_OBJECT

private slots:
    void extractTag_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("text");
        QTest::addColumn<bool>("found");
        QTest::addColumn<QString>("value");
        const auto row = [](const char *title, const char *name, const QString &text, const char *value) {
            QTest::newRow(title) << QString::fromUtf8(name) << text << (value != nullptr)
                                 << (value ? QString::fromUtf8(value) : QString());
        };
        row("mixed case, spaces kept", "lastversion", QStringLiteral("<LastVersion> 2.3.1 </LASTVERSION>"), " 2.3.1 ");
        row("spaces inside the brackets", "lastversion", QStringLiteral("< lastversion\t>2< /\n lastversion  >"), "2");
        row("content over lines with tags", "infotext", QStringLiteral("x<infotext>\n<en>New</en>\n</infotext>"),
            "\n<en>New</en>\n");
        row("first opening tag wins", "a", QStringLiteral("<a>1</a><a>2</a>"), "1");
        row("nearest closing tag ends it", "a", QStringLiteral("<a>x<a>y</a>z</a>"), "x<a>y");
        row("unclosed first, pair later", "a", QStringLiteral("<a>x <a>y</a>"), "x <a>y");
        row("empty content", "a", QStringLiteral("<a></a>"), "");
        row("no closing tag", "a", QStringLiteral("<a>x<a>y"), nullptr);
        row("closing before opening only", "a", QStringLiteral("</a><a>x"), nullptr);
        row("longer name is another tag", "title", QStringLiteral("<titletext>x</titletext>"), nullptr);
        row("closing of a longer name", "title", QStringLiteral("<title>x</titles></title>"), "x</titles>");
        row("Kelvin sign folds to k", "key", QStringLiteral("<\u212Aey>v</KEY>"), "v");
        row("long s folds to s", "store", QStringLiteral("<\u017Ftore>v</store>"), "v");
        row("no-break space is not white space", "a", QStringLiteral("<\u00A0a>v</a>"), nullptr);
        row("slash needs its own bracket", "a", QStringLiteral("<a>v/a>"), nullptr);
        row("text outside the BMP", "a", QStringLiteral("<a>\U0001F600</a>"), "\U0001F600");
        row("empty name", "", QStringLiteral("x< >v</>"), "v");
        row("pattern name: dot is any character", "t.tle", QStringLiteral("<title>x</title>"), "x");
        row("pattern name that does not compile", "(", QStringLiteral("<(>x</(>"), nullptr);
    }
    void extractTag()
    {
        QFETCH(QString, name);
        QFETCH(QString, text);
        QFETCH(bool, found);
        QFETCH(QString, value);
        const std::optional<QString> result = tesserine::extractTag(name, text);
        QCOMPARE(describe(result), describe(found ? std::optional<QString>(value) : std::nullopt));
        QCOMPARE(describe(result), describe(expressionResult(name, text)));
    }

    void extractTagIsNoneInBrokenUtf16()
    {
        QString text = QStringLiteral("<a>x</a>");
        text.insert(4, QChar(0xD800));
        QCOMPARE(describe(tesserine::extractTag(QStringLiteral("a"), text)), QStringLiteral("none"));
        QCOMPARE(describe(expressionResult(QStringLiteral("a"), text)), QStringLiteral("none"));
    }

    // Short texts over the characters that matter to the expression, compared with it directly.
    void extractTagAgreesWithTheExpressionOnRandomTexts()
    {
        const QList<QChar> alphabet{u'<', u'>', u'/', u' ', u'\n', u'a', u'A', u'b', u's', QChar(0x017F), u'x'};
        const QStringList names{QStringLiteral("a"), QStringLiteral("ab"), QStringLiteral("s"), QString()};
        QRandomGenerator random(21);
        for (int round = 0; round < 20000; ++round) {
            QString text;
            const int length = random.bounded(24);
            for (int i = 0; i < length; ++i)
                text.append(alphabet[random.bounded(alphabet.size())]);
            const QString &name = names[random.bounded(names.size())];
            const QString expected = describe(expressionResult(name, text));
            const QString actual = describe(tesserine::extractTag(name, text));
            if (actual != expected)
                QFAIL(qPrintable(
                    QStringLiteral("name \"%1\", text \"%2\": %3, expression %4").arg(name, text, actual, expected)));
        }
    }

    void decodedFeedText_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("valid");
        QTest::newRow("UTF-8") << QByteArray("<lastversion>2</lastversion> caf\xc3\xa9") << true;
        QTest::newRow("empty") << QByteArray() << true;
        QTest::newRow("Latin-1 byte") << QByteArray("caf\xe9") << false;
        QTest::newRow("cut in a sequence") << QByteArray("caf\xc3") << false;
        QTest::newRow("encoded surrogate") << QByteArray("\xed\xa0\x80") << false;
    }
    void decodedFeedText()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, valid);
        const std::optional<QString> text = tesserine::decodedFeedText(bytes);
        QCOMPARE(text.has_value(), valid);
        if (text)
            QCOMPARE(text->toUtf8(), bytes);
    }

    void languageTags_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<QStringList>("tags");
        QTest::newRow("it") << QStringLiteral("it") << italian;
        QTest::newRow("it-IT") << QStringLiteral("it-IT") << italian;
        QTest::newRow("IT_ch") << QStringLiteral("IT_ch") << italian;
        QTest::newRow("fr-CA") << QStringLiteral("fr-CA")
                               << QStringList{QStringLiteral("french"), QStringLiteral("fr")};
        QTest::newRow("de_DE") << QStringLiteral("de_DE")
                               << QStringList{QStringLiteral("german"), QStringLiteral("de")};
        QTest::newRow("es") << QStringLiteral("es") << QStringList{QStringLiteral("spanish"), QStringLiteral("es")};
        QTest::newRow("ja") << QStringLiteral("ja") << QStringList{QStringLiteral("japanese"), QStringLiteral("ja")};
        QTest::newRow("pt-BR") << QStringLiteral("pt-BR") << english;
        QTest::newRow("en") << QStringLiteral("en") << english;
        QTest::newRow("empty") << QString() << english;
        QTest::newRow("only the prefix counts") << QStringLiteral("ita") << english;
    }
    void languageTags()
    {
        QFETCH(QString, code);
        QFETCH(QStringList, tags);
        QCOMPARE(tesserine::languageTags(code), tags);
    }

    void localizedValue_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("value"); // empty for none
        QTest::newRow("only english, read in Italian")
            << QStringLiteral("<english>New look</english>") << italian << QStringLiteral("New look");
        QTest::newRow("empty it beats filled english")
            << QStringLiteral("<it></it><english>New</english>") << italian << QString();
        QTest::newRow("list order, not text order")
            << QStringLiteral("<it>B</it><italiano>A</italiano>") << italian << QStringLiteral("A");
        QTest::newRow("short english tag")
            << QStringLiteral(" <EN>  Hello\n</en> ") << italian << QStringLiteral("Hello");
        QTest::newRow("plain text stands for itself")
            << QStringLiteral("\n  Faster search \n") << italian << QStringLiteral("Faster search");
        QTest::newRow("only another language") << QStringLiteral("<fr>Bonjour</fr>") << italian << QString();
        QTest::newRow("white space only") << QStringLiteral(" \n ") << english << QString();
        QTest::newRow("german first, english after")
            << QStringLiteral("<en>Hi</en><de>Hallo</de>")
            << QStringList{QStringLiteral("german"), QStringLiteral("de")} << QStringLiteral("Hallo");
    }
    void localizedValue()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, languages);
        QFETCH(QString, value);
        QCOMPARE(tesserine::localizedValue(text, languages).value_or(QString()), value);
    }

    void versionComponents_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QList<qint64>>("components");
        QTest::newRow("2.10") << QStringLiteral("2.10") << QList<qint64>{2, 10};
        QTest::newRow("1.2b3") << QStringLiteral("1.2b3") << QList<qint64>{1, 2};
        QTest::newRow("1..5") << QStringLiteral("1..5") << QList<qint64>{1, 5};
        QTest::newRow("letter first") << QStringLiteral("beta") << QList<qint64>{0};
        QTest::newRow("empty") << QString() << QList<qint64>{};
        QTest::newRow("trimmed") << QStringLiteral(" 2.3.1\n") << QList<qint64>{2, 3, 1};
        QTest::newRow("largest 64-bit") << QStringLiteral("9223372036854775807") << QList<qint64>{9223372036854775807};
        QTest::newRow("beyond 64 bits") << QStringLiteral("9223372036854775808.1") << QList<qint64>{0, 1};
        QTest::newRow("superscript is a number, not decimal") << QStringLiteral("2\u00B2.1") << QList<qint64>{0, 1};
        QTest::newRow("Arabic-Indic digit") << QStringLiteral("1.\u0663") << QList<qint64>{1, 0};
    }
    void versionComponents()
    {
        QFETCH(QString, version);
        QFETCH(QList<qint64>, components);
        QCOMPARE(tesserine::versionComponents(version), components);
    }

    void isNewer_data()
    {
        QTest::addColumn<QString>("latest");
        QTest::addColumn<QString>("current");
        QTest::addColumn<bool>("newer");
        QTest::newRow("2.10 > 2.9") << QStringLiteral("2.10") << QStringLiteral("2.9") << true;
        QTest::newRow("2.9 < 2.10") << QStringLiteral("2.9") << QStringLiteral("2.10") << false;
        QTest::newRow("2.0 = 2") << QStringLiteral("2.0") << QStringLiteral("2") << false;
        QTest::newRow("2 = 2.0") << QStringLiteral("2") << QStringLiteral("2.0") << false;
        QTest::newRow("2.0.1 > 2.0") << QStringLiteral("2.0.1") << QStringLiteral("2.0") << true;
        QTest::newRow("1.2b3 = 1.2") << QStringLiteral("1.2b3") << QStringLiteral("1.2") << false;
        QTest::newRow("1.3 > 1.2b3") << QStringLiteral("1.3") << QStringLiteral("1.2b3") << true;
        QTest::newRow("1..5 = 1.5") << QStringLiteral("1..5") << QStringLiteral("1.5") << false;
        QTest::newRow("equal") << QStringLiteral("0.1.0") << QStringLiteral("0.1.0") << false;
        QTest::newRow("major wins over minor") << QStringLiteral("3.0") << QStringLiteral("2.99") << true;
    }
    void isNewer()
    {
        QFETCH(QString, latest);
        QFETCH(QString, current);
        QFETCH(bool, newer);
        QCOMPARE(tesserine::isNewer(latest, current), newer);
    }

    void checkedFeedURL_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<bool>("accepted");
        QTest::newRow("https on the home domain") << QStringLiteral("https://tesserine.app/download/2.3") << true;
        QTest::newRow("www host, upper-case scheme and host")
            << QStringLiteral("HTTPS://WWW.Tesserine.ORG/get") << true;
        QTest::newRow("with a port") << QStringLiteral("https://tesserine.app:8443/") << true;
        QTest::newRow("plain http") << QStringLiteral("http://tesserine.app/download") << false;
        QTest::newRow("user name") << QStringLiteral("https://user@tesserine.app/download") << false;
        QTest::newRow("user and password") << QStringLiteral("https://user:secret@tesserine.app/") << false;
        QTest::newRow("other host") << QStringLiteral("https://example.com/tesserine.app") << false;
        QTest::newRow("allowed name as a subdomain") << QStringLiteral("https://tesserine.app.example.com/") << false;
        QTest::newRow("subdomain of an allowed host") << QStringLiteral("https://get.tesserine.app/") << false;
        QTest::newRow("no host") << QStringLiteral("https:///download") << false;
        QTest::newRow("does not parse") << QStringLiteral("https://tesserine .app/") << false;
        QTest::newRow("other scheme") << QStringLiteral("file:///etc/passwd") << false;
        QTest::newRow("empty") << QString() << false;
    }
    void checkedFeedURL()
    {
        QFETCH(QString, address);
        QFETCH(bool, accepted);
        const std::optional<QUrl> url = tesserine::checkedFeedURL(address, links());
        QCOMPARE(url.has_value(), accepted);
    }

    void normalizedDownloadAddress_data()
    {
        QTest::addColumn<QString>("address");
        QTest::addColumn<QString>("normalized");
        const QString downloads = links().downloads;
        QTest::newRow("home page with slash") << QStringLiteral("https://tesserine.app/") << downloads;
        QTest::newRow("home page without slash") << QStringLiteral("https://tesserine.app") << downloads;
        QTest::newRow("other domain, any case, spaces") << QStringLiteral("  HTTPS://Tesserine.Org/\n") << downloads;
        QTest::newRow("only one slash is dropped")
            << QStringLiteral("https://tesserine.app//") << QStringLiteral("https://tesserine.app//");
        QTest::newRow("www is not a site root")
            << QStringLiteral("https://www.tesserine.app/") << QStringLiteral("https://www.tesserine.app/");
        QTest::newRow("other page keeps its slash")
            << QStringLiteral(" https://tesserine.app/get/ ") << QStringLiteral("https://tesserine.app/get/");
    }
    void normalizedDownloadAddress()
    {
        QFETCH(QString, address);
        QFETCH(QString, normalized);
        QCOMPARE(tesserine::normalizedDownloadAddress(address, links()), normalized);
    }

    void parseFeed_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("languages");
        QTest::addColumn<QString>("version"); // empty: no feed
        QTest::addColumn<QString>("download");
        QTest::addColumn<QString>("title");
        QTest::addColumn<QString>("info");
        QTest::addColumn<QString>("offer"); // sentence|button|url

        const QString store = QStringLiteral("<store><enabled>on</enabled><title><english>Rate us</english>"
                                             "<italian>Votaci</italian></title><button>Rate</button>"
                                             "<url>https://tesserine.app/rate</url></store>");
        const QString rateOffer = QStringLiteral("Rate us|Rate|https://tesserine.app/rate");
        QTest::newRow("complete feed")
            << QStringLiteral("<lastversion>2.3.1</lastversion>\n<downloadurl>https://tesserine.app/get/2.3.1"
                              "</downloadurl>\n<titletext><english>Tesserine 2.3</english></titletext>\n"
                              "<infotext>\n<en>Faster board.</en>\n</infotext>\n") +
                   store
            << english << QStringLiteral("2.3.1") << QStringLiteral("https://tesserine.app/get/2.3.1")
            << QStringLiteral("Tesserine 2.3") << QStringLiteral("Faster board.") << rateOffer;
        QTest::newRow("Italian reading") << QStringLiteral("<lastversion>2</lastversion>") + store << italian
                                         << QStringLiteral("2") << QString() << QString() << QString()
                                         << QStringLiteral("Votaci|Rate|https://tesserine.app/rate");
        QTest::newRow("mixed-case version tag with spaces")
            << QStringLiteral("<LastVersion>  2.10 \n</LASTVERSION >") << english << QStringLiteral("2.10") << QString()
            << QString() << QString() << QString();
        QTest::newRow("no version: an error page")
            << QStringLiteral("<html><title>404 Not Found</title></html>") << english << QString() << QString()
            << QString() << QString() << QString();
        QTest::newRow("empty version") << QStringLiteral("<lastversion>  </lastversion>") << english << QString()
                                       << QString() << QString() << QString() << QString();
        QTest::newRow("home page as download address")
            << QStringLiteral("<lastversion>3</lastversion><downloadurl> https://tesserine.app/ </downloadurl>")
            << english << QStringLiteral("3") << links().downloads << QString() << QString() << QString();
        QTest::newRow("http download address refused")
            << QStringLiteral("<lastversion>3</lastversion><downloadurl>http://tesserine.app/get</downloadurl>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("download address on another host refused")
            << QStringLiteral("<lastversion>3</lastversion><downloadurl>https://example.com/get</downloadurl>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("plain title, empty Italian title beats English")
            << QStringLiteral("<lastversion>3</lastversion><titletext> Big update </titletext>"
                              "<infotext><it></it><english>Notes</english></infotext>")
            << italian << QStringLiteral("3") << QString() << QStringLiteral("Big update") << QString() << QString();
        QTest::newRow("enabled Yes with spaces")
            << QStringLiteral("<lastversion>3</lastversion><store><enabled> Yes </enabled><title>Share</title>"
                              "<button>Go</button><url>https://www.tesserine.org/share</url></store>")
            << english << QStringLiteral("3") << QString() << QString() << QString()
            << QStringLiteral("Share|Go|https://www.tesserine.org/share");
        QTest::newRow("enabled no")
            << QStringLiteral("<lastversion>3</lastversion><store><enabled>no</enabled><title>Share</title>"
                              "<button>Go</button><url>https://tesserine.app/share</url></store>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("enabled missing") << QStringLiteral(
                                                "<lastversion>3</lastversion><store><title>Share</title>"
                                                "<button>Go</button><url>https://tesserine.app/share</url></store>")
                                         << english << QStringLiteral("3") << QString() << QString() << QString()
                                         << QString();
        QTest::newRow("promo without store")
            << QStringLiteral("<lastversion>3</lastversion><promo><enabled>1</enabled><title>Try Pro</title>"
                              "<button>See</button><url>https://tesserine.app/pro</url></promo>")
            << english << QStringLiteral("3") << QString() << QString() << QString()
            << QStringLiteral("Try Pro|See|https://tesserine.app/pro");
        QTest::newRow("disabled store hides the promo")
            << QStringLiteral("<lastversion>3</lastversion><store><enabled>off</enabled></store>"
                              "<promo><enabled>true</enabled><title>Try Pro</title>"
                              "<button>See</button><url>https://tesserine.app/pro</url></promo>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("offer with an empty button")
            << QStringLiteral("<lastversion>3</lastversion><store><enabled>on</enabled><title>Share</title>"
                              "<button><en> </en></button><url>https://tesserine.app/share</url></store>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("offer link on another host")
            << QStringLiteral("<lastversion>3</lastversion><store><enabled>on</enabled><title>Share</title>"
                              "<button>Go</button><url>https://example.com/share</url></store>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
        QTest::newRow("offer tags are read inside the block only")
            << QStringLiteral("<lastversion>3</lastversion><title>Outside</title><store><enabled>on</enabled>"
                              "<button>Go</button><url>https://tesserine.app/share</url></store>")
            << english << QStringLiteral("3") << QString() << QString() << QString() << QString();
    }
    void parseFeed()
    {
        QFETCH(QString, text);
        QFETCH(QStringList, languages);
        QFETCH(QString, version);
        QFETCH(QString, download);
        QFETCH(QString, title);
        QFETCH(QString, info);
        QFETCH(QString, offer);
        const std::optional<VersionFeed> feed = tesserine::parseFeed(text, languages, links());
        QCOMPARE(feed.has_value(), !version.isEmpty());
        if (!feed)
            return;
        QCOMPARE(feed->latestVersion, version);
        QCOMPARE(feed->downloadURL.value_or(QUrl()).toString(), download);
        QCOMPARE(feed->title, title);
        QCOMPARE(feed->info, info);
        QCOMPARE(offerText(feed->offer), offer);
        QCOMPARE(offerText(tesserine::parseOffer(text, languages, links())), offer);
    }
};

QTEST_GUILESS_MAIN(TestVersionFeed)
#include "test_version_feed.moc"
