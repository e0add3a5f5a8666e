// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Owns the CLIPBOARD selection the way desktop programs do, for end-to-end tests:
//   helper_clipboard_owner [--text T] [--password-hint] [--html H] [--png FILE] [--tiff FILE]
//                          [--uris URL,URL...] [--big-text BYTES] [--data TARGET FILE] [--lines]
//   helper_clipboard_owner --never-answer
//   helper_clipboard_owner --incr-stream BYTES [ANNOUNCED]
// Prints "ready" on stdout once it owns the selection and keeps it until killed. With
// --never-answer it owns the selection from a bare window and ignores every request, like a
// hung program. With --incr-stream it offers UTF8_STRING only, announces ANNOUNCED bytes (2 GiB
// unless given; INCR sizes are only a lower bound) and streams BYTES of text chunk by chunk
// without ever holding them, like a hostile program. With --lines every line then read on stdin
// becomes a new copy of that text, offered whole at once (for benchmarks of many copies).
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QSocketNotifier>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

namespace {

// The same bytes every time for a given size, so a test can rebuild and compare them.
QByteArray bigText(qsizetype size)
{
    QByteArray out;
    out.reserve(size);
    for (qsizetype line = 0; out.size() < size; ++line)
        out += QByteArray::number(line).rightJustified(9, '0') + " the quick brown fox\n";
    out.truncate(size);
    return out;
}

xcb_atom_t atom(xcb_connection_t *connection, const char *name)
{
    xcb_intern_atom_reply_t *reply =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, uint16_t(std::strlen(name)), name), nullptr);
    const xcb_atom_t result = reply ? reply->atom : XCB_NONE;
    std::free(reply);
    return result;
}

// Owns CLIPBOARD from a bare window. A streamBytes of 0 answers nothing.
int rawOwner(long long streamBytes, uint32_t announced = 0x7fffffff)
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    const xcb_atom_t clipboard = atom(connection, "CLIPBOARD");
    const xcb_atom_t targets = atom(connection, "TARGETS");
    const xcb_atom_t utf8 = atom(connection, "UTF8_STRING");
    const xcb_atom_t incr = atom(connection, "INCR");
    if (clipboard == XCB_NONE)
        return 1;
    xcb_set_selection_owner(connection, window, clipboard, XCB_CURRENT_TIME);
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);

    const QByteArray chunk(256 * 1024, 'x');
    xcb_window_t streamWindow = XCB_NONE;
    xcb_atom_t streamProperty = XCB_NONE;
    long long sent = 0;
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection)) {
        const uint8_t type = event->response_type & 0x7f;
        if (streamBytes > 0 && type == XCB_SELECTION_REQUEST) {
            const auto *request = reinterpret_cast<xcb_selection_request_event_t *>(event);
            xcb_selection_notify_event_t notify{};
            notify.response_type = XCB_SELECTION_NOTIFY;
            notify.time = request->time;
            notify.requestor = request->requestor;
            notify.selection = request->selection;
            notify.target = request->target;
            notify.property = request->property;
            if (request->target == targets) {
                const xcb_atom_t offered[] = {targets, utf8};
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property,
                                    XCB_ATOM_ATOM, 32, 2, offered);
            } else if (request->target == utf8) {
                const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
                xcb_change_window_attributes(connection, request->requestor, XCB_CW_EVENT_MASK, &mask);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, request->requestor, request->property, incr, 32,
                                    1, &announced);
                streamWindow = request->requestor;
                streamProperty = request->property;
                sent = 0;
            } else {
                notify.property = XCB_NONE;
            }
            xcb_send_event(connection, 0, request->requestor, XCB_EVENT_MASK_NO_EVENT,
                           reinterpret_cast<const char *>(&notify));
            xcb_flush(connection);
        } else if (type == XCB_PROPERTY_NOTIFY) {
            const auto *property = reinterpret_cast<xcb_property_notify_event_t *>(event);
            if (property->state == XCB_PROPERTY_DELETE && property->window == streamWindow &&
                property->atom == streamProperty && streamWindow != XCB_NONE) {
                // Each chunk asked for is sent; the last, empty one ends the transfer.
                const long long n = std::min<long long>(chunk.size(), streamBytes - sent);
                xcb_change_property(connection, XCB_PROP_MODE_REPLACE, streamWindow, streamProperty, utf8, 8,
                                    uint32_t(n), chunk.constData());
                sent += n;
                if (n == 0)
                    streamWindow = XCB_NONE;
                xcb_flush(connection);
            }
        } else if (type == 0 && streamWindow != XCB_NONE) {
            // The requestor window is gone (BadWindow): it gave up.
            streamWindow = XCB_NONE;
        }
        std::free(event); // with streamBytes 0, every request goes unanswered
    }
    xcb_disconnect(connection);
    return 0;
}

QByteArray fileBytes(const char *path)
{
    QFile file(QString::fromLocal8Bit(path));
    if (!file.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "helper_clipboard_owner: cannot read %s\n", path);
        std::exit(2);
    }
    return file.readAll();
}

} // namespace

int main(int argc, char **argv)
{
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--never-answer") == 0)
            return rawOwner(0);
        if (std::strcmp(argv[i], "--incr-stream") == 0 && i + 1 < argc)
            return i + 2 < argc ? rawOwner(std::max(1LL, std::atoll(argv[i + 1])), uint32_t(std::atoll(argv[i + 2])))
                                : rawOwner(std::max(1LL, std::atoll(argv[i + 1])));
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto *mime = new QMimeData;
    bool lines = false;
    const QStringList args = app.arguments();
    for (int i = 1; i < args.size(); ++i) {
        const QString &arg = args.at(i);
        const bool hasValue = i + 1 < args.size();
        if (arg == QLatin1String("--text") && hasValue) {
            mime->setText(args.at(++i));
        } else if (arg == QLatin1String("--password-hint")) {
            mime->setData(QStringLiteral("x-kde-passwordManagerHint"), "secret");
        } else if (arg == QLatin1String("--html") && hasValue) {
            mime->setHtml(args.at(++i));
        } else if (arg == QLatin1String("--png") && hasValue) {
            mime->setData(QStringLiteral("image/png"), fileBytes(argv[++i]));
        } else if (arg == QLatin1String("--tiff") && hasValue) {
            mime->setData(QStringLiteral("image/tiff"), fileBytes(argv[++i]));
        } else if (arg == QLatin1String("--uris") && hasValue) {
            QList<QUrl> urls;
            for (const QString &url : args.at(++i).split(QLatin1Char(',')))
                urls.append(QUrl(url));
            mime->setUrls(urls);
        } else if (arg == QLatin1String("--big-text") && hasValue) {
            mime->setData(QStringLiteral("text/plain;charset=utf-8"), bigText(args.at(++i).toLongLong()));
        } else if (arg == QLatin1String("--data") && i + 2 < args.size()) {
            const QString target = args.at(++i);
            mime->setData(target, fileBytes(argv[++i]));
        } else if (arg == QLatin1String("--lines")) {
            lines = true;
        } else {
            std::fprintf(stderr, "helper_clipboard_owner: unknown argument %s\n", qPrintable(arg));
            return 2;
        }
    }
    QClipboard *clipboard = QGuiApplication::clipboard();
    clipboard->setMimeData(mime, QClipboard::Clipboard);
    // Ownership is taken asynchronously on some platforms; report once it is ours.
    auto *check = new QTimer(&app);
    QObject::connect(check, &QTimer::timeout, &app, [check, clipboard] {
        if (clipboard->ownsClipboard()) {
            check->stop();
            std::printf("ready\n");
            std::fflush(stdout);
        }
    });
    check->start(10);
    QObject::connect(clipboard, &QClipboard::dataChanged, &app, [clipboard] {
        // Someone else took the clipboard: nothing left to serve.
        if (!clipboard->ownsClipboard())
            QCoreApplication::quit();
    });
    QByteArray pending;
    if (lines) {
        auto *input = new QSocketNotifier(STDIN_FILENO, QSocketNotifier::Read, &app);
        QObject::connect(input, &QSocketNotifier::activated, &app, [&pending, clipboard, input] {
            char chunk[4096];
            const ssize_t got = ::read(STDIN_FILENO, chunk, sizeof chunk);
            if (got <= 0) {
                input->setEnabled(false);
                return;
            }
            pending.append(chunk, got);
            for (qsizetype end = pending.indexOf('\n'); end >= 0; end = pending.indexOf('\n')) {
                auto *next = new QMimeData;
                next->setText(QString::fromUtf8(pending.left(end)));
                pending.remove(0, end + 1);
                clipboard->setMimeData(next, QClipboard::Clipboard);
            }
        });
    }
    return app.exec();
}
