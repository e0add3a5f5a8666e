// Owns the CLIPBOARD selection the way desktop programs do, for end-to-end tests:
//   helper_clipboard_owner [--text T] [--password-hint] [--html H] [--png FILE] [--tiff FILE]
//                          [--uris URL,URL...] [--big-text BYTES] [--data TARGET FILE]
//   helper_clipboard_owner --never-answer
// Prints "ready" on stdout once it owns the selection and keeps it until killed. With
// --never-answer it owns the selection from a bare window and ignores every request, like a
// hung program.
#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QTimer>
#include <QUrl>

#include <xcb/xcb.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

int neverAnswer()
{
    xcb_connection_t *connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection))
        return 1;
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const xcb_window_t window = xcb_generate_id(connection);
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root, 0, 0, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, 0, nullptr);
    xcb_intern_atom_reply_t *clipboard =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 0, 9, "CLIPBOARD"), nullptr);
    if (!clipboard)
        return 1;
    xcb_set_selection_owner(connection, window, clipboard->atom, XCB_CURRENT_TIME);
    std::free(clipboard);
    xcb_flush(connection);
    std::printf("ready\n");
    std::fflush(stdout);
    while (xcb_generic_event_t *event = xcb_wait_for_event(connection))
        std::free(event); // every SelectionRequest goes unanswered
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
            return neverAnswer();
    }
    qputenv("QT_QPA_PLATFORM", "xcb");
    QGuiApplication app(argc, argv);
    auto *mime = new QMimeData;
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
    return app.exec();
}
