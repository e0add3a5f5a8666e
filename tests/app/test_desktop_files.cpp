// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// The files a desktop and a package manager read about Tesserine: the desktop entry, the AppStream
// metainfo, the man page and the package's metadata. They are checked by the desktop's own
// validators and against what the program does, so that they cannot drift apart.
#include "BuildInfo.h"
#include "app/SingleInstance.h"
#include "support/X11Session.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QSet>
#include <QTest>

using namespace tesserine;
using namespace tesserine::test;

namespace {

QString sourcePath(const QString &relative)
{
    return QStringLiteral(TESSERINE_SOURCE_DIR "/") + relative;
}

QString readText(const QString &relative)
{
    QFile file(sourcePath(relative));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll());
}

const QString desktopEntry = QStringLiteral("resources/app.tesserine.Tesserine.desktop");
const QString metainfo = QStringLiteral("resources/app.tesserine.Tesserine.metainfo.xml");
const QString manPage = QStringLiteral("docs/tesserine.1");

// Groups of a desktop entry: group name -> key -> value.
QHash<QString, QHash<QString, QString>> desktopGroups(const QString &text)
{
    QHash<QString, QHash<QString, QString>> groups;
    QString group;
    for (const QString &raw : text.split(QLatin1Char('\n'))) {
        const QString line = raw.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            group = line.mid(1, line.size() - 2);
            groups[group];
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (equals > 0)
            groups[group].insert(line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return groups;
}

} // namespace

class TestDesktopFiles : public QObject {
    Q_OBJECT

private slots:
    void passesItsValidator_data()
    {
        QTest::addColumn<QString>("program");
        QTest::addColumn<QStringList>("arguments");
        QTest::newRow("desktop entry") << QStringLiteral("desktop-file-validate")
                                       << QStringList{sourcePath(desktopEntry)};
        QTest::newRow("metainfo") << QStringLiteral("appstreamcli")
                                  << QStringList{QStringLiteral("validate"), QStringLiteral("--no-net"),
                                                 QStringLiteral("--explain"), sourcePath(metainfo)};
        // groff reports every macro or escape it cannot read; -z makes no output.
        QTest::newRow("man page") << QStringLiteral("groff")
                                  << QStringList{QStringLiteral("-man"), QStringLiteral("-z"), QStringLiteral("-ww"),
                                                 QStringLiteral("-Tutf8"), sourcePath(manPage)};
    }
    void passesItsValidator()
    {
        QFETCH(QString, program);
        QFETCH(QStringList, arguments);
        const ToolResult result = runTool(program, arguments, {}, 60000);
        QVERIFY2(result.started, qPrintable(program + QStringLiteral(" is missing: run scripts/setup.sh")));
        // desktop-file-validate and groff print only what is wrong.
        const bool quietWhenValid = program != QStringLiteral("appstreamcli");
        QVERIFY2(result.ok() && (!quietWhenValid || result.out.trimmed().isEmpty()) && result.err.trimmed().isEmpty(),
                 (result.out + result.err).constData());
    }

    // A desktop that activates over D-Bus (DBusActivatable) calls ActivateAction with the entry's
    // action names, so they must be the instance's own, and each runs the same option by hand.
    void theDesktopActionsAreTheInstanceActions()
    {
        const auto groups = desktopGroups(readText(desktopEntry));
        const QHash<QString, QString> entry = groups.value(QStringLiteral("Desktop Entry"));
        QCOMPARE(entry.value(QStringLiteral("DBusActivatable")), QStringLiteral("true"));
        const QStringList actions = entry.value(QStringLiteral("Actions")).split(QLatin1Char(';'), Qt::SkipEmptyParts);
        QCOMPARE(QSet<QString>(actions.begin(), actions.end()),
                 (QSet<QString>{QStringLiteral("show"), QStringLiteral("hide"), QStringLiteral("toggle")}));
        for (const QString &action : actions) {
            QVERIFY2(commandForAction(action).has_value(), qPrintable(action));
            const QHash<QString, QString> group = groups.value(QStringLiteral("Desktop Action ") + action);
            QCOMPARE(group.value(QStringLiteral("Exec")), QStringLiteral("tesserine --") + action);
            QVERIFY(!group.value(QStringLiteral("Name")).isEmpty());
        }
    }

    void everyFileNamesTheBuildsVersion_data()
    {
        QTest::addColumn<QString>("file");
        QTest::addColumn<QString>("pattern");
        QTest::newRow("package changelog")
            << QStringLiteral("debian/changelog") << QStringLiteral("^tesserine \\(([^)-]+)[^)]*\\)");
        QTest::newRow("metainfo release") << metainfo << QStringLiteral("<release version=\"([^\"]+)\"");
        QTest::newRow("man page") << manPage << QStringLiteral("^\\.TH TESSERINE 1 \"[^\"]*\" \"Tesserine ([^\"]+)\"");
    }
    void everyFileNamesTheBuildsVersion()
    {
        QFETCH(QString, file);
        QFETCH(QString, pattern);
        // The newest entry comes first in each of them.
        const QRegularExpressionMatch match =
            QRegularExpression(pattern, QRegularExpression::MultilineOption).match(readText(file));
        QVERIFY2(match.hasMatch(), qPrintable(file));
        QCOMPARE(match.captured(1), QString::fromLatin1(build::version));
    }

    // The QML modules are loaded at run time, so no library dependency brings them in: every
    // module the views import needs its package among the package's dependencies.
    void everyQmlImportIsAPackageDependency()
    {
        const QString control = readText(QStringLiteral("debian/control"));
        const qsizetype binary = control.indexOf(QStringLiteral("\nPackage: tesserine"));
        QVERIFY(binary > 0);
        const QRegularExpression importLine(QStringLiteral("^\\s*import\\s+([A-Za-z0-9_.]+)"),
                                            QRegularExpression::MultilineOption);
        QStringList missing;
        QDirIterator files(sourcePath(QStringLiteral("src")), {QStringLiteral("*.qml")}, QDir::Files,
                           QDirIterator::Subdirectories);
        int imports = 0;
        while (files.hasNext()) {
            QFile file(files.next());
            QVERIFY(file.open(QIODevice::ReadOnly));
            auto matches = importLine.globalMatch(QString::fromUtf8(file.readAll()));
            while (matches.hasNext()) {
                const QString module = matches.next().captured(1);
                ++imports;
                // Tesserine's own modules are compiled into the binary.
                if (module == QStringLiteral("Tesserine") || module.startsWith(QStringLiteral("Tesserine.")))
                    continue;
                const QString package =
                    QStringLiteral("qml6-module-") + module.toLower().replace(QLatin1Char('.'), QLatin1Char('-'));
                const QRegularExpression listed(QStringLiteral("^ ") + QRegularExpression::escape(package) +
                                                    QStringLiteral("\\b(?!-)"),
                                                QRegularExpression::MultilineOption);
                if (!listed.match(control, binary).hasMatch() && !missing.contains(package))
                    missing.append(package);
            }
        }
        QVERIFY(imports > 0);
        QVERIFY2(missing.isEmpty(),
                 qPrintable(QStringLiteral("debian/control lacks ") + missing.join(QStringLiteral(", "))));
    }
};

QTEST_GUILESS_MAIN(TestDesktopFiles)
#include "test_desktop_files.moc"
