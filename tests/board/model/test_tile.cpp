// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/model/Tile.h"
#include "platform/Workspace.h"

#include <QTest>

using namespace tesserine;

// Checks the free functions of the tile model with Qt's table-driven tests: each `_data` slot
// fills named columns, and the slot of the same name runs once per row, reads them with QFETCH and
// compares the result with the expected column. The groups cover grouping keys, content equality,
// text preview and decomposition, the palette with the colours derived from it, and the raw
// strings of enums. QFETCH finds a column by name and needs exactly its declared type, so both
// slots of a pair must change together. The metatype declarations let the tile types and the
// optional string travel through those columns as variants.
Q_DECLARE_METATYPE(tesserine::TileContent)
Q_DECLARE_METATYPE(tesserine::Tile)
Q_DECLARE_METATYPE(std::optional<QString>)

using SlotMap = QHash<QString, qint64>;

namespace {

// A null pointer gives an absent value and "" gives a present but empty string, so rows can test
// the two cases apart.
std::optional<QString> opt(const char *text)
{
    if (!text)
        return std::nullopt;
    return QString::fromUtf8(text);
}

// QColor keeps 16 bits per component; compare against the n/255 and formula values with room for that.
bool near(double a, double b)
{
    // The tolerance is about 0.00024. That is well above one 16-bit step (about 0.000015) and well
    // below one 8-bit step (about 0.0039), so a channel that is off by 1/255 still fails.
    return std::abs(a - b) < 1.0 / 4096;
}

// Alpha must be 1 as well, so a translucent colour fails even when its red, green and blue match.
bool sameColor(const QColor &color, double r, double g, double b)
{
    return near(color.redF(), r) && near(color.greenF(), g) && near(color.blueF(), b) && near(color.alphaF(), 1.0);
}

QString describe(const QColor &color)
{
    return QStringLiteral("(%1, %2, %3, %4)")
        .arg(color.redF())
        .arg(color.greenF())
        .arg(color.blueF())
        .arg(color.alphaF());
}

// A macro rather than a function, because QVERIFY2 returns from the function it stands in: a
// mismatch thus ends the test slot itself and is reported at the caller's line, with the actual
// components as the message.
#define QCOMPARE_COLOR(color, r, g, b) QVERIFY2(sameColor((color), (r), (g), (b)), qPrintable(describe(color)))

TileContent rich(const QByteArray &data, const char *plain, RichFormat format)
{
    return TileContent::rich(data, QString::fromUtf8(plain), format);
}

// Bookmarks default to none so that rows about paths alone can leave them out.
TileContent files(const QStringList &paths, const QList<QByteArray> &bookmarks = {})
{
    return TileContent::files(paths, bookmarks);
}

} // namespace

class TestTile : public QObject {
    Q_OBJECT

private slots:
    // The rows fix the order of choice: a non-empty identifier, then a non-empty name behind the
    // prefix "name:", then the constant "unknown".
    void appKey_data()
    {
        QTest::addColumn<std::optional<QString>>("bundleIdentifier");
        QTest::addColumn<std::optional<QString>>("name");
        QTest::addColumn<QString>("expected");
        QTest::newRow("identifier wins") << opt("org.gnome.TextEditor") << opt("Text Editor")
                                         << QStringLiteral("org.gnome.TextEditor");
        QTest::newRow("identifier alone") << opt("org.kde.kate") << opt(nullptr) << QStringLiteral("org.kde.kate");
        // A present but empty identifier has to count as missing. Testing only whether the
        // optional holds a value would give an empty key here.
        QTest::newRow("empty identifier falls to the name") << opt("") << opt("Notes") << QStringLiteral("name:Notes");
        QTest::newRow("absent identifier falls to the name")
            << opt(nullptr) << opt("Notes") << QStringLiteral("name:Notes");
        QTest::newRow("both absent") << opt(nullptr) << opt(nullptr) << QStringLiteral("unknown");
        QTest::newRow("both empty") << opt("") << opt("") << QStringLiteral("unknown");
        QTest::newRow("empty name") << opt(nullptr) << opt("") << QStringLiteral("unknown");
        // The name is neither trimmed nor normalised, so both outer spaces come through into the
        // key.
        QTest::newRow("name kept as is") << opt(nullptr) << opt(" Caf\u00e9 ") << QStringLiteral("name: Caf\u00e9 ");
    }

    void appKey()
    {
        QFETCH(std::optional<QString>, bundleIdentifier);
        QFETCH(std::optional<QString>, name);
        QFETCH(QString, expected);

        Tile tile;
        tile.sourceBundleIdentifier = bundleIdentifier;
        tile.sourceAppName = name;
        // The namespace is spelled out because the test slot has the same name and would hide the
        // free function inside the class. The other slots named after their function do the same.
        QCOMPARE(tesserine::appKey(tile), expected);

        // A running application with the same identifier and name falls in the same group.
        RunningApplication app;
        app.bundleIdentifier = bundleIdentifier;
        app.localizedName = name;
        QCOMPARE(tesserine::appKey(std::optional<RunningApplication>(app)), expected);
    }

    void appKeyOfNoApplicationIsUnknown()
    {
        // An optional holding no application at all must end in the same group as an application
        // with neither identifier nor name.
        QCOMPARE(tesserine::appKey(std::optional<RunningApplication>()), QStringLiteral("unknown"));
    }

    // Plain text compares equal after trimming and canonical normalisation, rich text and images
    // compare by their bytes, and files by their path list. Content of different kinds is never
    // equal in these rows.
    void sameContent_data()
    {
        QTest::addColumn<TileContent>("existing");
        QTest::addColumn<TileContent>("incoming");
        QTest::addColumn<bool>("same");

        auto plain = [](const QString &text) { return TileContent::plain(text); };
        QTest::newRow("identical text") << plain(QStringLiteral("hello")) << plain(QStringLiteral("hello")) << true;
        QTest::newRow("leading space and trailing newline")
            << plain(QStringLiteral("hello")) << plain(QStringLiteral(" hello\n")) << true;
        QTest::newRow("tabs and CRLF at the ends")
            << plain(QStringLiteral("\t\r\nhello\r\n")) << plain(QStringLiteral("hello")) << true;
        // Trimming has to know Unicode white space: U+00A0 and U+3000 would survive a trim limited
        // to ASCII.
        QTest::newRow("no-break and ideographic spaces at the ends")
            << plain(QStringLiteral("\u00a0hello\u3000")) << plain(QStringLiteral("hello")) << true;
        QTest::newRow("case of one letter")
            << plain(QStringLiteral("Hello")) << plain(QStringLiteral("hello")) << false;
        QTest::newRow("inner whitespace counts")
            << plain(QStringLiteral("a b")) << plain(QStringLiteral("a  b")) << false;
        // U+00E9 and the pair U+0065 U+0301 are canonically equivalent, so comparing the code
        // units directly would wrongly tell them apart.
        QTest::newRow("precomposed and decomposed e acute")
            << plain(QStringLiteral("caf\u00e9")) << plain(QStringLiteral("cafe\u0301")) << true;
        QTest::newRow("decomposed after trimming")
            << plain(QStringLiteral("  cafe\u0301\n")) << plain(QStringLiteral("caf\u00e9")) << true;
        QTest::newRow("angstrom sign and A with ring")
            << plain(QStringLiteral("\u212b")) << plain(QStringLiteral("\u00c5")) << true;
        // The dot below (U+0323) has a lower combining class than the dot above (U+0307), so
        // normalisation puts both spellings into the same order.
        QTest::newRow("combining marks in either order")
            << plain(QStringLiteral("q\u0307\u0323")) << plain(QStringLiteral("q\u0323\u0307")) << true;
        // U+FB01 has only a compatibility decomposition. Canonical normalisation leaves it as one
        // character, which differs from the two letters.
        QTest::newRow("compatibility is not canonical: fi ligature")
            << plain(QStringLiteral("\ufb01")) << plain(QStringLiteral("fi")) << false;
        QTest::newRow("full-width letters are different")
            << plain(QStringLiteral("\uff21")) << plain(QStringLiteral("A")) << false;
        // A null string and a string of white space both trim to nothing and so count as the same
        // text.
        QTest::newRow("empty and blank") << plain(QString()) << plain(QStringLiteral(" \n\t")) << true;

        const QByteArray doc("{\\rtf1\\ansi hello}");
        // Only the data decides for rich text. The format here and the plain rendering in the next
        // row differ without making the content different.
        QTest::newRow("rich: same bytes, rtf and rtfd")
            << rich(doc, "hello", RichFormat::Rtf) << rich(doc, "hello", RichFormat::Rtfd) << true;
        QTest::newRow("rich: same bytes, other plain rendering")
            << rich(doc, "hello", RichFormat::Rtf) << rich(doc, "bye", RichFormat::Rtf) << true;
        // One more trailing space makes the data differ: unlike plain text, rich data is not
        // trimmed before it is compared.
        QTest::newRow("rich: other bytes, same plain rendering")
            << rich(doc, "hello", RichFormat::Rtf) << rich(doc + ' ', "hello", RichFormat::Rtf) << false;
        // The rich bytes spell the same word as the plain text, so the kind is the only thing that
        // can make the two unequal.
        QTest::newRow("plain never equals rich")
            << plain(QStringLiteral("hello")) << rich("hello", "hello", RichFormat::Rtf) << false;
        QTest::newRow("rich never equals plain")
            << rich("hello", "hello", RichFormat::Rtf) << plain(QStringLiteral("hello")) << false;

        // The hex escape ends before P, which is no hex digit, so the data is the byte 0x89
        // followed by PNG1.
        QTest::newRow("image: same bytes") << TileContent::image("\x89PNG1") << TileContent::image("\x89PNG1") << true;
        QTest::newRow("image: other bytes")
            << TileContent::image("\x89PNG1") << TileContent::image("\x89PNG2") << false;
        QTest::newRow("image never equals rich with its bytes")
            << TileContent::image("x") << rich("x", "", RichFormat::Rtf) << false;

        const QString a = QStringLiteral("/home/u/a.txt");
        const QString b = QStringLiteral("/home/u/b.txt");
        QTest::newRow("files: same paths") << files({a, b}) << files({a, b}) << true;
        // The list is compared position by position, not as a set.
        QTest::newRow("files: same paths in another order") << files({a, b}) << files({b, a}) << false;
        QTest::newRow("files: one path more") << files({a}) << files({a, b}) << false;
        QTest::newRow("files: bookmarks are not compared")
            << files({a}, {QByteArray("mark")}) << files({a}, {QByteArray()}) << true;
        // The two spellings that are equal as plain text above stay different here, since a file
        // system may hold both names as separate files.
        QTest::newRow("files: paths are compared exactly")
            << files({QStringLiteral("/tmp/caf\u00e9")}) << files({QStringLiteral("/tmp/cafe\u0301")}) << false;
        QTest::newRow("files never equal plain text of the path") << files({a}) << plain(a) << false;
    }

    void sameContent()
    {
        QFETCH(TileContent, existing);
        QFETCH(TileContent, incoming);
        QFETCH(bool, same);
        // Both directions are checked, so each row also proves the comparison symmetric, whichever
        // content is already on the board.
        QCOMPARE(tesserine::sameContent(existing, incoming), same);
        QCOMPARE(tesserine::sameContent(incoming, existing), same);
    }

    // The limit counts UTF-16 units of the text and leaves out the ellipsis, so a cut preview may
    // be one unit longer than the limit.
    void textPreview_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("limit");
        QTest::addColumn<QString>("preview");
        QTest::newRow("short") << QStringLiteral("abc") << 5 << QStringLiteral("abc");
        QTest::newRow("exactly the limit") << QStringLiteral("abcde") << 5 << QStringLiteral("abcde");
        QTest::newRow("cut with an ellipsis") << QStringLiteral("abcdef") << 5 << QStringLiteral("abcde\u2026");
        // The emoji takes units 4 and 5, so a cut after 5 units would split it. The preview steps
        // back to 4 units instead of keeping half a surrogate pair.
        QTest::newRow("pair kept whole") << QStringLiteral("abcd\U0001F600f") << 5 << QStringLiteral("abcd\u2026");
        // Here the emoji takes units 3 and 4 and ends exactly at the limit, so it stays and only
        // the f is dropped.
        QTest::newRow("pair before the cut")
            << QStringLiteral("abc\U0001F600f") << 5 << QStringLiteral("abc\U0001F600\u2026");
        // With a limit of 0 not even the ellipsis appears.
        QTest::newRow("no room") << QStringLiteral("abc") << 0 << QString();
    }
    void textPreview()
    {
        QFETCH(QString, text);
        QFETCH(int, limit);
        QFETCH(QString, preview);
        QCOMPARE(tesserine::textPreview(text, limit), preview);
    }

    // Long texts are decomposed in pieces; the result must be Qt's own normal form whatever
    // falls at the cuts.
    void decomposedTextOfLongTexts_data()
    {
        // The repeated piece is 11 units long, so the loop stops at 1819 copies or 20009 units. As
        // 11 is odd, the accents fall at shifting offsets against any boundary at a power of two.
        QTest::addColumn<QString>("text");
        const QString accented = QStringLiteral("caf\u00e9 \u212b q\u0323\u0307 ");
        QString many;
        while (many.size() < 20000)
            many += accented;
        QTest::newRow("accents throughout") << many;
        // Runs of combining marks across every piece boundary: no cut may fall inside them.
        QTest::newRow("marks across the cut") << QString(4094, QLatin1Char('a')) + QString(30, QChar(0x0307)) +
                                                     QStringLiteral("\u0323") + QString(9000, QChar(0x00e9));
        // U+1D15E is a surrogate pair that decomposes into two further pairs, so the four units at
        // the end become eight.
        QTest::newRow("surrogate pairs at the cut")
            << QString(4095, QLatin1Char('x')) + QString(3000, QChar(0x00e9)) + QStringLiteral("\U0001D15E\U0001D15E");
        // Each syllable decomposes into three jamo, so 9000 units grow to 27000. Code that assumes
        // a fixed output size would show up here.
        QTest::newRow("hangul syllables") << QString(9000, QChar(0xAC01));
        // No base character occurs anywhere, so there is no ordinary place to cut and the code
        // must still finish with the right text.
        QTest::newRow("only marks") << QString(10000, QChar(0x0301));
    }
    void decomposedTextOfLongTexts()
    {
        QFETCH(QString, text);
        // Normalising the whole string in one call serves as the reference result.
        QCOMPARE(decomposedText(text), text.normalized(QString::NormalizationForm_D));
    }

    void palette_data()
    {
        QTest::addColumn<int>("slot");
        QTest::addColumn<QString>("nameKey");
        QTest::addColumn<QList<int>>("fill");
        QTest::addColumn<QList<int>>("border");
        QTest::addColumn<bool>("usesLightText");
        struct Row {
            const char *key;
            QList<int> fill, border;
            bool light;
        };
        // The position in this array is the expected slot number, so the order matters as much as
        // the values. The tileColors rows also rely on it, for instance on near-black being slot
        // 13 of 14.
        const Row rows[] = {
            {"tile.color.azure", {142, 205, 251}, {74, 140, 192}, false},
            {"tile.color.blue", {63, 132, 245}, {33, 82, 168}, false},
            {"tile.color.lavender", {205, 184, 247}, {138, 114, 188}, false},
            {"tile.color.violet", {164, 107, 242}, {106, 56, 176}, false},
            {"tile.color.pink", {242, 90, 154}, {176, 42, 100}, false},
            {"tile.color.coral", {245, 106, 74}, {176, 58, 34}, false},
            {"tile.color.peach", {249, 194, 156}, {184, 131, 92}, false},
            {"tile.color.orange", {245, 154, 30}, {174, 100, 8}, false},
            {"tile.color.yellow", {240, 208, 74}, {168, 144, 34}, false},
            {"tile.color.mint", {61, 219, 160}, {30, 144, 100}, false},
            {"tile.color.green", {74, 210, 74}, {36, 144, 36}, false},
            {"tile.color.turquoise", {58, 212, 232}, {26, 144, 160}, false},
            {"tile.color.white", {232, 232, 236}, {168, 168, 174}, false},
            {"tile.color.nearBlack", {28, 28, 30}, {99, 99, 102}, true},
        };
        int slot = 0;
        for (const Row &row : rows) {
            QTest::newRow(row.key) << slot++ << QString::fromLatin1(row.key) << row.fill << row.border << row.light;
        }
    }

    void palette()
    {
        QFETCH(int, slot);
        QFETCH(QString, nameKey);
        QFETCH(QList<int>, fill);
        QFETCH(QList<int>, border);
        QFETCH(bool, usesLightText);
        // The size is checked before at(), which must not be called with a slot outside the list.
        // The cast gives both sides the same type, as QCOMPARE requires.
        QCOMPARE(tesserine::palette().size(), qsizetype(paletteSize));
        const TileSwatch &swatch = tesserine::palette().at(slot);
        QCOMPARE(swatch.nameKey, nameKey);
        QCOMPARE_COLOR(swatch.fill, fill[0] / 255.0, fill[1] / 255.0, fill[2] / 255.0);
        QCOMPARE_COLOR(swatch.border, border[0] / 255.0, border[1] / 255.0, border[2] / 255.0);
        QCOMPARE(swatch.usesLightText, usesLightText);
        // Looking the key up again must lead back to the same slot, which also proves that no two
        // slots share a key.
        QCOMPARE(paletteSlotForNameKey(nameKey), slot);
        QCOMPARE(swatch.fill, swatch.fill.toRgb()); // stored as plain sRGB components
    }

    void paletteAndInksAreBuiltOnce()
    {
        // The addresses are compared, not the values: both calls must return the very same object,
        // so that references to a swatch or an ink stay usable.
        QCOMPARE(&tesserine::palette(), &tesserine::palette());
        QCOMPARE(&lightInk(), &lightInk());
        QCOMPARE_COLOR(lightInk(), 0.96, 0.96, 0.97);
        QCOMPARE_COLOR(darkInk(), 0.12, 0.12, 0.14);
        // An unknown key gives -1 rather than slot 0, which is a real colour.
        QCOMPARE(paletteSlotForNameKey(QStringLiteral("tile.color.black")), -1);
    }

    // A luminance below 0.28 takes the light ink and a border brightened by 0.28 per channel,
    // clipped at 1. Any other fill takes the dark ink and a border of 0.62 times the fill. So 0.1
    // gives 0.1 + 0.28 = 0.38, and 0.3 gives 0.3 * 0.62 = 0.186.
    void customTileColors_data()
    {
        QTest::addColumn<TileColor>("color");
        QTest::addColumn<TileColor>("border");
        QTest::addColumn<bool>("lightInk");
        QTest::newRow("dark grey (L 0.1)") << TileColor{0.1, 0.1, 0.1} << TileColor{0.38, 0.38, 0.38} << true;
        QTest::newRow("mid grey (L 0.3)") << TileColor{0.3, 0.3, 0.3} << TileColor{0.186, 0.186, 0.186} << false;
        QTest::newRow("light grey (L 0.9)") << TileColor{0.9, 0.9, 0.9} << TileColor{0.558, 0.558, 0.558} << false;
        // The comparison is strict: 0.28 itself counts as light, so its border is darkened to
        // 0.1736.
        QTest::newRow("exactly at the threshold takes the dark ink")
            << TileColor{0.28, 0.28, 0.28} << TileColor{0.1736, 0.1736, 0.1736} << false;
        QTest::newRow("bright blue is dark by luminance") << TileColor{0, 0, 1} << TileColor{0.28, 0.28, 1} << true;
        // This row also pins the channel weights. With 0.2126, 0.7152 and 0.0722 the luminance is
        // about 0.270 and the fill is dark; with 0.299, 0.587 and 0.114 it would be about 0.339
        // and the fill light. Red reaches 0.9 + 0.28 = 1.18 and is clipped to 1.
        QTest::newRow("red brightening clips at 1") << TileColor{0.9, 0.1, 0.1} << TileColor{1, 0.38, 0.38} << true;
        QTest::newRow("green is light by luminance") << TileColor{0, 0.5, 0} << TileColor{0, 0.31, 0} << false;
        QTest::newRow("black") << TileColor{0, 0, 0} << TileColor{0.28, 0.28, 0.28} << true;
        QTest::newRow("white") << TileColor{1, 1, 1} << TileColor{0.62, 0.62, 0.62} << false;
    }

    void customTileColors()
    {
        QFETCH(TileColor, color);
        QFETCH(TileColor, border);
        QFETCH(bool, lightInk);
        const TileColors colors = tesserine::customTileColors(color);
        QCOMPARE_COLOR(colors.fill, color.red, color.green, color.blue);
        QCOMPARE_COLOR(colors.border, border.red, border.green, border.blue);
        // The fetched flag hides the function lightInk() in this slot, hence the qualified call.
        QCOMPARE(colors.ink, lightInk ? tesserine::lightInk() : darkInk());
    }

    // The colour comes from the first source that has one: the tile's custom colour, its own slot,
    // the slot stored for its application key, the key's position in the colour order, and finally
    // slot 0. Slots and positions wrap around the 14 palette entries.
    void tileColors_data()
    {
        QTest::addColumn<Tile>("tile");
        QTest::addColumn<SlotMap>("appColorSlots");
        QTest::addColumn<QStringList>("colorOrder");
        QTest::addColumn<int>("expectedSlot"); // -1: the custom colour (0.1, 0.2, 0.3)

        Tile tile;
        tile.sourceBundleIdentifier = QStringLiteral("org.kde.kate");
        const QString key = QStringLiteral("org.kde.kate");
        const QStringList thirdInOrder{QStringLiteral("a"), QStringLiteral("b"), key};
        QStringList sixteenthInOrder;
        // Fifteen other keys take positions 0 to 14, so the tile's key lands at 15, which wraps to
        // slot 1.
        for (int i = 0; i < 15; ++i)
            sixteenthInOrder << QStringLiteral("app%1").arg(i);
        sixteenthInOrder << key;

        Tile withSlot = tile;
        withSlot.colorSlot = 13;
        QTest::newRow("slot 13 is near-black") << withSlot << SlotMap{} << QStringList{} << 13;
        // The remainder of -1 by 14 is -1 in C++, so a negative slot needs a further step to
        // become 13.
        withSlot.colorSlot = -1;
        QTest::newRow("slot -1 wraps to 13") << withSlot << SlotMap{} << QStringList{} << 13;
        // Adding 14 once to -15 would still leave -1, so this row catches a wrap that does not
        // take the remainder first.
        withSlot.colorSlot = -15;
        QTest::newRow("slot -15 wraps to 13") << withSlot << SlotMap{} << QStringList{} << 13;
        withSlot.colorSlot = 14;
        QTest::newRow("slot 14 wraps to 0") << withSlot << SlotMap{} << QStringList{} << 0;
        withSlot.colorSlot = 3;
        QTest::newRow("own slot wins over the application's") << withSlot << SlotMap{{key, 7}} << thirdInOrder << 3;

        QTest::newRow("application slot") << tile << SlotMap{{key, 5}} << QStringList{} << 5;
        QTest::newRow("application slot beyond the palette") << tile << SlotMap{{key, 19}} << QStringList{} << 5;
        QTest::newRow("negative application slot") << tile << SlotMap{{key, -3}} << QStringList{} << 11;
        QTest::newRow("application slot wins over colour order") << tile << SlotMap{{key, 9}} << thirdInOrder << 9;
        // The map holds only another application's key, so the lookup misses and the position 2 in
        // the colour order decides.
        QTest::newRow("third in colour order") << tile << SlotMap{{QStringLiteral("a"), 4}} << thirdInOrder << 2;
        QTest::newRow("sixteenth in colour order") << tile << SlotMap{} << sixteenthInOrder << 1;
        // The shortened order holds only a and b, so neither the map nor the order knows the key
        // and slot 0 remains.
        QTest::newRow("found nowhere is azure")
            << tile << SlotMap{{QStringLiteral("x"), 4}} << thirdInOrder.mid(0, 2) << 0;
        Tile byName;
        byName.sourceAppName = QStringLiteral("Notes");
        QTest::newRow("name key") << byName << SlotMap{{QStringLiteral("name:Notes"), 8}} << QStringList{} << 8;

        // Each lower source would give a different result here, 4 from the tile, 5 from the map
        // and 2 from the order, so none can be mistaken for the custom colour.
        Tile custom = tile;
        custom.customColor = TileColor{0.1, 0.2, 0.3};
        custom.colorSlot = 4;
        QTest::newRow("custom colour wins over the own slot") << custom << SlotMap{{key, 5}} << thirdInOrder << -1;
    }

    void tileColors()
    {
        QFETCH(Tile, tile);
        QFETCH(SlotMap, appColorSlots);
        QFETCH(QStringList, colorOrder);
        QFETCH(int, expectedSlot);
        const TileColors colors = tesserine::tileColors(tile, appColorSlots, colorOrder);
        // The custom colour is dark, with a luminance of about 0.186, so its border is each
        // channel plus 0.28 and its ink is light. The early return keeps -1 from reaching at().
        if (expectedSlot < 0) {
            QCOMPARE_COLOR(colors.fill, 0.1, 0.2, 0.3);
            QCOMPARE_COLOR(colors.border, 0.38, 0.48, 0.58);
            QCOMPARE(colors.ink, lightInk());
            return;
        }
        const TileSwatch &swatch = tesserine::palette().at(expectedSlot);
        QCOMPARE(colors.fill, swatch.fill);
        QCOMPARE(colors.border, swatch.border);
        QCOMPARE(colors.ink, swatch.usesLightText ? lightInk() : darkInk());
    }

    // These strings are the names used for the enum values outside the code. Reading is
    // case-sensitive, and an unknown or empty string gives no value instead of a default.
    void rawValues()
    {
        QCOMPARE(richFormatRawValue(RichFormat::Rtf), QStringLiteral("rtf"));
        QCOMPARE(richFormatRawValue(RichFormat::Rtfd), QStringLiteral("rtfd"));
        QCOMPARE(richFormatFromRawValue(QStringLiteral("rtfd")), std::optional<RichFormat>(RichFormat::Rtfd));
        QVERIFY(!richFormatFromRawValue(QStringLiteral("RTF")));

        QStringList sizes;
        for (TileSize size : allTileSizes) {
            sizes << tileSizeRawValue(size);
            // Going to the string and back must return the same size, so the two functions cannot
            // drift apart.
            QCOMPARE(tileSizeFromRawValue(tileSizeRawValue(size)), std::optional<TileSize>(size));
        }
        // The outer parentheses keep the preprocessor from splitting the braced list at its
        // commas. The comparison also fixes the order of allTileSizes.
        QCOMPARE(sizes, (QStringList{QStringLiteral("small"), QStringLiteral("medium"), QStringLiteral("large")}));
        QVERIFY(!tileSizeFromRawValue(QStringLiteral("Large")));
        QVERIFY(!tileSizeFromRawValue(QString()));
    }
};

// A core application is enough, since QColor is a plain value type that needs no GUI. The moc
// output has to follow the class because Q_OBJECT is used in a source file.
QTEST_GUILESS_MAIN(TestTile)
#include "test_tile.moc"
