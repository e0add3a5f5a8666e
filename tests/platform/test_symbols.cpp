// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Symbols.h"

#include <QFontMetrics>
#include <QGuiApplication>
#include <QRawFont>
#include <QTest>

using namespace tesserine;

// Every symbol the views name must resolve to a glyph the installed icon font really has; a
// missing one would draw as an empty box.
class TestSymbols : public QObject {
    Q_OBJECT

private slots:
    // Qt Test calls this first and then runs the test of the same name once for each row, so a
    // missing glyph is reported under its symbol's name and the other rows still run.
    void everyUsedSymbolHasAGlyph_data()
    {
        QTest::addColumn<QString>("name");
        // Kept by hand: a name that is not listed here is not checked by this test.
        const char *names[] = {"square.grid.3x2",
                               "trash",
                               "app.grid.2x2.topleft.filled",
                               "gearshape",
                               "checkmark.fill",
                               "doc",
                               "pin.fill",
                               "xmark",
                               "pencil.line",
                               "textformat",
                               "text.viewfinder",
                               "paintpalette",
                               "bold",
                               "italic",
                               "underline",
                               "strikethrough",
                               "star.fill",
                               "arrow.down.circle",
                               "info.circle",
                               "questionmark.circle",
                               "gear",
                               "rectangle.split.3x1",
                               "eye.slash",
                               "doc.plaintext",
                               "internaldrive",
                               "person.crop.circle",
                               "arrow.clockwise",
                               "checkmark",
                               "pin",
                               "washer"};
        for (const char *name : names)
            QTest::newRow(name) << QString::fromLatin1(name);
    }
    void everyUsedSymbolHasAGlyph()
    {
        QFETCH(QString, name);
        // These checks come before the skip below, so the name table is tested even where the icon
        // font is not installed.
        QVERIFY(hasSymbol(name));
        const QString glyph = symbolGlyph(name);
        // One UTF-16 unit is the whole character here, which is what makes at(0) below enough; a
        // surrogate pair would have size 2 and fail.
        QCOMPARE(glyph.size(), 1);
        // Without the font Qt would substitute another family, and the glyph check would then
        // judge the wrong font.
        if (symbolFontFamily().isEmpty())
            QSKIP("icon font not installed");
        // A raw font is one physical font without Qt's fallback merging, so the answer is about
        // the icon font alone.
        const QRawFont raw = QRawFont::fromFont(symbolFont(24));
        QVERIFY2(raw.supportsCharacter(glyph.at(0)), qPrintable(name));
    }

    void unknownSymbolIsEmpty() { QVERIFY(symbolGlyph(QStringLiteral("no.such.symbol")).isEmpty()); }
};

QTEST_MAIN(TestSymbols)
#include "test_symbols.moc"
