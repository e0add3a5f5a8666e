// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Without a compositor to talk to, the Wayland backends are inert, so that the start-up falls back
// to X11: they say they are not connected, refuse writes and answer every query with nothing.
#include "platform/Pasteboard.h"
#include "platform/wayland/WaylandPasteboard.h"
#include "platform/wayland/WaylandWorkspace.h"

#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace tesserine;

class TestWaylandWithoutCompositor : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void inert_data()
    {
        QTest::addColumn<QString>("socket"); // relative to the temporary folder
        QTest::newRow("no socket") << QStringLiteral("wayland-0");
        QTest::newRow("a plain file where the socket should be") << QStringLiteral("not-a-socket");
    }

    void inert()
    {
        QFETCH(QString, socket);
        QVERIFY(m_dir.isValid());
        QFile plain(m_dir.filePath(QStringLiteral("not-a-socket")));
        QVERIFY(plain.open(QIODevice::WriteOnly));
        plain.close();
        const QByteArray path = QFile::encodeName(m_dir.filePath(socket));

        WaylandPasteboard pasteboard(path);
        QVERIFY(!pasteboard.isConnected());
        QVERIFY(pasteboard.protocolName().isEmpty());
        const qint64 count = pasteboard.changeCount();
        QVERIFY(!pasteboard.setString(QStringLiteral("text"), PasteboardType::string));
        QVERIFY(!pasteboard.setData("data", PasteboardType::png));
        QVERIFY(!pasteboard.writeURLs({QUrl::fromLocalFile(QStringLiteral("/tmp/a.txt"))}));
        pasteboard.clearContents();
        QCOMPARE(pasteboard.changeCount(), count);
        QVERIFY(pasteboard.types().isEmpty());
        QVERIFY(!pasteboard.dataForType(PasteboardType::string));

        WaylandWorkspace workspace(WaylandWorkspace::Options{path, {}, {}, {}});
        QVERIFY(!workspace.isConnected());
        QVERIFY(!workspace.frontmostApplication());
        QVERIFY(workspace.runningApplications().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestWaylandWithoutCompositor)

#include "test_wayland_without_compositor.moc"
