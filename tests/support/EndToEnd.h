// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "support/TestEnvironment.h"
#include "support/X11Session.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>
#include <memory>
#include <optional>
#include <type_traits>

namespace tesserine::test {

// A private D-Bus session bus for one test program (for the application's single-instance
// service). DBUS_SESSION_BUS_ADDRESS names it for this process and its children while it lives.
class SessionBus {
public:
    SessionBus();
    ~SessionBus();
    SessionBus(const SessionBus &) = delete;
    SessionBus &operator=(const SessionBus &) = delete;

    bool isRunning() const { return m_pid > 0; }
    QString errorString() const { return m_error; }

private:
    qint64 m_pid = 0;
    QByteArray m_savedAddress;
    bool m_hadAddress = false;
    QString m_error;
};

// What an end-to-end test program sets up before its application object exists.
struct EndToEndOptions {
    // One X server with openbox for the whole program; without it, tests start their own.
    bool x11Session = true;
    bool sessionBus = false;
    // QT_QPA_PLATFORM of this process (and of the programs it starts); null keeps the one set.
    const char *platform = nullptr;
};

// The environment of one end-to-end test program, made in the order it is needed: a private HOME
// and XDG folders before anything reads them, then the X server, then the bus.
class EndToEnd {
public:
    explicit EndToEnd(const EndToEndOptions &options);
    EndToEnd(const EndToEnd &) = delete;
    EndToEnd &operator=(const EndToEnd &) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    IsolatedHome &home() { return m_home; }
    // Only with EndToEndOptions::x11Session.
    X11Session &session() { return *m_session; }

private:
    IsolatedHome m_home;
    std::optional<X11Session> m_session;
    std::optional<SessionBus> m_bus;
    QString m_error;
};

// Runs the test object in that environment. A test object that takes an EndToEnd & gets it.
template <typename TestObject, typename Application>
int runEndToEnd(int argc, char **argv, const EndToEndOptions &options)
{
    // Static, so that the X server and the bus also go when QTest exits from inside qExec
    // (-functions, -help).
    static std::optional<EndToEnd> made;
    EndToEnd &environment = made.emplace(options);
    if (!environment.isReady()) {
        std::fprintf(stderr, "end-to-end set-up: %s\n", qPrintable(environment.errorString()));
        return 1;
    }
    Application application(argc, argv);
    if constexpr (std::is_constructible_v<TestObject, EndToEnd &>) {
        TestObject test(environment);
        return QTest::qExec(&test, argc, argv);
    } else {
        TestObject test;
        return QTest::qExec(&test, argc, argv);
    }
}

// For tests of the installed application under LeakSanitizer: the GL driver's leaks are reported
// at exit from a library already unloaded, so they cannot be suppressed by name. The application's
// own code is checked for leaks by the unit tests; here its exit status must stay its own.
void keepExitStatusUnderLeakSanitizer();
// A private XDG_RUNTIME_DIR under home (0700, as the single-instance socket requires).
bool usePrivateRuntimeDirectory(const IsolatedHome &home);
// `cmake --install` of the build into prefix; the binary is then prefix/bin/tesserine.
ToolResult installApplication(const QString &prefix);

// For a test that starts the installed application on its X server: the application picks its
// own platform plugin, keeps its exit status under LeakSanitizer and has a private runtime folder
// under home. False when that folder cannot be made.
bool prepareInstalledApplicationRun(const IsolatedHome &home);

// The build installed for a test of the installed binary, removed with the object: in a new
// folder tesserine-e2e-<tag>-XXXXXX in one of the account's own folders (found through the user
// database, whatever HOME says), where the install location check accepts it.
class InstalledBuild {
public:
    enum class Under {
        Local,        // ~/.local
        Applications, // ~/Applications, where a user installs it; made if missing, and then removed again
    };
    explicit InstalledBuild(const QString &tag, Under under = Under::Local);
    ~InstalledBuild();
    InstalledBuild(const InstalledBuild &) = delete;
    InstalledBuild &operator=(const InstalledBuild &) = delete;

    bool isReady() const { return m_error.isEmpty(); }
    QString errorString() const { return m_error; }
    QString prefix() const { return m_prefix ? m_prefix->path() : QString(); }
    QString binary() const { return prefix() + QStringLiteral("/bin/tesserine"); }

private:
    std::unique_ptr<QTemporaryDir> m_prefix;
    QString m_madeFolder;
    QString m_error;
};

// Where a saved tile's card lies on the screen, on the board window at board (the record's centre
// is a fraction of the board, its size in points; a record without one has the default card's).
QRect cardOnScreen(const QJsonObject &record, const QRect &board);

// Quits the application as a user does, Ctrl+Q to the window in front; kills it when it has not
// ended within 10 s.
void quitWithKeyboard(QProcess &application);

} // namespace tesserine::test

// main() of an end-to-end test: TESSERINE_E2E_MAIN(TestObject, QApplication, {.sessionBus = true}).
#define TESSERINE_E2E_MAIN(TestObject, Application, ...)                                                               \
    int main(int argc, char **argv)                                                                                    \
    {                                                                                                                  \
        QTEST_SET_MAIN_SOURCE_PATH                                                                                     \
        return tesserine::test::runEndToEnd<TestObject, Application>(argc, argv,                                       \
                                                                     tesserine::test::EndToEndOptions __VA_ARGS__);    \
    }
