// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "app/SingleInstance.h"

#include "support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <sys/stat.h>

using namespace tesserine;

// Tests that a board folder has one owner and that a second start finds the first. BoardFolderLock
// guards the folder through a lock file; SingleInstance::claim() tells whether a start became the
// primary or was forwarded to the one already running, which then emits a signal. Both instances
// live in this process, so the tests spy on the first one's signals and run the event loop after
// the second claim. Each test that claims first points XDG_RUNTIME_DIR at a fresh folder of its
// own, so it meets neither another test nor an instance the user has running.
Q_DECLARE_METATYPE(tesserine::InstanceCommand)

// Without a session bus the instances meet over a socket in the private runtime folder.
class TestSingleInstance : public QObject {
    Q_OBJECT

private slots:
    // No bus exists at this address, so connecting to it fails. It is set before the first test so
    // that no claim can reach a real session bus.
    void initTestCase() { qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/tesserine-test-bus"); }

    // Instances on different buses never meet there; the lock keeps them off one folder.
    void oneBoardFolderHasOneOwner()
    {
        QTemporaryDir root;
        // Neither data nor Tesserine exists yet, so the lock has to create the missing folders
        // before it can be held.
        const QString folder = root.path() + QStringLiteral("/data/Tesserine");
        const QString lockFile = folder + QStringLiteral("/board.lock");
        {
            BoardFolderLock first(folder);
            QCOMPARE(first.state(), BoardFolderLock::State::held);
            struct stat info {};
            QCOMPARE(::stat(QFile::encodeName(lockFile).constData(), &info), 0);
            // The mask 07777 takes in the set-user-ID, set-group-ID and sticky bits too, so the
            // file may have nothing beyond read and write for its owner.
            QCOMPARE(int(info.st_mode & 07777), 0600);
            // The lock must conflict even between two objects of one process. A classic fcntl
            // record lock would not, as a process never conflicts with its own.
            BoardFolderLock second(folder);
            QCOMPARE(second.state(), BoardFolderLock::State::heldElsewhere);
        }
        // The end of the block destroyed the first lock, so the folder is free to be taken again.
        BoardFolderLock afterTheFirstQuit(folder);
        QCOMPARE(afterTheFirstQuit.state(), BoardFolderLock::State::held);
    }

    void aLockFileThatIsALinkIsNotFollowed()
    {
        QTemporaryDir root;
        const QString folder = root.path() + QStringLiteral("/Tesserine");
        QVERIFY(QDir().mkpath(folder));
        const QString outside = root.path() + QStringLiteral("/outside");
        // The link's target does not exist. Creating the lock file through the link would create
        // the target, which the last check would notice.
        QVERIFY(QFile::link(outside, folder + QStringLiteral("/board.lock")));
        BoardFolderLock lock(folder);
        QCOMPARE(lock.state(), BoardFolderLock::State::unavailable);
        QVERIFY(!QFileInfo::exists(outside));
    }

    void aSecondLaunchReachesTheFirst()
    {
        QTemporaryDir runtime;
        // Set to 0700 explicitly: a runtime folder open to others is not used, as the last test
        // shows, and the socket would then not lie in here.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

        SingleInstance first;
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QVERIFY(SingleInstance::socketPath().startsWith(runtime.path() + QLatin1Char('/')));
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second;
        QCOMPARE(second.claim(), SingleInstance::Claim::forwarded);
        // wait() counts only signals emitted from now on, so the signal has to come through the
        // event loop and not during the second claim().
        QVERIFY(activations.wait(5000));
        QCOMPARE(activations.size(), 1);
    }

    void aSecondLaunchHandsOverItsCommand_data()
    {
        QTest::addColumn<InstanceCommand>("command");
        QTest::newRow("show") << InstanceCommand::show;
        QTest::newRow("hide") << InstanceCommand::hide;
        QTest::newRow("toggle") << InstanceCommand::toggle;
    }
    void aSecondLaunchHandsOverItsCommand()
    {
        QFETCH(InstanceCommand, command);
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

        SingleInstance first;
        // The primary's own command must not come back as a signal: in the show row, a hide
        // arriving first would fail the comparison below.
        QCOMPARE(first.claim(InstanceCommand::hide), SingleInstance::Claim::primary);
        QSignalSpy commands(&first, &SingleInstance::commandRequested);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second;
        QCOMPARE(second.claim(command), SingleInstance::Claim::forwarded);
        QVERIFY(commands.wait(5000));
        QCOMPARE(commands.size(), 1);
        QCOMPARE(commands.first().first().value<InstanceCommand>(), command);
        // A command arrives through commandRequested alone; claim() without an argument, as in the
        // test before, is what leads to activationRequested.
        QCOMPARE(activations.size(), 0);
    }

    // A start by the session bus that finds an instance already running leaves it to the bus's
    // own call: it hands over nothing.
    void aBusStartHandsOverNothing()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());

        SingleInstance first;
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QSignalSpy commands(&first, &SingleInstance::commandRequested);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        SingleInstance second;
        QCOMPARE(second.claim(InstanceCommand::none), SingleInstance::Claim::forwarded);
        // There is no signal to wait for, so the event loop simply runs for 300 ms to give a
        // wrongly sent message time to arrive.
        QTest::qWait(300);
        QCOMPARE(commands.size(), 0);
        QCOMPARE(activations.size(), 0);
    }

    // Only a whole line naming a command counts; anything else is dropped without a signal.
    void aLineThatIsNoCommandDoesNothing_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::newRow("unknown") << QByteArray("quit\n");
        // The word itself is a command, but without its newline the line is never complete, not
        // even when the client disconnects.
        QTest::newRow("no newline") << QByteArray("toggle");
        QTest::newRow("longer than a command") << QByteArray("activatex\n");
        // Begins with show, so comparing only the start of the line would raise a command.
        QTest::newRow("a command with more after it") << QByteArray("showing\n");
        QTest::newRow("flood") << QByteArray(4096, 'a');
    }
    void aLineThatIsNoCommandDoesNothing()
    {
        QFETCH(QByteArray, bytes);
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        SingleInstance first;
        QCOMPARE(first.claim(), SingleInstance::Claim::primary);
        QSignalSpy commands(&first, &SingleInstance::commandRequested);
        QSignalSpy activations(&first, &SingleInstance::activationRequested);

        QLocalSocket client;
        // Writes to the socket directly, because claim() takes only an InstanceCommand and could
        // not send such bytes.
        client.connectToServer(SingleInstance::socketPath());
        QVERIFY(client.waitForConnected(2000));
        client.write(bytes);
        QVERIFY(client.waitForBytesWritten(2000));
        QTest::qWait(200);
        // Disconnecting could still make the receiver take unfinished input as a line, so the
        // event loop runs once more before the counts are checked.
        client.abort();
        QTest::qWait(50);
        QCOMPARE(commands.size(), 0);
        QCOMPARE(activations.size(), 0);
    }

    void aStaleSocketDoesNotBlockTheNextStart()
    {
        QTemporaryDir runtime;
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        // An ordinary file takes the socket's place: the path exists but nobody listens there, so
        // claim() has to get past it to become the primary.
        QFile stale(SingleInstance::socketPath());
        QVERIFY(stale.open(QIODevice::WriteOnly));
        stale.close();

        SingleInstance instance;
        QCOMPARE(instance.claim(), SingleInstance::Claim::primary);
        QSignalSpy activations(&instance, &SingleInstance::activationRequested);
        SingleInstance later;
        // A later start that is forwarded, and the signal that follows, show that the first
        // instance can really be reached and did not just report primary.
        QCOMPARE(later.claim(), SingleInstance::Claim::forwarded);
        QVERIFY(activations.wait(5000));
    }

    void aRuntimeFolderOpenToOthersIsNotUsed()
    {
        QTemporaryDir runtime;
        // Gives others full access, mode 0707, which is what must rule the folder out.
        QVERIFY(QFile::setPermissions(runtime.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther));
        qputenv("XDG_RUNTIME_DIR", runtime.path().toUtf8());
        const QString folder = SingleInstance::privateRuntimeDirectory();
        QVERIFY(!folder.startsWith(runtime.path()));
        // An empty result is accepted as well; if another folder is named instead, it must exist
        // with exactly mode 0700.
        if (!folder.isEmpty()) {
            struct stat info {};
            // lstat looks at the path itself, so a symbolic link would be judged as a link and not
            // by the folder it leads to.
            QCOMPARE(lstat(QFile::encodeName(folder).constData(), &info), 0);
            QCOMPARE(int(info.st_mode & 0777), 0700);
        }
    }
};

QTEST_GUILESS_MAIN(TestSingleInstance)
#include "test_single_instance.moc"
