// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/ContentCapture.h"
#include "platform/x11/X11Pasteboard.h"
#include "support/EndToEnd.h"
#include "support/Images.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <QThread>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

using namespace tesserine;
using namespace tesserine::test;

namespace {

// Must match the helper's generator.
QByteArray bigText(qsizetype size)
{
    // Each line is 30 bytes: nine digits padded with zeros, then 21 bytes of text with the
    // newline. 30,000,000 bytes are thus exactly 1,000,000 lines, numbered 000000000 to 000999999.
    // A size that is no multiple of 30 ends in a cut line. As no two lines are alike, a lost,
    // repeated or swapped chunk of a transfer shows up in a plain comparison.
    QByteArray out;
    out.reserve(size);
    for (qsizetype line = 0; out.size() < size; ++line)
        out += QByteArray::number(line).rightJustified(9, '0') + " the quick brown fox\n";
    out.truncate(size);
    return out;
}

QByteArray encoded(int w, int h, const char *format)
{
    // The picture is one flat colour, so it encodes small; the width and height are what tell the
    // pictures of different tests apart.
    return encodedImage(filledImage(QSize(w, h), QColor(200, 60, 20)), format);
}

QString writeFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes)
{
    const QString path = dir.filePath(name);
    QFile file(path);
    file.open(QIODevice::WriteOnly);
    file.write(bytes);
    // The file is flushed and closed as it goes out of scope here, so a helper started afterwards
    // finds all the bytes at the path. The file lasts only as long as the caller's directory
    // object.
    return path;
}

// Starts the helper owner and waits for it to own the clipboard.
QProcess *startOwner(X11Session &session, const QStringList &arguments)
{
    QProcess *owner =
        session.startBackground(X11Session::helperPath(QStringLiteral("helper_clipboard_owner")), arguments);
    if (!owner)
        return nullptr;
    // Output is gathered over all reads, because "ready" may come in two pieces. The wait also
    // ends when the process exits or after ten seconds; then the result is null, which the
    // callers' QVERIFY turns into a failure.
    QByteArray out;
    QDeadlineTimer deadline(10000);
    while (!out.contains("ready") && !deadline.hasExpired() && owner->state() == QProcess::Running) {
        owner->waitForReadyRead(100);
        out += owner->readAllStandardOutput();
    }
    return out.contains("ready") ? owner : nullptr;
}

// Waits until the pasteboard has everything it will fetch for the current owner.
bool settle(const X11Pasteboard &pasteboard, int timeoutMs = 10000)
{
    QDeadlineTimer deadline(timeoutMs);
    // The event loop runs once before the first look, so that a fetch about to begin can show
    // itself; isFetching() is also false when nothing has started yet. Callers first wait for
    // changeCount() to move, so the new owner is already known here.
    QTest::qWait(20);
    while (pasteboard.isFetching() && !deadline.hasExpired())
        QTest::qWait(20);
    // Asks again instead of going by the deadline: a fetch that ended during the last wait still
    // counts as settled.
    return !pasteboard.isFetching();
}

// AddressSanitizer keeps freed blocks in quarantine: there the resident size says nothing of what
// is still held.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool residentSizeShowsWhatIsHeld = false;
#else
// When this is false only the memory bound in transfersStopAtTheLimit is skipped; what arrives and
// what is dropped is still checked.
constexpr bool residentSizeShowsWhatIsHeld = true;
#endif

// This process's resident size, or its peak since resetPeakResident, in bytes.
qint64 residentBytes(const char *field = "VmRSS:")
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    // A line such as "VmRSS:    12345 kB" loses its field name and padding, leaving "12345 kB";
    // the first word times 1024 gives 12,641,280 bytes. The field must include its colon. A
    // missing file or line gives -1.
    for (const QByteArray &line : status.readAll().split('\n')) {
        if (line.startsWith(field))
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}
bool resetPeakResident()
{
    // On Linux, writing 5 here sets the recorded peak back to the present resident size. VmHWM
    // then covers only what follows, not the memory earlier tests needed. False means the peak
    // could not be reset and must not be relied on.
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

xcb_atom_t intern(xcb_connection_t *connection, const QByteArray &name)
{
    // The 0 asks the server to create the atom if it does not exist yet. Atoms belong to the
    // server, so the same name gives the same number on every connection to it, which lets these
    // clients and the pasteboard understand one another. Each call waits for a round trip.
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    const xcb_atom_t atom = reply ? reply->atom : XCB_NONE;
    // xcb hands over replies as malloc'd blocks that the caller frees; free accepts the null of a
    // failed request as well.
    std::free(reply);
    return atom;
}

QByteArray windowProperty(xcb_connection_t *connection, xcb_window_t window, xcb_atom_t atom)
{
    // The first 0 leaves the property in place after reading, so it can be read again. The length
    // is counted in units of four bytes: 1 << 20 units are 4 MiB, and a longer value would be cut
    // there. An error and a property that does not exist both give an empty array.
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom, XCB_GET_PROPERTY_TYPE_ANY, 0, 1 << 20), nullptr);
    if (!reply)
        return {};
    // The bytes are copied out before the reply that holds them is freed.
    const QByteArray bytes(static_cast<const char *>(xcb_get_property_value(reply)),
                           xcb_get_property_value_length(reply));
    std::free(reply);
    return bytes;
}

// A clipboard manager as the freedesktop protocol has it, on a connection and thread of its own:
// it owns CLIPBOARD_MANAGER and, asked to save targets, fetches each one the requestor listed
// from the clipboard's owner, then answers (or, when told to, never answers).
class TinyClipboardManager {
public:
    explicit TinyClipboardManager(bool answers) : m_answers(answers)
    {
        // With no name given, the display is taken from DISPLAY, so the object has to be made
        // while the test's own X server is up.
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        // The window is never mapped. It only gives the server an address for selection requests
        // and a place to put converted data, for which an input-only window is enough.
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_manager = intern(m_connection, "CLIPBOARD_MANAGER");
        m_clipboard = intern(m_connection, "CLIPBOARD");
        m_saveTargets = intern(m_connection, "SAVE_TARGETS");
        m_property = intern(m_connection, "MANAGER_PROPERTY");
        xcb_set_selection_owner(m_connection, m_window, m_manager, XCB_CURRENT_TIME);
        // A round trip: the server has made it the owner before anyone asks.
        std::free(
            xcb_get_selection_owner_reply(m_connection, xcb_get_selection_owner(m_connection, m_manager), nullptr));
        // The thread starts last, when the connection, window and atoms are set. They do not
        // change afterwards, so the thread reads them without the lock.
        m_thread = std::thread([this] { run(); });
    }
    ~TinyClipboardManager()
    {
        // The order matters: the thread uses the connection until it has been joined, so the
        // connection may be closed only after that.
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }
    QHash<QByteArray, QByteArray> saved() const
    {
        // Returns a copy made under the lock, since the manager's thread may be adding an entry at
        // this moment.
        std::lock_guard lock(m_mutex);
        return m_saved;
    }

private:
    xcb_generic_event_t *nextEvent(QDeadlineTimer deadline)
    {
        // Polls instead of blocking in xcb_wait_for_event, so that both the stop flag and the
        // deadline are noticed within about 2 ms. Null means one of the two ended the wait;
        // otherwise the caller must free the event.
        while (!m_stop && !deadline.hasExpired()) {
            if (xcb_generic_event_t *event = xcb_poll_for_event(m_connection))
                return event;
            QThread::msleep(2);
        }
        return nullptr;
    }

    void save(const xcb_selection_request_event_t *request)
    {
        // The request names a property on the requestor's window that holds the wanted targets as
        // a row of 32-bit atoms: 12 bytes are three targets. An empty or missing list skips the
        // loop, and the answer is still sent.
        const QByteArray list = windowProperty(m_connection, request->requestor, request->property);
        const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list.constData());
        for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
            // Targets are fetched one after another because all go through the same property: the
            // next conversion would overwrite a value not read yet. Each value has to fit into one
            // property, as no INCR transfer is followed here.
            xcb_convert_selection(m_connection, m_window, m_clipboard, atoms[i], m_property, XCB_CURRENT_TIME);
            // Polling for events does not send what is buffered, so without the flush the request
            // could stay in this process while the loop below waits for its answer.
            xcb_flush(m_connection);
            // Made once per target, outside the loop, so that unrelated events do not extend the
            // five seconds. An owner that stays silent on one target costs that time, and the loop
            // goes on with the next.
            const QDeadlineTimer deadline(5000);
            while (xcb_generic_event_t *event = nextEvent(deadline)) {
                // A selection's owner answers through SendEvent, which sets the top bit of the
                // type: 31 for SelectionNotify arrives as 159. Masking with 0x7f gives 31 again.
                const bool answered = (event->response_type & 0x7f) == XCB_SELECTION_NOTIFY;
                const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
                // A property of None means that the owner refused the target. Nothing is saved
                // then, but the wait for this target ends all the same.
                if (answered && notify->property != XCB_NONE) {
                    xcb_get_atom_name_reply_t *name =
                        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr);
                    // The lock is held over the property read too, so a call of saved() at this
                    // moment waits for that round trip. Events that arrive in the meantime stay in
                    // xcb's queue.
                    std::lock_guard lock(m_mutex);
                    m_saved.insert(QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)),
                                   windowProperty(m_connection, m_window, m_property));
                    std::free(name);
                }
                std::free(event);
                if (answered)
                    break;
            }
        }
        // The answer repeats the request's selection, target, property and time, by which the
        // requestor recognises it. It goes out after the last target is stored, so whoever has
        // seen it finds saved() complete. Targets that were refused or timed out do not hold it
        // back.
        xcb_selection_notify_event_t notify{};
        notify.response_type = XCB_SELECTION_NOTIFY;
        notify.requestor = request->requestor;
        notify.selection = request->selection;
        notify.target = request->target;
        notify.property = request->property;
        notify.time = request->time;
        xcb_send_event(m_connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                       reinterpret_cast<const char *>(&notify));
        xcb_flush(m_connection);
    }

    void run()
    {
        // Runs until the destructor sets the stop flag. save() reads from the same queue while it
        // works and drops whatever it is not waiting for, so this manager suits one request at a
        // time.
        while (xcb_generic_event_t *event = nextEvent(QDeadlineTimer::Forever)) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            // The type is tested first, since the request's fields mean something only in a
            // SelectionRequest. A manager told not to answer still owns CLIPBOARD_MANAGER and
            // takes the request off the queue, so the requestor sees a manager that is present but
            // silent.
            if ((event->response_type & 0x7f) == XCB_SELECTION_REQUEST && request->selection == m_manager &&
                request->target == m_saveTargets && m_answers)
                save(request);
            std::free(event);
        }
    }

    const bool m_answers;
    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_manager = XCB_NONE, m_clipboard = XCB_NONE, m_saveTargets = XCB_NONE, m_property = XCB_NONE;
    // Set by the test's thread and read by the manager's, hence atomic.
    std::atomic<bool> m_stop = false;
    // Guards m_saved alone, and is mutable so that the const saved() can take it.
    mutable std::mutex m_mutex;
    QHash<QByteArray, QByteArray> m_saved;
    std::thread m_thread;
};

// A fast reader such as a clipboard manager: on its own connection it asks for TARGETS the
// moment it learns that the CLIPBOARD has a new owner, and keeps the first answer.
class OwnerChangeReader {
public:
    OwnerChangeReader()
    {
        m_connection = xcb_connect(nullptr, nullptr);
        const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(m_connection)).data;
        m_window = xcb_generate_id(m_connection);
        xcb_create_window(m_connection, XCB_COPY_FROM_PARENT, m_window, screen->root, 0, 0, 1, 1, 0,
                          XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
        m_clipboard = intern(m_connection, "CLIPBOARD");
        m_targets = intern(m_connection, "TARGETS");
        m_property = intern(m_connection, "TEST_TARGETS");
        // The server assigns an extension's event numbers when it starts, so the type to look for
        // is this base plus XCB_XFIXES_SELECTION_NOTIFY and cannot be a constant.
        m_xfixesEvent = xcb_get_extension_data(m_connection, &xcb_xfixes_id)->first_event;
        // A client has to exchange versions with XFixes before it uses the extension's other
        // requests.
        std::free(xcb_xfixes_query_version_reply(m_connection, xcb_xfixes_query_version(m_connection, 5, 0), nullptr));
        // Only a new owner is reported. A selection that loses its owner because a window or
        // client goes away raises no event here.
        xcb_xfixes_select_selection_input(m_connection, m_window, m_clipboard,
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER);
        // A round trip: the selection is watched before the caller writes.
        std::free(xcb_get_input_focus_reply(m_connection, xcb_get_input_focus(m_connection), nullptr));
        // Started only once the atoms and the event base are known, because run() reads them
        // without a lock.
        m_thread = std::thread([this] { run(); });
    }
    ~OwnerChangeReader()
    {
        // As in the manager above, the thread must have ended before its connection is closed.
        m_stop = true;
        m_thread.join();
        xcb_disconnect(m_connection);
    }
    // The target names of the first answer once it came; none before.
    std::optional<QByteArrayList> firstAnswer() const
    {
        std::lock_guard lock(m_mutex);
        // No value and an empty list are different results: no value means that no answer has
        // come, an empty list that one came but named no targets.
        return m_answer;
    }

private:
    void run()
    {
        // Once set, this stays set: one request is made in the object's life, for the first change
        // of owner after construction. Later changes are read from the queue and ignored.
        bool asked = false;
        while (!m_stop) {
            xcb_generic_event_t *event = xcb_poll_for_event(m_connection);
            if (!event) {
                // The pause is ten times shorter than the manager's, so that the request follows
                // the change of owner closely. A slower reader could miss the gap between two
                // writes that the test is meant to catch.
                QThread::usleep(200);
                continue;
            }
            const uint8_t type = event->response_type & 0x7f;
            if (!asked && type == m_xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
                xcb_convert_selection(m_connection, m_window, m_clipboard, m_targets, m_property, XCB_CURRENT_TIME);
                xcb_flush(m_connection);
                asked = true;
            } else if (asked && type == XCB_SELECTION_NOTIFY) {
                // If the owner refused, it wrote no property, so the list read here is empty and
                // so is the answer. The names are collected before the lock is taken, which keeps
                // firstAnswer() from waiting for these round trips.
                QByteArrayList names;
                const QByteArray list = windowProperty(m_connection, m_window, m_property);
                const auto *atoms = reinterpret_cast<const xcb_atom_t *>(list.constData());
                for (qsizetype i = 0; i < list.size() / qsizetype(sizeof(xcb_atom_t)); ++i) {
                    xcb_get_atom_name_reply_t *name =
                        xcb_get_atom_name_reply(m_connection, xcb_get_atom_name(m_connection, atoms[i]), nullptr);
                    if (name)
                        names.append(QByteArray(xcb_get_atom_name_name(name), xcb_get_atom_name_name_length(name)));
                    std::free(name);
                }
                std::lock_guard lock(m_mutex);
                m_answer = names;
            }
            std::free(event);
        }
    }

    xcb_connection_t *m_connection = nullptr;
    xcb_window_t m_window = XCB_NONE;
    xcb_atom_t m_clipboard = XCB_NONE, m_targets = XCB_NONE, m_property = XCB_NONE;
    uint8_t m_xfixesEvent = 0;
    std::atomic<bool> m_stop = false;
    mutable std::mutex m_mutex;
    std::optional<QByteArrayList> m_answer;
    std::thread m_thread;
};

} // namespace

// Each test makes its own X11Session first and its X11Pasteboard after it, so the pasteboard
// connects to that server and is destroyed before the session. The usual course is to note
// changeCount(), start a foreign owner, wait for the count to move and then let the fetch settle.
// The order matters: a count noted after the copy might already include it. Slots ending in _data
// supply the rows for the slot they are named after.
class X11PasteboardEndToEnd : public QObject {
    Q_OBJECT

private slots:
    void readsXclipText();
    void readsHelperOffers_data();
    void readsHelperOffers();
    void htmlCopyIsNeverTakenAsPlainFirst();
    void htmlThatCannotBecomeRtfKeepsItsText_data();
    void htmlThatCannotBecomeRtfKeepsItsText();
    void arrivalIsAnnouncedOnceTheCopyIsHere_data();
    void arrivalIsAnnouncedOnceTheCopyIsHere();
    void ownerThatNeverAnswers();
    void ownContentIsHandedToAClipboardManager();
    void transfersStopAtTheLimit_data();
    void transfersStopAtTheLimit();
    void picturesMayArriveLargerThanDocuments_data();
    void picturesMayArriveLargerThanDocuments();
    void pngIsCheckedAsItArrives_data();
    void pngIsCheckedAsItArrives();
    void ownWritesReadBackWithXclip_data();
    void ownWritesReadBackWithXclip();
    void fastReaderSeesTheWholeOwnWrite_data();
    void fastReaderSeesTheWholeOwnWrite();
    void laterFlavourIsMadeOnceWhenAskedFor();
    void ownWriteCountsOnceAndForeignCopyTakesOver();
    void ownWriteServesMultiple();
    void contentPresentAtStartIsNoChange();
};

void X11PasteboardEndToEnd::readsXclipText()
{
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    QVERIFY(pasteboard.isConnected());
    // Only a difference from this value counts as a change; no test relies on the size of the
    // step.
    const qint64 before = pasteboard.changeCount();

    QVERIFY(session.offerWithXclip("hello from xclip"));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    QVERIFY(settle(pasteboard));
    // The list is compared as a whole, so a bare text copy must come out as this one type with
    // nothing beside it.
    QCOMPARE(pasteboard.types(), QStringList{PasteboardType::string});
    QCOMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("hello from xclip"));
    // The second argument is whether huge copies are allowed. With false the ordinary byte limit
    // applies.
    const std::optional<TileContent> content = readPasteboardContent(pasteboard, false);
    QVERIFY(content && content->isPlain());
    QCOMPARE(content->asPlain()->text, QStringLiteral("hello from xclip"));
}

void X11PasteboardEndToEnd::readsHelperOffers_data()
{
    // Arguments starting with @ stand for files that do not exist yet while the rows are built;
    // the test writes them and puts their paths in. The three pictures have different sizes, so
    // one taken for another would fail.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expectedTypes"); // each must be offered
    QTest::addColumn<QString>("kind");              // "rejected", "plain", "rich", "image", "files"
    QTest::addColumn<QString>("text");              // plain/rich text, or the paths joined by "|"
    QTest::addColumn<QSize>("size");

    QTest::newRow("text with password hint")
        << QStringList{QStringLiteral("--text"), QStringLiteral("hunter2"), QStringLiteral("--password-hint")}
        << QStringList{PasteboardType::string, PasteboardType::concealed} << "rejected" << QString() << QSize();
    // The helper offers no RTF here. The RTF type expected in this row is made from the HTML by
    // the pasteboard.
    QTest::newRow("HTML with text") << QStringList{QStringLiteral("--html"),
                                                   QStringLiteral("<p>Hello <b>bold</b> world</p>"),
                                                   QStringLiteral("--text"), QStringLiteral("Hello bold world")}
                                    << QStringList{PasteboardType::rtf, PasteboardType::string} << "rich"
                                    << "Hello bold world" << QSize();
    QTest::newRow("PNG") << QStringList{QStringLiteral("--png"), QStringLiteral("@png")}
                         << QStringList{PasteboardType::png} << "image" << QString() << QSize(64, 48);
    QTest::newRow("TIFF") << QStringList{QStringLiteral("--tiff"), QStringLiteral("@tiff")}
                          << QStringList{PasteboardType::tiff} << "image" << QString() << QSize(80, 40);
    // The escaped %20 has to come back as a plain space, so the row checks that URLs are decoded
    // into paths and that their order is kept.
    QTest::newRow("two files") << QStringList{QStringLiteral("--uris"),
                                              QStringLiteral("file:///tmp/one.txt,file:///tmp/two%20words.txt")}
                               << QStringList{PasteboardType::fileURL} << "files"
                               << "/tmp/one.txt|/tmp/two words.txt" << QSize();
    // No type is demanded in this row; it checks only that the JPEG can be read as a picture of
    // the right size.
    QTest::newRow("JPEG as image object")
        << QStringList{QStringLiteral("--data"), QStringLiteral("image/jpeg"), QStringLiteral("@jpeg")} << QStringList{}
        << "image" << QString() << QSize(30, 20);
}

void X11PasteboardEndToEnd::readsHelperOffers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expectedTypes);
    QFETCH(QString, kind);
    QFETCH(QString, text);
    QFETCH(QSize, size);

    // Declared before the session, so that the files outlive it and are still there for the helper
    // to read.
    QTemporaryDir dir;
    const QByteArray pngBytes = encoded(64, 48, "png");
    // The loop changes this run's own copy of the arguments; the table's row stays as it was.
    for (QString &arg : arguments) {
        if (arg == QLatin1String("@png"))
            arg = writeFile(dir, QStringLiteral("a.png"), pngBytes);
        else if (arg == QLatin1String("@tiff"))
            arg = writeFile(dir, QStringLiteral("a.tiff"), encoded(80, 40, "tiff"));
        else if (arg == QLatin1String("@jpeg"))
            arg = writeFile(dir, QStringLiteral("a.jpg"), encoded(30, 20, "jpeg"));
    }

    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    QVERIFY(startOwner(session, arguments));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    QVERIFY(settle(pasteboard));

    const QStringList types = pasteboard.types();
    for (const QString &type : expectedTypes)
        QVERIFY2(types.contains(type), qPrintable(types.join(QLatin1Char(' '))));

    if (kind == QLatin1String("rejected")) {
        QVERIFY(carriesIgnoredType(pasteboard));
        // A secret is never even fetched.
        QVERIFY(!pasteboard.dataForType(PasteboardType::string));
        // A rejected copy has no content to look at, so the checks below do not apply to it.
        return;
    }
    QVERIFY(!carriesIgnoredType(pasteboard));
    const std::optional<TileContent> content = readPasteboardContent(pasteboard, false);
    QVERIFY(content);
    if (kind == QLatin1String("rich")) {
        QVERIFY(content->isRich());
        QCOMPARE(content->asRich()->format, RichFormat::Rtf);
        QVERIFY(content->asRich()->data.startsWith("{\\rtf"));
        // Trimmed because the plain text is derived from the RTF, where the end of a paragraph may
        // leave white space.
        QCOMPARE(content->asRich()->plain.trimmed(), text);
    } else if (kind == QLatin1String("image")) {
        QVERIFY(content->isImage());
        // The size is read as PNG in every picture row, so a TIFF or JPEG must have been converted
        // on the way in.
        QCOMPARE(encodedImageSize(content->asImage()->data, "png"), size);
        // A copy that was offered as PNG must be kept byte for byte; encoding it anew could give
        // the right size and still fail here.
        if (types.contains(PasteboardType::png))
            QCOMPARE(content->asImage()->data, pngBytes);
    } else if (kind == QLatin1String("files")) {
        QVERIFY(content->isFiles());
        QCOMPARE(content->asFiles()->paths.join(QLatin1Char('|')), text);
    }
}

void X11PasteboardEndToEnd::htmlCopyIsNeverTakenAsPlainFirst()
{
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    // The page has to be long enough that its conversion outlasts the arrival of the text. Each
    // paragraph is 40 characters plus its number, so 2000 of them make 86,890. That still fits
    // into one command line argument, which Linux usually limits to 131,072 bytes; larger pages go
    // through a file, as in the next test.
    QString html;
    for (int i = 0; i < 2000; ++i)
        html += QStringLiteral("<p>Paragraph <b>%1</b> of a long page.</p>").arg(i);
    QVERIFY(startOwner(session, {QStringLiteral("--html"), html, QStringLiteral("--text"), QStringLiteral("plain")}));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    // Polling as the watcher does: the first content read is the rich one, although the plain
    // text arrives while the HTML is still being converted.
    std::optional<TileContent> content;
    // settle() is left out on purpose: it would wait past the very moment this test is about.
    // Until the copy is ready the read gives nothing, and the first thing it does give is what
    // gets checked.
    QDeadlineTimer deadline(10000);
    while (!content && !deadline.hasExpired()) {
        content = readPasteboardContent(pasteboard, false);
        if (!content)
            QTest::qWait(10);
    }
    QVERIFY(content);
    QVERIFY(content->isRich());
    // The last paragraph must be there, so the rich copy is the whole page and not its beginning.
    QVERIFY(content->asRich()->plain.contains(QStringLiteral("Paragraph 1999 of a long page.")));
}

void X11PasteboardEndToEnd::htmlThatCannotBecomeRtfKeepsItsText_data()
{
    QTest::addColumn<QByteArray>("html");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    // The tags alone are 40,000 times 11 bytes, 440,000 in all, around a single line of text. The
    // first and the last line are therefore the same line.
    QTest::newRow("400 kB nested 40,000 deep")
        << (QByteArray("<div>").repeated(40000) + "deep <b>text</b>" + QByteArray("</div>").repeated(40000))
        << "deep text"
        << "deep text";
    // The size is tested before each paragraph is added, so the loop stops at 614,400 bytes or
    // just above. The number of the last paragraph depends on that, which is why the row gives
    // only the end of the last line.
    QByteArray large = "<html><body>";
    for (int i = 0; large.size() < 600 * 1024; ++i)
        large += "<p>Paragraph <b>" + QByteArray::number(i) + "</b> of a long page.</p>\n";
    QTest::newRow("600 kB, over the size that is converted") << large << "Paragraph 0 of a long page."
                                                             << "of a long page.";
}

// An HTML-only copy that is too deep or too large to convert to RTF still makes a text tile.
void X11PasteboardEndToEnd::htmlThatCannotBecomeRtfKeepsItsText()
{
    QFETCH(QByteArray, html);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("copy.html"), html);
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    const qint64 before = pasteboard.changeCount();
    // Only text/html is offered, so the plain text checked below can have come from nothing but
    // the markup.
    QVERIFY(startOwner(session, {QStringLiteral("--data"), QStringLiteral("text/html"), file}));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    std::optional<TileContent> content;
    QDeadlineTimer deadline(10000);
    while (!content && !deadline.hasExpired()) {
        content = readPasteboardContent(pasteboard, false);
        if (!content)
            QTest::qWait(10);
    }
    QVERIFY(content);
    QVERIFY(content->isPlain());
    const QStringList lines = content->asPlain()->text.split(QLatin1Char('\n'));
    // The first line must match exactly, which fails if tags or the blank space around them get
    // into the text.
    QCOMPARE(lines.first(), first);
    QVERIFY2(lines.last().endsWith(last), qPrintable(lines.last()));
}

void X11PasteboardEndToEnd::arrivalIsAnnouncedOnceTheCopyIsHere_data()
{
    QTest::addColumn<bool>("html");
    QTest::addColumn<QString>("type");
    QTest::newRow("text") << false << PasteboardType::string;
    // Its RTF is made on the converter thread after the transfer.
    QTest::newRow("HTML only") << true << PasteboardType::rtf;
}

void X11PasteboardEndToEnd::arrivalIsAnnouncedOnceTheCopyIsHere()
{
    QFETCH(bool, html);
    QFETCH(QString, type);
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("copy.html"), "<p><b>arrived</b></p>");
    const QStringList offer = html ? QStringList{QStringLiteral("--data"), QStringLiteral("text/html"), file}
                                   : QStringList{QStringLiteral("--text"), QStringLiteral("arrived")};
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    std::atomic<int> announced = 0;
    std::atomic<bool> readableWhenAnnounced = false;
    // The flag is written before the counter is raised, so a test that sees the count at 1 also
    // sees what this call found. Both are atomic because the handler may run on a thread other
    // than the test's.
    pasteboard.setArrivalHandler([&] {
        readableWhenAnnounced = pasteboard.dataForType(type).has_value() && !pasteboard.isFetching();
        ++announced;
    });
    QVERIFY(startOwner(session, offer));
    QTRY_COMPARE(announced.load(), 1);
    QVERIFY(readableWhenAnnounced);
    // A second announcement would come late, if at all, so the test gives it 300 ms before it
    // looks again.
    QTest::qWait(300);
    QCOMPARE(announced.load(), 1);

    // Removed, it is called no more.
    pasteboard.setArrivalHandler({});
    QVERIFY(startOwner(session, offer));
    // A fixed wait, as there is nothing to poll for when the point is that nothing happens.
    QTest::qWait(500);
    QCOMPARE(announced.load(), 1);
}

void X11PasteboardEndToEnd::ownContentIsHandedToAClipboardManager()
{
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    // Nothing of its own and no manager: nothing to do.
    QVERIFY(!pasteboard.handOffToClipboardManager(2000));

    const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} move}";
    // Neither publishContents() nor a turn of the event loop comes between these writes and the
    // first hand-off, so that call meets a write that has not been ended explicitly.
    pasteboard.clearContents();
    QVERIFY(pasteboard.setData(rtf, PasteboardType::rtf));
    QVERIFY(pasteboard.setString(QStringLiteral("Bold move"), PasteboardType::string));
    QElapsedTimer timer;
    timer.start();
    QVERIFY(!pasteboard.handOffToClipboardManager(2000));
    // Half the timeout given above: a call that waited it out would take 2000 ms and fail here.
    QVERIFY2(timer.elapsed() < 1000, "without a manager there is nothing to wait for");

    {
        // A manager that never answers costs the timeout, no more.
        TinyClipboardManager silent(false);
        timer.restart();
        QVERIFY(!pasteboard.handOffToClipboardManager(500));
        // Well above the 500 ms asked for, to leave room for a slow machine, yet low enough to
        // notice a call that hangs.
        QVERIFY(timer.elapsed() < 3000);
    }

    TinyClipboardManager manager(true);
    QVERIFY(pasteboard.handOffToClipboardManager(5000));
    // No waiting is needed before this: the manager sends its answer only after it has stored the
    // last target.
    const QHash<QByteArray, QByteArray> saved = manager.saved();
    QCOMPARE(saved.value("UTF8_STRING"), QByteArray("Bold move"));
    QCOMPARE(saved.value("text/rtf"), rtf);
    // The HTML is made only now, for the manager.
    QVERIFY2(saved.value("text/html").contains("Bold"), saved.value("text/html").constData());
}

void X11PasteboardEndToEnd::ownerThatNeverAnswers()
{
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    // Shorter than the 2500 ms of polling below, so the loop covers both states: the request still
    // open, and the request given up.
    pasteboard.setRequestTimeout(1500);
    const qint64 before = pasteboard.changeCount();
    QVERIFY(startOwner(session, {QStringLiteral("--never-answer")}));
    QTRY_VERIFY(pasteboard.changeCount() != before);

    // The board keeps polling as the watcher does; every call comes back at once with no data.
    qint64 slowest = 0;
    QElapsedTimer total;
    total.start();
    while (total.elapsed() < 2500) {
        QElapsedTimer call;
        call.start();
        pasteboard.changeCount();
        const QStringList types = pasteboard.types();
        // Nothing is known about this owner's content, so no type may be listed, neither before
        // nor after the timeout.
        QVERIFY(types.isEmpty());
        QVERIFY(!readPasteboardContent(pasteboard, false));
        slowest = std::max(slowest, call.elapsed());
        QTest::qWait(100);
    }
    qInfo("slowest poll against a hung owner: %lld ms", slowest);
    // A guard against blocking reads (they would wait for the owner), not a speed figure.
    QVERIFY(slowest < 1000);

    // The next copy is read although the hung owner never answered.
    const qint64 hung = pasteboard.changeCount();
    QVERIFY(session.offerWithXclip("after the hang"));
    QTRY_VERIFY(pasteboard.changeCount() != hung);
    // The change is counted before the text has to be here, hence the repeated tries instead of
    // one comparison.
    QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("after the hang"));
}

void X11PasteboardEndToEnd::transfersStopAtTheLimit_data()
{
    QTest::addColumn<QStringList>("owner");
    QTest::addColumn<qint64>("limit");    // 0: the pasteboard's own
    QTest::addColumn<qint64>("received"); // -1: dropped as too large
    // Hostile owners: one announces 2 GiB, one a kilobyte (INCR sizes are a lower bound); both
    // stream 200 MB.
    QTest::newRow("2 GiB announced over INCR")
        << QStringList{QStringLiteral("--incr-stream"), QStringLiteral("200000000")}
        << captureTransferLimits(false).document << qint64(-1);
    // The extra argument is the size the owner announces. A pasteboard that judged by the
    // announcement alone would accept this stream, so the row shows that arriving bytes are
    // counted too.
    QTest::newRow("200 MB streamed over INCR")
        << QStringList{QStringLiteral("--incr-stream"), QStringLiteral("200000000"), QStringLiteral("1000")}
        << captureTransferLimits(false).document << qint64(-1);
    // A limit of 0 makes the test skip setTransferLimits(), so this row checks the limit that a
    // new pasteboard starts with.
    QTest::newRow("30 MB of text over INCR, limit not set")
        << QStringList{QStringLiteral("--big-text"), QStringLiteral("30000000")} << qint64(0) << qint64(-1);
    QTest::newRow("30 MB of text with huge copies")
        << QStringList{QStringLiteral("--big-text"), QStringLiteral("30000000")} << captureTransferLimits(true).document
        << qint64(30'000'000);
}

// Nothing capture could not keep is held in memory, not even for a moment.
void X11PasteboardEndToEnd::transfersStopAtTheLimit()
{
    QFETCH(QStringList, owner);
    QFETCH(qint64, limit);
    QFETCH(qint64, received);
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    if (limit)
        pasteboard.setTransferLimits({limit, captureTransferLimits(limit > hugeCopyByteLimit).picture});
    else
        limit = defaultTransferLimit;
    const bool hugeCopies = limit > hugeCopyByteLimit;
    const qint64 before = pasteboard.changeCount();
    // The peak is reset before the starting size is read and before the owner starts, so the
    // difference taken later is the growth during the transfer. The owner is a process of its own,
    // so the data it makes does not count.
    QVERIFY(resetPeakResident());
    const qint64 start = residentBytes();
    QVERIFY(startOwner(session, owner));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    // Up to a minute, because the owners send as much as 200 MB.
    QVERIFY(settle(pasteboard, 60000));
    const qint64 peak = residentBytes("VmHWM:") - start;
    qInfo("peak growth while fetching: %.1f MiB; the limit is %.1f MiB", double(peak) / 1048576.0,
          double(limit) / 1048576.0);

    const std::optional<QByteArray> data = pasteboard.dataForType(PasteboardType::string);
    // A copy that was too large must leave nothing behind: no shortened text under the type, and
    // no content for a tile.
    if (received < 0) {
        QVERIFY(!data);
        QVERIFY(!readPasteboardContent(pasteboard, hugeCopies));
        // The limit plus a few chunks of the transfer and the X connection's buffers.
        if (residentSizeShowsWhatIsHeld)
            QVERIFY2(peak < limit + 8 * 1048576, qPrintable(QString::number(peak)));
        return;
    }
    QVERIFY(data);
    QCOMPARE(data->size(), received);
    // The helper makes the same text from the same size, so the whole transfer can be compared
    // without passing a file along.
    QVERIFY(*data == bigText(received));
    // Over the byte limit: only huge copies keep it.
    QVERIFY(!readPasteboardContent(pasteboard, false));
    const std::optional<TileContent> huge = readPasteboardContent(pasteboard, true);
    QVERIFY(huge && huge->isPlain());
}

void X11PasteboardEndToEnd::picturesMayArriveLargerThanDocuments_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("type");
    QTest::addColumn<bool>("arrives");
    // Capture redraws a picture over the byte limit smaller, but never keeps such a document.
    QTest::newRow("30 MB PNG") << QStringLiteral("image/png") << PasteboardType::png << true;
    QTest::newRow("30 MB TIFF") << QStringLiteral("image/tiff") << PasteboardType::tiff << true;
    QTest::newRow("30 MB RTF") << QStringLiteral("text/rtf") << PasteboardType::rtf << false;
}

void X11PasteboardEndToEnd::picturesMayArriveLargerThanDocuments()
{
    QFETCH(QString, target);
    QFETCH(QString, type);
    QFETCH(bool, arrives);
    // The bytes are numbered text under every target, not a real picture or document. Only the
    // transfer is tested here, and the size decides the result, not the format.
    const QByteArray bytes = bigText(30'000'000);
    QTemporaryDir dir;
    const QString file = writeFile(dir, QStringLiteral("copy"), bytes);
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    // The 30,000,000 bytes lie between the two limits set here: above the one for documents, so
    // the RTF is dropped, and within the one for pictures, so PNG and TIFF arrive.
    pasteboard.setTransferLimits(captureTransferLimits(false));
    const qint64 before = pasteboard.changeCount();
    QVERIFY(startOwner(session, {QStringLiteral("--data"), target, file}));
    QTRY_VERIFY(pasteboard.changeCount() != before);
    QVERIFY(settle(pasteboard, 60000));
    const std::optional<QByteArray> data = pasteboard.dataForType(type);
    QCOMPARE(data.has_value(), arrives);
    if (arrives)
        QVERIFY(*data == bytes);
}

void X11PasteboardEndToEnd::pngIsCheckedAsItArrives_data()
{
    QTest::addColumn<QByteArray>("png");
    QTest::addColumn<int>("verdict"); // a PngVerdict, or -1 for none made on arrival

    const ArrivingPngs pngs = arrivingPngs(QSize(900, 700), 11);
    // Guards the test itself: a smaller photo might travel in one property, and the rows that
    // expect a verdict would then fail for the wrong reason.
    QVERIFY(pngs.photo.size() > 1024 * 1024); // several INCR chunks

    QTest::newRow("photo over INCR") << pngs.photo << int(PngVerdict::whole);
    QTest::newRow("damaged in the middle") << pngs.damaged << int(PngVerdict::damaged);
    QTest::newRow("cut short") << pngs.cutShort << int(PngVerdict::damaged);
    // The header of a PNG capture would redraw rather than keep: the check is not even begun.
    QTest::newRow("more pixels than are kept") << pngs.tooManyPixels << -1;
    QTest::newRow("small, in one property") << encoded(40, 30, "PNG") << -1;
}

// A PNG arriving in INCR chunks is checked while it comes in, with the verdict the whole-file
// check gives; one in a single property, or one capture would redraw, is left to capture.
void X11PasteboardEndToEnd::pngIsCheckedAsItArrives()
{
    QFETCH(QByteArray, png);
    QFETCH(int, verdict);
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    pasteboard.setTransferLimits(captureTransferLimits(false));
    // The second pasteboard plays the foreign program. To the first it is just another owner of
    // the selection, so the PNG makes the full way through the X server.
    X11Pasteboard owner;
    const qint64 before = pasteboard.changeCount();
    owner.clearContents();
    QVERIFY(owner.setData(png, PasteboardType::png));
    owner.publishContents();
    QTRY_VERIFY(pasteboard.changeCount() != before);
    QVERIFY(settle(pasteboard, 30000));
    const std::optional<QByteArray> data = pasteboard.dataForType(PasteboardType::png);
    // Even a damaged or shortened PNG must arrive unchanged; the check gives a verdict but holds
    // nothing back.
    QVERIFY(data && *data == png);
    // The array must be the one dataForType() returned. The last check of this test shows why: a
    // separate copy with the same content gets no verdict.
    const std::optional<PngVerdict> check = pasteboard.arrivalPngCheck(PasteboardType::png, *data);
    // The -1 stands for no verdict, so one comparison covers both the rows with a check and those
    // without.
    QCOMPARE(check ? int(*check) : -1, verdict);
    if (check)
        QCOMPARE(*check, checkPngStructure(png));
    // Equal bytes from elsewhere are not the ones checked.
    QVERIFY(!pasteboard.arrivalPngCheck(PasteboardType::png, QByteArray(data->constData(), data->size())));
}

void X11PasteboardEndToEnd::ownWritesReadBackWithXclip_data()
{
    QTest::addColumn<QString>("flavour");
    QTest::addColumn<QStringList>("targets");
    QTest::newRow("text") << "text"
                          << QStringList{QStringLiteral("text/plain;charset=utf-8"), QStringLiteral("UTF8_STRING"),
                                         QStringLiteral("text/plain")};
    QTest::newRow("big text over INCR") << "big" << QStringList{QStringLiteral("UTF8_STRING")};
    // The HTML is never written by the test but has to be offered, made from the RTF. Its exact
    // form is left open, so it gets no expected value below.
    QTest::newRow("rich") << "rich"
                          << QStringList{QStringLiteral("text/rtf"), QStringLiteral("text/html"),
                                         QStringLiteral("UTF8_STRING")};
    QTest::newRow("image") << "image" << QStringList{QStringLiteral("image/png"), QStringLiteral("image/tiff")};
    QTest::newRow("files") << "files"
                           << QStringList{QStringLiteral("text/uri-list"),
                                          QStringLiteral("x-special/gnome-copied-files")};
}

void X11PasteboardEndToEnd::ownWritesReadBackWithXclip()
{
    QFETCH(QString, flavour);
    QFETCH(QStringList, targets);

    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    // Targets with an entry must match byte for byte; those without one must only give something.
    QHash<QString, QByteArray> expected;
    pasteboard.clearContents();
    if (flavour == QLatin1String("text")) {
        // The last letter takes two bytes in UTF-8, so the three characters become four bytes.
        // Text sent as Latin-1 would be three bytes long and fail the comparison.
        QVERIFY(pasteboard.setString(QStringLiteral("zoë"), PasteboardType::string));
        for (const QString &t : targets)
            expected[t] = QStringLiteral("zoë").toUtf8();
    } else if (flavour == QLatin1String("big")) {
        const QByteArray big = bigText(3'000'000);
        QVERIFY(pasteboard.setData(big, PasteboardType::string));
        expected[targets.first()] = big;
    } else if (flavour == QLatin1String("rich")) {
        const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} move}";
        QVERIFY(pasteboard.setData(rtf, PasteboardType::rtf));
        QVERIFY(pasteboard.setString(QStringLiteral("Bold move"), PasteboardType::string));
        expected[QStringLiteral("text/rtf")] = rtf;
        expected[QStringLiteral("UTF8_STRING")] = "Bold move";
    } else if (flavour == QLatin1String("image")) {
        const QByteArray png = encoded(16, 16, "png");
        const QByteArray tiff = encoded(16, 16, "tiff");
        QVERIFY(pasteboard.setData(png, PasteboardType::png));
        QVERIFY(pasteboard.setData(tiff, PasteboardType::tiff));
        expected[QStringLiteral("image/png")] = png;
        expected[QStringLiteral("image/tiff")] = tiff;
    } else {
        QVERIFY(pasteboard.writeURLs(
            {QUrl::fromLocalFile(QStringLiteral("/tmp/a b.txt")), QUrl::fromLocalFile(QStringLiteral("/tmp/c.txt"))}));
        // The two formats differ in more than their names: a URI list ends every line with CR LF,
        // including the last, while the other starts with the word copy, uses LF and has no line
        // end at the close. Spaces are escaped in both.
        expected[QStringLiteral("text/uri-list")] = "file:///tmp/a%20b.txt\r\nfile:///tmp/c.txt\r\n";
        expected[QStringLiteral("x-special/gnome-copied-files")] = "copy\nfile:///tmp/a%20b.txt\nfile:///tmp/c.txt";
    }
    // Ends the write, so that the tool started next finds the new content and not the earlier one.
    pasteboard.publishContents();

    const ToolResult offered = readClipboard(QStringLiteral("TARGETS"));
    QVERIFY2(offered.ok(), offered.err.constData());
    for (const QString &t : targets) {
        QVERIFY2(offered.out.contains(t.toUtf8()), offered.out.constData());
        const ToolResult read = readClipboard(t, 20000);
        QVERIFY2(read.ok(), qPrintable(t));
        if (expected.contains(t))
            QVERIFY2(read.out == expected.value(t),
                     qPrintable(t + QStringLiteral(": ") + QString::fromUtf8(read.out.left(200))));
        else
            QVERIFY2(!read.out.isEmpty(), qPrintable(t));
    }
}

void X11PasteboardEndToEnd::fastReaderSeesTheWholeOwnWrite_data()
{
    QTest::addColumn<bool>("publishes");
    QTest::newRow("the writer ends its write") << true;
    QTest::newRow("the event loop turns") << false;
}

// A copy back is several writes; the selection changes hands only once all are in place, so a
// reader that asks at once is never answered with part of them. Earlier content stays served
// in between.
void X11PasteboardEndToEnd::fastReaderSeesTheWholeOwnWrite()
{
    QFETCH(bool, publishes);

    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("earlier"), PasteboardType::string);
    pasteboard.publishContents();
    QCOMPARE(readClipboard().out, QByteArray("earlier"));

    // Made after the earlier text was published and read back, so the first change of owner it
    // sees belongs to the write below.
    OwnerChangeReader reader;
    const QByteArray rtf = "{\\rtf1\\ansi {\\b Bold} move}";
    pasteboard.clearContents();
    QVERIFY(pasteboard.setData(rtf, PasteboardType::rtf));
    // Long enough for any reader to have asked had the owner changed with the first write.
    QThread::msleep(200);
    // The new RTF is already stored but not yet published, so a reader must still get the earlier
    // text, and get it while this thread is not running its event loop.
    QCOMPARE(readClipboard().out, QByteArray("earlier"));
    QVERIFY(pasteboard.setString(QStringLiteral("Bold move"), PasteboardType::string));
    QThread::msleep(100);
    QVERIFY(pasteboard.setData(encoded(8, 8, "png"), PasteboardType::png));
    // Three writes have been made and the selection has not changed hands, or the reader would
    // have asked and been answered by now.
    QVERIFY(!reader.firstAnswer());
    if (publishes)
        pasteboard.publishContents();
    // In the row that does not publish, the waiting in this macro is itself what turns the event
    // loop and so ends the write.
    QTRY_VERIFY(reader.firstAnswer().has_value());
    const QByteArrayList targets = *reader.firstAnswer();
    // Only RTF, string and PNG were written. The text/html made from the RTF and the second name
    // for the text must be in the very first answer as well.
    for (const char *target : {"text/rtf", "text/html", "UTF8_STRING", "text/plain", "image/png"})
        QVERIFY2(targets.contains(target), targets.join(' ').constData());
    QCOMPARE(readClipboard().out, QByteArray("Bold move"));
}

// A flavour written for later is offered at once but made only when a program asks, once;
// one that cannot be made is refused.
void X11PasteboardEndToEnd::laterFlavourIsMadeOnceWhenAskedFor()
{
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    const QByteArray tiff = encoded(16, 16, "tiff");
    // Shared with the function below, which the pasteboard keeps. The counter is declared after
    // the pasteboard and would be destroyed before it, so shared ownership keeps it alive for a
    // late call. It is atomic because the call may come from another thread.
    auto made = std::make_shared<std::atomic<int>>(0);
    pasteboard.clearContents();
    QVERIFY(pasteboard.setData(encoded(16, 16, "png"), PasteboardType::png));
    QVERIFY(pasteboard.setDataLater(
        [made, tiff]() -> std::optional<QByteArray> {
            ++*made;
            return tiff;
        },
        PasteboardType::tiff));
    // An empty result means the flavour cannot be made. Asking for it must fail, for another
    // program as well as for this one.
    QVERIFY(pasteboard.setDataLater([]() -> std::optional<QByteArray> { return std::nullopt; }, PasteboardType::rtf));
    pasteboard.publishContents();

    const ToolResult offered = readClipboard(QStringLiteral("TARGETS"));
    QVERIFY2(offered.ok(), offered.err.constData());
    QVERIFY(offered.out.contains("image/tiff"));
    // Listing the targets must not make the data, or each paste menu that looks at the clipboard
    // would pay for it.
    QCOMPARE(made->load(), 0);
    // Asked for twice: the second answer has to come from the bytes kept after the first.
    for (int i = 0; i < 2; ++i) {
        const ToolResult read = readClipboard(QStringLiteral("image/tiff"));
        QVERIFY2(read.ok(), read.err.constData());
        QCOMPARE(read.out, tiff);
    }
    QCOMPARE(made->load(), 1);
    // The pasteboard's own read uses the kept bytes too, so the counter must stay at 1 after it.
    QCOMPARE(pasteboard.dataForType(PasteboardType::tiff), std::optional<QByteArray>(tiff));
    QCOMPARE(made->load(), 1);
    QVERIFY(!readClipboard(QStringLiteral("text/rtf")).ok());
    QVERIFY(!pasteboard.dataForType(PasteboardType::rtf));
}

void X11PasteboardEndToEnd::ownWriteCountsOnceAndForeignCopyTakesOver()
{
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    const qint64 start = pasteboard.changeCount();
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("mine"), PasteboardType::string);
    pasteboard.publishContents();
    // Read after the write has ended, so this one value stands for all of it, however many calls
    // it took.
    const qint64 afterWrite = pasteboard.changeCount();
    QVERIFY(afterWrite != start);
    QCOMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("mine"));
    // The server's ownership notice for our own write is not a second change.
    QVERIFY(readClipboard().ok());
    // Gives a late ownership notice time to arrive and be processed; without the wait, the
    // comparison below could pass too early.
    QTest::qWait(300);
    QCOMPARE(pasteboard.changeCount(), afterWrite);

    QVERIFY(session.offerWithXclip("theirs"));
    QTRY_VERIFY(pasteboard.changeCount() != afterWrite);
    QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("theirs"));
}

void X11PasteboardEndToEnd::ownWriteServesMultiple()
{
    X11Session session(false);
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    X11Pasteboard pasteboard;
    pasteboard.clearContents();
    pasteboard.setString(QStringLiteral("several at once"), PasteboardType::string);
    pasteboard.publishContents();

    // A requestor asking for two targets and one that is not offered in one MULTIPLE request.
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    QVERIFY(!xcb_connection_has_error(connection));
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    // Each target gets a property of its own, because all the converted values lie on the same
    // window at the same time.
    const xcb_atom_t pairsProperty = intern(connection, "TEST_PAIRS");
    const xcb_atom_t first = intern(connection, "TEST_ONE");
    const xcb_atom_t second = intern(connection, "TEST_TWO");
    const xcb_atom_t third = intern(connection, "TEST_THREE");
    // The list alternates target and property, as MULTIPLE requires: entries 0 and 1 are the first
    // pair, 4 and 5 the last.
    const xcb_atom_t pairs[6] = {intern(connection, "UTF8_STRING"),
                                 first,
                                 intern(connection, "text/plain"),
                                 second,
                                 intern(connection, "application/x-not-offered"),
                                 third};
    // The list must be on the window before the conversion is asked for, since the owner reads it
    // from there. Format 32 with six elements makes 24 bytes.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, pairsProperty, intern(connection, "ATOM_PAIR"), 32,
                        6, pairs);
    xcb_convert_selection(connection, window, intern(connection, "CLIPBOARD"), intern(connection, "MULTIPLE"),
                          pairsProperty, XCB_CURRENT_TIME);
    xcb_flush(connection);

    xcb_atom_t answered = XCB_NONE;
    bool notified = false;
    QDeadlineTimer deadline(5000);
    while (!notified && !deadline.hasExpired()) {
        if (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            if ((event->response_type & 0x7f) == XCB_SELECTION_NOTIFY) {
                answered = reinterpret_cast<xcb_selection_notify_event_t *>(event)->property;
                notified = true;
            }
            std::free(event);
        } else {
            QThread::msleep(5);
        }
    }
    QVERIFY(notified);
    // The request as a whole succeeds even though one target cannot be served; a refusal of
    // everything would give None here.
    QCOMPARE(answered, pairsProperty);
    QCOMPARE(windowProperty(connection, window, first), QByteArray("several at once"));
    QCOMPARE(windowProperty(connection, window, second), QByteArray("several at once"));
    // The owner reports on single targets by changing this same list, so it is read again after
    // the notification. Its size must still be the full 24 bytes.
    const QByteArray result = windowProperty(connection, window, pairsProperty);
    QCOMPARE(result.size(), qsizetype(sizeof pairs));
    // The target it cannot serve is answered with a None property.
    QCOMPARE(reinterpret_cast<const xcb_atom_t *>(result.constData())[5], xcb_atom_t(XCB_NONE));
    xcb_disconnect(connection);
}

void X11PasteboardEndToEnd::contentPresentAtStartIsNoChange()
{
    X11Session session;
    QVERIFY2(session.isRunning(), qPrintable(session.errorString()));
    // The copy is made before the pasteboard exists, so the pasteboard meets a clipboard that
    // already has an owner.
    QVERIFY(session.offerWithXclip("already there"));
    X11Pasteboard pasteboard;
    // Taken at once, before the existing text needs to have arrived; fetching it later must not
    // move the count.
    const qint64 start = pasteboard.changeCount();
    QTRY_COMPARE(pasteboard.stringForType(PasteboardType::string), QStringLiteral("already there"));
    QCOMPARE(pasteboard.changeCount(), start);
}

// This process needs no display of its own; each test starts its own X server.
TESSERINE_E2E_MAIN(X11PasteboardEndToEnd, QGuiApplication, {.x11Session = false, .platform = "offscreen"})

#include "e2e_x11_pasteboard.moc"
