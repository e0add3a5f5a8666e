// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/Localization.h"

#include <QCoreApplication>
#include <QTest>

using namespace tesserine;

// Checks that text keys resolve through the translations installed on the application object.
// initTestCase() installs them once, before the other tests, which all rely on it.
class TestLocalization : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { installTranslations(*QCoreApplication::instance()); }

    void keysResolveToEnglish_data()
    {
        QTest::addColumn<QString>("key");
        QTest::addColumn<QString>("text");
        QTest::newRow("copied") << QStringLiteral("tile.copied") << QStringLiteral("Copied");
        QTest::newRow("colour name") << QStringLiteral("tile.color.nearBlack") << QStringLiteral("Black");
        QTest::newRow("alert button") << QStringLiteral("buttonQuit") << QStringLiteral("Quit");
    }
    void keysResolveToEnglish()
    {
        QFETCH(QString, key);
        QFETCH(QString, text);
        // qtTrId returns the key itself when it has no translation, so a missing entry fails here
        // by showing the key.
        QCOMPARE(qtTrId(key.toLatin1().constData()), text);
    }

    void filesCountIsPlural()
    {
        // The count both selects the singular or plural form and is written into the text, so 1
        // and 5 exercise both forms.
        QCOMPARE(qtTrId("tile.filesCount", 1), QStringLiteral("1 file"));
        QCOMPARE(qtTrId("tile.filesCount", 5), QStringLiteral("5 files"));
    }

    void unknownKeyFallsBackToTheKey() { QCOMPARE(qtTrId("no.such.key"), QStringLiteral("no.such.key")); }
};

QTEST_GUILESS_MAIN(TestLocalization)
#include "test_localization.moc"
