// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Which window system Tesserine's own windows ask Qt for, and that nothing of the choice reaches
// the programs it starts afterwards.
#include "app/TesserineApp.h"

#include <QTest>

#include <optional>

using namespace tesserine;

namespace {

// Sets or unsets a variable for one test row and puts the old value back afterwards.
class ScopedVariable {
public:
    ScopedVariable(const char *name, const std::optional<QByteArray> &value) : m_name(name)
    {
        if (qEnvironmentVariableIsSet(name))
            m_saved = qgetenv(name);
        set(value);
    }
    ~ScopedVariable() { set(m_saved); }
    ScopedVariable(const ScopedVariable &) = delete;
    ScopedVariable &operator=(const ScopedVariable &) = delete;

private:
    void set(const std::optional<QByteArray> &value)
    {
        if (value)
            qputenv(m_name, *value);
        else
            qunsetenv(m_name);
    }

    const char *m_name;
    std::optional<QByteArray> m_saved;
};

std::optional<QByteArray> currentValue(const char *name)
{
    if (!qEnvironmentVariableIsSet(name))
        return std::nullopt;
    return qgetenv(name);
}

} // namespace

Q_DECLARE_METATYPE(std::optional<QByteArray>)

class TestWindowSystemChoice : public QObject {
    Q_OBJECT

private slots:
    void choice_data()
    {
        using Value = std::optional<QByteArray>;
        QTest::addColumn<Value>("waylandDisplay");
        QTest::addColumn<Value>("userPlatform");
        QTest::addColumn<Value>("whileChosen");

        const Value unset;
        QTest::newRow("a Wayland session puts the windows on XWayland, Wayland as the fallback")
            << Value("wayland-1") << unset << Value("xcb;wayland");
        QTest::newRow("a platform the user chose stands") << Value("wayland-1") << Value("wayland") << Value("wayland");
        QTest::newRow("an empty choice of the user's stands too") << Value("wayland-1") << Value("") << Value("");
        QTest::newRow("an X11 session is left to Qt") << unset << unset << unset;
        QTest::newRow("an empty WAYLAND_DISPLAY is no Wayland session") << Value("") << unset << unset;
    }

    void choice()
    {
        QFETCH(std::optional<QByteArray>, waylandDisplay);
        QFETCH(std::optional<QByteArray>, userPlatform);
        QFETCH(std::optional<QByteArray>, whileChosen);

        const ScopedVariable wayland("WAYLAND_DISPLAY", waylandDisplay);
        const ScopedVariable platform("QT_QPA_PLATFORM", userPlatform);
        {
            const WindowSystemChoice choice;
            QCOMPARE(currentValue("QT_QPA_PLATFORM"), whileChosen);
        }
        // Once the application exists, children see what the user had.
        QCOMPARE(currentValue("QT_QPA_PLATFORM"), userPlatform);
    }
};

QTEST_GUILESS_MAIN(TestWindowSystemChoice)

#include "test_window_system_choice.moc"
