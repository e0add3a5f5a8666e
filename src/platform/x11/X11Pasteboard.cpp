// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/x11/X11Pasteboard.h"

#include "platform/ClipboardHtml.h"
#include "platform/richtext/RichText.h"
#include "platform/x11/X11Logging.h"
#include "platform/x11/X11MimeMap.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QObject>
#include <QSet>
#include <QStringDecoder>
#include <QThreadPool>

#include <xcb/xcb.h>
#include <xcb/xfixes.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <poll.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>

namespace tesserine {

namespace {

using x11mime::Fetch;

bool sequenceBefore(uint32_t a, uint32_t b)
{
    return int32_t(a - b) < 0;
}

} // namespace

// ---------------------------------------------------------------------------------------------

struct X11Pasteboard::Private {
    // --- fixed after construction -----------------------------------------------------------
    xcb_connection_t *connection = nullptr;
    xcb_window_t ownerWindow = XCB_NONE;
    uint8_t xfixesEvent = 0;
    size_t chunkSize = 256 * 1024;
    int wakeFd = -1;
    std::thread worker;
    std::atomic<bool> stopping = false;
    bool ready = false;

    struct {
        xcb_atom_t clipboard, targets, multiple, timestamp, incr, atomPair, utf8String, property, integer, atom, string,
            clipboardManager, saveTargets, saveProperty;
    } atoms{};

    // A hand-off to the clipboard manager: answered by its SelectionNotify on the worker thread.
    std::mutex handOffMutex;
    std::condition_variable handOffAnswered;
    bool handOffPending = false;
    std::optional<bool> handOffResult;

    // --- guarded by mutex -------------------------------------------------------------------
    mutable QMutex mutex;
    qint64 changeCount = 1;
    std::atomic<qint64> maximumDocumentTransfer = defaultTransferLimit;
    std::atomic<qint64> maximumPictureTransfer = defaultPictureTransferLimit;
    std::atomic<qint64> keptPngPixels = defaultKeptPngPixels;
    // The limit of the flavour being fetched.
    qint64 maximumTransfer() const
    {
        const bool picture = isPictureType(request.fetch.key) || request.fetch.key == x11mime::imageObjectKey;
        return picture ? maximumPictureTransfer.load() : maximumDocumentTransfer.load();
    }
    std::atomic<int> requestTimeout = 3000;
    QHash<QByteArray, xcb_atom_t> atomByName;
    QHash<xcb_atom_t, QByteArray> nameByAtom;

    // Another client's content, as far as it has arrived.
    struct Foreign {
        quint64 generation = 0;
        bool targetsKnown = false;
        QStringList types;
        QHash<QString, QByteArray> data;
        QSet<QString> pending;
        QList<QImage> images;
        // The PNG's structure, checked as its chunks came in.
        std::optional<PngVerdict> pngVerdict;
    } foreign;
    // Converts HTML-only copies to RTF off both the caller's and the X thread: a web page of a
    // megabyte takes over a second.
    QThreadPool converter;
    // Checks an arriving PNG's chunks in order, beside the transfer: inflating them on the worker
    // would hold up each next chunk.
    QThreadPool checker;

    // This process's content while it owns the selection.
    // Bytes made on the first request for them, once, by whichever thread asks first.
    struct LaterData {
        std::function<std::optional<QByteArray>()> make;
        std::once_flag once;
        std::optional<QByteArray> value;
        const std::optional<QByteArray> &get()
        {
            std::call_once(once, [this] {
                value = make();
                make = nullptr;
            });
            return value;
        }
    };
    struct Own {
        bool active = false;
        QStringList types;
        QHash<QString, QByteArray> data;
        QHash<QString, std::shared_ptr<LaterData>> later;
        QHash<xcb_atom_t, std::shared_ptr<LaterData>> laterByTarget;
        QList<QUrl> urls;
        QList<xcb_atom_t> targets;
        QHash<xcb_atom_t, QByteArray> dataByTarget;
        xcb_timestamp_t acquired = XCB_CURRENT_TIME;
        // The selection has been taken for this content.
        bool offered = false;
    } own;
    // What other clients are served: own as it was when last published, so a reader never sees
    // a write half done.
    Own served;
    // A write is not yet published; it is at the latest when the writer's event loop turns.
    bool publishPending = false;
    bool hasOwnWrite = false;
    uint32_t lastOwnSequence = 0;
    // The copy whose arrival was last announced.
    quint64 announcedGeneration = 0;

    // Lives on the thread that made the pasteboard: where a write is published when its event
    // loop turns.
    QObject publisher;

    // --- guarded by handlerMutex ------------------------------------------------------------
    std::mutex handlerMutex;
    std::function<void()> arrivalHandler;

    // --- worker thread only -----------------------------------------------------------------
    xcb_window_t requestor = XCB_NONE;
    QList<Fetch> plan;
    struct Request {
        bool active = false;
        Fetch fetch;
        xcb_atom_t target = XCB_NONE;
        xcb_timestamp_t time = XCB_CURRENT_TIME;
        bool incremental = false;
        QByteArray buffer;
        QElapsedTimer sinceProgress;
        // A PNG arriving in chunks is checked chunk by chunk on the checker pool, unless capture
        // would redraw it anyway (then the check gives itself up).
        std::shared_ptr<ArrivingPngCheck> pngCheck;
    } request;
    quint64 workerGeneration = 0;
    struct Outgoing {
        xcb_window_t window;
        xcb_atom_t property;
        xcb_atom_t type;
        QByteArray data;
        qsizetype offset = 0;
        QElapsedTimer sinceProgress;
    };
    QList<Outgoing> outgoing;

    ~Private();
    bool connect(const QByteArray &displayName);
    xcb_atom_t intern(const QByteArray &name);
    QByteArray atomName(xcb_atom_t atom);
    void wake();
    void run();
    void handle(xcb_generic_event_t *event);
    void ownershipChanged(const xcb_xfixes_selection_notify_event_t *event, uint32_t sequence, bool counts);
    void abandonTransfer();
    void dropTooLarge();
    bool makeRequestor(xcb_timestamp_t time);
    void startRequest();
    void finishRequest(std::optional<QByteArray> data);
    void targetsArrived(const QByteArray &data);
    void selectionNotify(const xcb_selection_notify_event_t *event);
    void propertyNotify(const xcb_property_notify_event_t *event);
    void serve(const xcb_selection_request_event_t *event);
    bool serveTarget(xcb_window_t window, xcb_atom_t property, xcb_atom_t target, const Own &content);
    void checkTimeouts();
    // Tells the arrival handler, once per copy, when nothing more of that copy is on its way.
    void announceArrival(quint64 generation);
    int nextTimeout() const;
    // At most limit bytes of the property, deleted once read; none when it is absent, and
    // *tooLarge set (the property deleted unread) when it holds more.
    std::optional<QByteArray> readProperty(xcb_window_t window, xcb_atom_t property, xcb_atom_t *type, qint64 limit,
                                           bool *tooLarge);

    // Starts a new own content; caller holds the mutex.
    void acquireLocked();
    // Publishes own after the current turn of the writer's event loop; caller holds the mutex.
    void schedulePublishLocked();
    // Serves own from now on, taking the selection for it if that is not done yet.
    void publish();
    void addOwnFlavourLocked(const QString &type, const QByteArray &data);
};

X11Pasteboard::Private::~Private()
{
    if (worker.joinable()) {
        stopping = true;
        wake();
        worker.join();
    }
    converter.clear();
    converter.waitForDone();
    checker.clear();
    checker.waitForDone();
    if (connection) {
        if (requestor != XCB_NONE)
            xcb_destroy_window(connection, requestor);
        if (ownerWindow != XCB_NONE)
            xcb_destroy_window(connection, ownerWindow);
        xcb_flush(connection);
        xcb_disconnect(connection);
    }
    if (wakeFd >= 0)
        ::close(wakeFd);
}

xcb_atom_t X11Pasteboard::Private::intern(const QByteArray &name)
{
    {
        QMutexLocker lock(&mutex);
        const auto it = atomByName.constFind(name);
        if (it != atomByName.constEnd())
            return *it;
    }
    xcb_intern_atom_reply_t *reply = xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 0, uint16_t(name.size()), name.constData()), nullptr);
    if (!reply)
        return XCB_NONE;
    const xcb_atom_t atom = reply->atom;
    std::free(reply);
    QMutexLocker lock(&mutex);
    atomByName.insert(name, atom);
    nameByAtom.insert(atom, name);
    return atom;
}

QByteArray X11Pasteboard::Private::atomName(xcb_atom_t atom)
{
    {
        QMutexLocker lock(&mutex);
        const auto it = nameByAtom.constFind(atom);
        if (it != nameByAtom.constEnd())
            return *it;
    }
    xcb_get_atom_name_reply_t *reply =
        xcb_get_atom_name_reply(connection, xcb_get_atom_name(connection, atom), nullptr);
    if (!reply)
        return {};
    const QByteArray name(xcb_get_atom_name_name(reply), xcb_get_atom_name_name_length(reply));
    std::free(reply);
    QMutexLocker lock(&mutex);
    nameByAtom.insert(atom, name);
    atomByName.insert(name, atom);
    return name;
}

bool X11Pasteboard::Private::connect(const QByteArray &displayName)
{
    connection = xcb_connect(displayName.isEmpty() ? nullptr : displayName.constData(), nullptr);
    if (!connection || xcb_connection_has_error(connection)) {
        qCWarning(lcX11) << "cannot connect to the X server"
                         << (displayName.isEmpty() ? qgetenv("DISPLAY") : displayName) << "; the clipboard stays empty";
        if (connection)
            xcb_disconnect(connection);
        connection = nullptr;
        return false;
    }
    const xcb_query_extension_reply_t *extension = xcb_get_extension_data(connection, &xcb_xfixes_id);
    if (!extension || !extension->present) {
        qCWarning(lcX11) << "the X server has no XFixes extension; clipboard changes cannot be seen";
        return false;
    }
    xfixesEvent = extension->first_event;
    std::free(xcb_xfixes_query_version_reply(connection, xcb_xfixes_query_version(connection, 5, 0), nullptr));

    atoms.clipboard = intern("CLIPBOARD");
    atoms.targets = intern("TARGETS");
    atoms.multiple = intern("MULTIPLE");
    atoms.timestamp = intern("TIMESTAMP");
    atoms.incr = intern("INCR");
    atoms.atomPair = intern("ATOM_PAIR");
    atoms.utf8String = intern("UTF8_STRING");
    atoms.property = intern("TESSERINE_SELECTION");
    atoms.clipboardManager = intern("CLIPBOARD_MANAGER");
    atoms.saveTargets = intern("SAVE_TARGETS");
    atoms.saveProperty = intern("TESSERINE_SAVE_TARGETS");
    atoms.integer = XCB_ATOM_INTEGER;
    atoms.atom = XCB_ATOM_ATOM;
    atoms.string = XCB_ATOM_STRING;

    const uint32_t maximum = xcb_get_maximum_request_length(connection) * 4;
    chunkSize = std::min<size_t>(256 * 1024, maximum > 4096 ? maximum - 1024 : 2048);

    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    ownerWindow = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, ownerWindow, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    xcb_xfixes_select_selection_input(connection, ownerWindow, atoms.clipboard,
                                      XCB_XFIXES_SELECTION_EVENT_MASK_SET_SELECTION_OWNER |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_WINDOW_DESTROY |
                                          XCB_XFIXES_SELECTION_EVENT_MASK_SELECTION_CLIENT_CLOSE);
    xcb_flush(connection);

    converter.setMaxThreadCount(1);
    checker.setMaxThreadCount(1);
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        qCWarning(lcX11) << "cannot make the clipboard thread's wake-up descriptor:" << std::strerror(errno);
        return false;
    }

    // What is on the clipboard at start is the current content, not a new change.
    xcb_get_selection_owner_reply_t *owner =
        xcb_get_selection_owner_reply(connection, xcb_get_selection_owner(connection, atoms.clipboard), nullptr);
    if (owner) {
        if (owner->owner != XCB_NONE) {
            xcb_xfixes_selection_notify_event_t initial{};
            initial.owner = owner->owner;
            initial.selection = atoms.clipboard;
            initial.selection_timestamp = XCB_CURRENT_TIME;
            ownershipChanged(&initial, 0, false);
        }
        std::free(owner);
    }
    worker = std::thread([this] { run(); });
    ready = true;
    return true;
}

void X11Pasteboard::Private::wake()
{
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
}

void X11Pasteboard::Private::run()
{
    pollfd fds[2] = {{xcb_get_file_descriptor(connection), POLLIN, 0}, {wakeFd, POLLIN, 0}};
    while (!stopping) {
        while (xcb_generic_event_t *event = xcb_poll_for_event(connection)) {
            handle(event);
            std::free(event);
        }
        if (xcb_connection_has_error(connection)) {
            qCWarning(lcX11) << "lost the connection to the X server; the clipboard is no longer watched";
            break;
        }
        checkTimeouts();
        xcb_flush(connection);
        // Round trips made while handling may have queued more events.
        if (xcb_generic_event_t *event = xcb_poll_for_queued_event(connection)) {
            handle(event);
            std::free(event);
            continue;
        }
        fds[0].revents = fds[1].revents = 0;
        ::poll(fds, 2, nextTimeout());
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd, &value, sizeof value);
        }
    }
}

int X11Pasteboard::Private::nextTimeout() const
{
    if (request.active || !outgoing.isEmpty())
        return 100;
    return -1;
}

void X11Pasteboard::Private::handle(xcb_generic_event_t *event)
{
    const uint8_t type = event->response_type & 0x7f;
    if (type == xfixesEvent + XCB_XFIXES_SELECTION_NOTIFY) {
        ownershipChanged(reinterpret_cast<xcb_xfixes_selection_notify_event_t *>(event), event->full_sequence, true);
        return;
    }
    switch (type) {
    case XCB_SELECTION_NOTIFY: {
        const auto *notify = reinterpret_cast<xcb_selection_notify_event_t *>(event);
        if (notify->requestor == ownerWindow && notify->selection == atoms.clipboardManager &&
            notify->target == atoms.saveTargets) {
            std::lock_guard lock(handOffMutex);
            if (handOffPending) {
                handOffResult = notify->property != XCB_NONE;
                handOffAnswered.notify_all();
            }
            break;
        }
        selectionNotify(notify);
        break;
    }
    case XCB_PROPERTY_NOTIFY:
        propertyNotify(reinterpret_cast<xcb_property_notify_event_t *>(event));
        break;
    case XCB_SELECTION_REQUEST:
        serve(reinterpret_cast<xcb_selection_request_event_t *>(event));
        break;
    case XCB_SELECTION_CLEAR: {
        const auto *clear = reinterpret_cast<xcb_selection_clear_event_t *>(event);
        if (clear->owner == ownerWindow && clear->selection == atoms.clipboard) {
            QMutexLocker lock(&mutex);
            // A loss from before our latest write is already undone by that write, and one before
            // a write still to be published is undone by publishing it.
            if ((!hasOwnWrite || !sequenceBefore(event->full_sequence, lastOwnSequence)) && !publishPending) {
                own = Own{};
                served = Own{};
            }
        }
        break;
    }
    default:
        break;
    }
}

void X11Pasteboard::Private::ownershipChanged(const xcb_xfixes_selection_notify_event_t *event, uint32_t sequence,
                                              bool counts)
{
    if (event->selection != atoms.clipboard)
        return;
    {
        QMutexLocker lock(&mutex);
        if (event->owner == ownerWindow) {
            // Our own write, counted when it was made.
            served.acquired = event->selection_timestamp;
            if (own.offered)
                own.acquired = event->selection_timestamp;
            return;
        }
        // A change made before our latest write reached the server, or before a write still to
        // be published, is already superseded.
        if (counts && ((hasOwnWrite && sequenceBefore(sequence, lastOwnSequence)) || publishPending))
            return;
        if (counts)
            ++changeCount;
        own = Own{};
        served = Own{};
        foreign = Foreign{};
        foreign.generation = ++workerGeneration;
        foreign.targetsKnown = event->owner == XCB_NONE;
    }
    // A fresh requestor window per owner: an abandoned transfer of the previous owner can never
    // land in the new content, and destroying the window stops that owner's INCR sends.
    if (requestor != XCB_NONE)
        xcb_destroy_window(connection, requestor);
    requestor = XCB_NONE;
    request = Request{};
    plan.clear();
    if (event->owner == XCB_NONE) {
        announceArrival(workerGeneration);
        return;
    }
    makeRequestor(event->selection_timestamp);
    plan.append(Fetch{QStringLiteral("TARGETS"), QStringLiteral("TARGETS")});
    startRequest();
}

// A new window to receive transfers on, replacing any earlier one.
bool X11Pasteboard::Private::makeRequestor(xcb_timestamp_t time)
{
    if (requestor != XCB_NONE)
        xcb_destroy_window(connection, requestor);
    const xcb_screen_t *screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    requestor = xcb_generate_id(connection);
    const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
    xcb_create_window(connection, XCB_COPY_FROM_PARENT, requestor, screen->root, -10, -10, 1, 1, 0,
                      XCB_WINDOW_CLASS_INPUT_ONLY, XCB_COPY_FROM_PARENT, XCB_CW_EVENT_MASK, &mask);
    request.time = time;
    return true;
}

void X11Pasteboard::Private::startRequest()
{
    const xcb_timestamp_t time = request.time;
    request = Request{};
    request.time = time;
    if (plan.isEmpty() || requestor == XCB_NONE)
        return;
    request.fetch = plan.takeFirst();
    request.target =
        request.fetch.target == QLatin1String("TARGETS") ? atoms.targets : intern(request.fetch.target.toUtf8());
    request.active = true;
    request.sinceProgress.start();
    xcb_delete_property(connection, requestor, atoms.property);
    xcb_convert_selection(connection, requestor, atoms.clipboard, request.target, atoms.property, request.time);
    xcb_flush(connection);
}

void X11Pasteboard::Private::finishRequest(std::optional<QByteArray> data)
{
    const Fetch fetch = request.fetch;
    request.active = false;
    if (data && request.pngCheck) {
        // The check may still be behind the transfer: the PNG is filed, and stops being pending,
        // with its verdict once the checker has caught up.
        checker.start(
            [this, check = std::move(request.pngCheck), generation = workerGeneration, bytes = std::move(*data)] {
                const std::optional<PngVerdict> verdict = check->finish();
                {
                    QMutexLocker lock(&mutex);
                    if (foreign.generation != generation)
                        return;
                    foreign.pending.remove(PasteboardType::png);
                    foreign.data.insert(PasteboardType::png, bytes);
                    foreign.pngVerdict = verdict;
                }
                announceArrival(generation);
            });
        startRequest();
        announceArrival(workerGeneration);
        return;
    }
    request.pngCheck.reset();
    if (fetch.key == QLatin1String("TARGETS")) {
        targetsArrived(data.value_or(QByteArray()));
    } else {
        QList<QImage> images;
        if (data && fetch.key == x11mime::imageObjectKey) {
            QBuffer buffer(&*data);
            buffer.open(QIODevice::ReadOnly);
            QImageReader reader(&buffer);
            const QImage image = reader.read();
            if (!image.isNull())
                images.append(image);
        }
        if (data && fetch.key == PasteboardType::string && fetch.target == QLatin1String("STRING"))
            data = QString::fromLatin1(*data).toUtf8();
        QMutexLocker lock(&mutex);
        if (foreign.generation == workerGeneration) {
            foreign.pending.remove(fetch.key);
            if (fetch.key == x11mime::htmlKey) {
                if (data && !data->isEmpty()) {
                    const quint64 generation = workerGeneration;
                    const QByteArray html = *data;
                    // An HTML-only copy that cannot become RTF keeps its text instead.
                    const bool wantText = !foreign.types.contains(PasteboardType::string);
                    converter.start([this, generation, html, wantText] {
                        {
                            // A copy replaced while it waited is not worth converting.
                            QMutexLocker waited(&mutex);
                            if (foreign.generation != generation)
                                return;
                        }
                        HtmlFlavours made = flavoursFromHtml(html, wantText);
                        QMutexLocker done(&mutex);
                        if (foreign.generation != generation)
                            return;
                        foreign.pending.remove(PasteboardType::rtf);
                        if (made.rtf) {
                            foreign.data.insert(PasteboardType::rtf, *made.rtf);
                        } else if (made.text) {
                            foreign.data.insert(PasteboardType::string, made.text->toUtf8());
                            if (!foreign.types.contains(PasteboardType::string))
                                foreign.types.append(PasteboardType::string);
                        }
                        done.unlock();
                        announceArrival(generation);
                    });
                } else {
                    foreign.pending.remove(PasteboardType::rtf);
                }
            } else if (data && fetch.key != x11mime::imageObjectKey) {
                foreign.data.insert(fetch.key, *data);
            }
            foreign.images.append(images);
        }
    }
    startRequest();
    announceArrival(workerGeneration);
}

void X11Pasteboard::Private::targetsArrived(const QByteArray &data)
{
    QStringList targets;
    const auto *list = reinterpret_cast<const xcb_atom_t *>(data.constData());
    const qsizetype count = data.size() / qsizetype(sizeof(xcb_atom_t));
    for (qsizetype i = 0; i < count; ++i) {
        const QString name = QString::fromUtf8(atomName(list[i]));
        if (!name.isEmpty() && !targets.contains(name))
            targets.append(name);
    }
    plan = x11mime::fetchPlan(targets);
    QMutexLocker lock(&mutex);
    foreign.targetsKnown = true;
    foreign.types = x11mime::typesForTargets(targets);
    for (const Fetch &fetch : plan) {
        foreign.pending.insert(fetch.key);
        // The RTF of an HTML-only copy is there once the HTML is converted.
        if (fetch.key == x11mime::htmlKey)
            foreign.pending.insert(PasteboardType::rtf);
    }
}

std::optional<QByteArray> X11Pasteboard::Private::readProperty(xcb_window_t window, xcb_atom_t property,
                                                               xcb_atom_t *type, qint64 limit, bool *tooLarge)
{
    *tooLarge = false;
    // One 32-bit unit past the limit shows whether there is more, without fetching it.
    const qint64 units = std::min<qint64>(UINT32_MAX / 4, std::max<qint64>(limit, 0) / 4 + 1);
    xcb_get_property_reply_t *reply = xcb_get_property_reply(
        connection, xcb_get_property(connection, 1, window, property, XCB_GET_PROPERTY_TYPE_ANY, 0, uint32_t(units)),
        nullptr);
    if (!reply)
        return std::nullopt;
    if (type)
        *type = reply->type;
    const int length = xcb_get_property_value_length(reply);
    const bool exists = reply->type != XCB_NONE;
    if (exists && (reply->bytes_after > 0 || length > limit)) {
        // Not deleted by the read while bytes are left; the owner's next chunk waits for this.
        *tooLarge = true;
        std::free(reply);
        xcb_delete_property(connection, window, property);
        return std::nullopt;
    }
    QByteArray bytes(static_cast<const char *>(xcb_get_property_value(reply)), length);
    std::free(reply);
    if (!exists)
        return std::nullopt;
    return bytes;
}

void X11Pasteboard::Private::selectionNotify(const xcb_selection_notify_event_t *event)
{
    if (!request.active || event->requestor != requestor || event->selection != atoms.clipboard ||
        event->target != request.target || request.incremental)
        return;
    if (event->property == XCB_NONE) {
        finishRequest(std::nullopt);
        return;
    }
    xcb_atom_t type = XCB_NONE;
    bool tooLarge = false;
    const qint64 limit = maximumTransfer();
    // The INCR property is one 32-bit size, so it fits whatever the limit.
    std::optional<QByteArray> data =
        readProperty(requestor, event->property, &type, std::max<qint64>(limit, 4), &tooLarge);
    if (type == atoms.incr && !tooLarge) {
        // A lower bound on the size; one already over the limit is not started.
        uint32_t announced = 0;
        if (data && data->size() >= 4)
            std::memcpy(&announced, data->constData(), sizeof announced);
        if (qint64(announced) > limit) {
            dropTooLarge();
            return;
        }
        // Deleting the INCR property (done by the read) asks the owner for the first chunk.
        request.incremental = true;
        request.buffer.reserve(qsizetype(announced));
        if (request.fetch.key == PasteboardType::png)
            request.pngCheck = std::make_shared<ArrivingPngCheck>(maximumDocumentTransfer.load(), keptPngPixels.load());
        request.sinceProgress.start();
        return;
    }
    if (tooLarge || (data && data->size() > limit)) {
        dropTooLarge();
        return;
    }
    finishRequest(std::move(data));
}

void X11Pasteboard::Private::propertyNotify(const xcb_property_notify_event_t *event)
{
    if (event->state == XCB_PROPERTY_NEW_VALUE && request.active && request.incremental && event->window == requestor &&
        event->atom == atoms.property) {
        // Never more than the limit in all: the rest of an oversized chunk is not even fetched.
        const qint64 limit = maximumTransfer();
        const qint64 room = std::max<qint64>(0, limit - request.buffer.size());
        bool tooLarge = false;
        const std::optional<QByteArray> chunk = readProperty(requestor, atoms.property, nullptr, room, &tooLarge);
        if (tooLarge) {
            dropTooLarge();
            return;
        }
        if (!chunk)
            return;
        request.sinceProgress.start();
        if (chunk->isEmpty()) {
            QByteArray done = std::move(request.buffer);
            finishRequest(std::move(done));
            return;
        }
        // Grown by doubling, but never past the limit, so the buffer's size stays within it.
        if (request.buffer.capacity() < request.buffer.size() + chunk->size())
            request.buffer.reserve(qsizetype(std::min<qint64>(
                limit, std::max<qint64>(request.buffer.capacity() * 2, request.buffer.size() + chunk->size()))));
        request.buffer.append(*chunk);
        if (request.pngCheck) {
            checker.start([this, check = request.pngCheck, generation = workerGeneration, piece = *chunk] {
                {
                    // A copy replaced meanwhile is not worth checking.
                    QMutexLocker lock(&mutex);
                    if (foreign.generation != generation)
                        return;
                }
                check->feed(piece);
            });
        }
        return;
    }
    if (event->state == XCB_PROPERTY_DELETE) {
        for (qsizetype i = 0; i < outgoing.size(); ++i) {
            Outgoing &out = outgoing[i];
            if (out.window != event->window || out.property != event->atom)
                continue;
            const qsizetype n = std::min<qsizetype>(qsizetype(chunkSize), out.data.size() - out.offset);
            xcb_change_property(connection, XCB_PROP_MODE_REPLACE, out.window, out.property, out.type, 8, uint32_t(n),
                                out.data.constData() + out.offset);
            out.offset += n;
            out.sinceProgress.start();
            // The zero-length chunk after the last one ends the transfer.
            if (n == 0)
                outgoing.removeAt(i);
            xcb_flush(connection);
            return;
        }
    }
}

// Gives up an INCR transfer (too big or stalled) and the rest of this owner's targets: an INCR
// cannot be cancelled, so the requestor window goes and the owner's sends fail.
void X11Pasteboard::Private::abandonTransfer()
{
    request = Request{};
    plan.clear();
    {
        QMutexLocker lock(&mutex);
        foreign.pending.clear();
    }
    xcb_destroy_window(connection, requestor);
    requestor = XCB_NONE;
    announceArrival(workerGeneration);
}

// Stops the current transfer, which has passed the limit, and goes on with the owner's other
// flavours. An INCR cannot be cancelled: the owner's further chunks go to a window that is gone.
void X11Pasteboard::Private::dropTooLarge()
{
    qCWarning(lcX11) << "dropped" << request.fetch.target << "as too large: more than the limit of" << maximumTransfer()
                     << "bytes";
    if (request.incremental) {
        makeRequestor(request.time);
        request.buffer = QByteArray();
    }
    finishRequest(std::nullopt);
}

void X11Pasteboard::Private::checkTimeouts()
{
    const int timeout = requestTimeout.load();
    if (request.active && request.sinceProgress.hasExpired(timeout)) {
        // An owner that does not answer loses this target; the others are still tried.
        if (request.incremental) {
            qCWarning(lcX11) << "cut the incremental transfer of" << request.fetch.target << "after"
                             << request.buffer.size() << "bytes: the owner stalled for" << timeout << "ms";
            abandonTransfer();
        } else {
            qCWarning(lcX11) << "the clipboard owner did not answer for" << request.fetch.target << "within" << timeout
                             << "ms";
            finishRequest(std::nullopt);
        }
    }
    for (qsizetype i = outgoing.size() - 1; i >= 0; --i) {
        const Outgoing &out = outgoing.at(i);
        if (out.sinceProgress.hasExpired(std::max(timeout, 10000))) {
            qCWarning(lcX11) << "gave up serving a requestor that stopped reading after" << out.offset << "of"
                             << out.data.size() << "bytes";
            outgoing.removeAt(i);
        }
    }
}

void X11Pasteboard::Private::announceArrival(quint64 generation)
{
    {
        QMutexLocker lock(&mutex);
        if (foreign.generation != generation || announcedGeneration == generation || own.active ||
            !foreign.targetsKnown || !foreign.pending.isEmpty())
            return;
        announcedGeneration = generation;
    }
    std::lock_guard handlerLock(handlerMutex);
    if (arrivalHandler)
        arrivalHandler();
}

bool X11Pasteboard::Private::serveTarget(xcb_window_t window, xcb_atom_t property, xcb_atom_t target,
                                         const Own &content)
{
    if (target == atoms.targets) {
        QList<xcb_atom_t> list = {atoms.targets, atoms.multiple, atoms.timestamp};
        list.append(content.targets);
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, atoms.atom, 32, uint32_t(list.size()),
                            list.constData());
        return true;
    }
    if (target == atoms.timestamp) {
        const uint32_t time = content.acquired;
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, atoms.integer, 32, 1, &time);
        return true;
    }
    QByteArray data;
    if (const auto it = content.dataByTarget.constFind(target); it != content.dataByTarget.constEnd()) {
        data = *it;
    } else if (const auto later = content.laterByTarget.constFind(target); later != content.laterByTarget.constEnd()) {
        // Made here, on the serving thread, the first time a program asks.
        const std::optional<QByteArray> &made = (*later)->get();
        if (!made) {
            qCWarning(lcX11) << "cannot make the" << atomName(target) << "flavour a requestor asked for";
            return false;
        }
        data = *made;
    } else {
        return false;
    }
    if (size_t(data.size()) > chunkSize) {
        const uint32_t mask = XCB_EVENT_MASK_PROPERTY_CHANGE;
        xcb_change_window_attributes(connection, window, XCB_CW_EVENT_MASK, &mask);
        const uint32_t size = uint32_t(std::min<qsizetype>(data.size(), UINT32_MAX));
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, atoms.incr, 32, 1, &size);
        Outgoing out{window, property, target, data, 0, {}};
        out.sinceProgress.start();
        // A requestor asking again for the same property restarts its transfer.
        outgoing.removeIf([&](const Outgoing &o) { return o.window == window && o.property == property; });
        outgoing.append(std::move(out));
        return true;
    }
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, property, target, 8, uint32_t(data.size()),
                        data.constData());
    return true;
}

void X11Pasteboard::Private::serve(const xcb_selection_request_event_t *event)
{
    xcb_selection_notify_event_t notify{};
    notify.response_type = XCB_SELECTION_NOTIFY;
    notify.time = event->time;
    notify.requestor = event->requestor;
    notify.selection = event->selection;
    notify.target = event->target;
    notify.property = XCB_NONE;
    // Obsolete clients leave the property out; ICCCM has them mean the target's name.
    const xcb_atom_t property = event->property != XCB_NONE ? event->property : event->target;

    Own content;
    {
        QMutexLocker lock(&mutex);
        content = served;
    }
    if (event->owner == ownerWindow && event->selection == atoms.clipboard && content.active) {
        if (event->target == atoms.multiple) {
            if (event->property != XCB_NONE) {
                xcb_atom_t type = XCB_NONE;
                xcb_get_property_reply_t *reply = xcb_get_property_reply(
                    connection,
                    xcb_get_property(connection, 0, event->requestor, property, XCB_GET_PROPERTY_TYPE_ANY, 0, 1024),
                    nullptr);
                if (reply) {
                    type = reply->type;
                    const int length = xcb_get_property_value_length(reply) / int(sizeof(xcb_atom_t));
                    auto *pairs = static_cast<xcb_atom_t *>(xcb_get_property_value(reply));
                    if (reply->format == 32 && type != XCB_NONE) {
                        QList<xcb_atom_t> result(pairs, pairs + (length & ~1));
                        for (int i = 0; i + 1 < result.size(); i += 2) {
                            if (result[i] == atoms.multiple ||
                                !serveTarget(event->requestor, result[i + 1], result[i], content))
                                result[i + 1] = XCB_NONE;
                        }
                        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, event->requestor, property, type, 32,
                                            uint32_t(result.size()), result.constData());
                        notify.property = property;
                    }
                    std::free(reply);
                }
            }
        } else if (serveTarget(event->requestor, property, event->target, content)) {
            notify.property = property;
        }
    }
    xcb_send_event(connection, 0, event->requestor, XCB_EVENT_MASK_NO_EVENT, reinterpret_cast<const char *>(&notify));
    xcb_flush(connection);
}

void X11Pasteboard::Private::acquireLocked()
{
    own = Own{};
    own.active = true;
    foreign = Foreign{};
    foreign.targetsKnown = true;
    ++changeCount;
    schedulePublishLocked();
}

void X11Pasteboard::Private::schedulePublishLocked()
{
    if (publishPending)
        return;
    publishPending = true;
    // A writer that never says its write is over still has it offered whole, right after it.
    QMetaObject::invokeMethod(
        &publisher, [this] { publish(); }, Qt::QueuedConnection);
}

void X11Pasteboard::Private::publish()
{
    {
        QMutexLocker lock(&mutex);
        if (!publishPending)
            return;
        publishPending = false;
        if (!own.active)
            return;
        if (!own.offered) {
            // Taken only now that every flavour is in place: a reader that asks for TARGETS the
            // moment the owner changes is answered with all of them.
            own.offered = true;
            const xcb_void_cookie_t cookie =
                xcb_set_selection_owner(connection, ownerWindow, atoms.clipboard, XCB_CURRENT_TIME);
            hasOwnWrite = true;
            lastOwnSequence = cookie.sequence;
        }
        served = own;
    }
    xcb_flush(connection);
    wake();
}

void X11Pasteboard::Private::addOwnFlavourLocked(const QString &type, const QByteArray &data)
{
    if (!own.types.contains(type))
        own.types.append(type);
    own.data.insert(type, data);
}

// ---------------------------------------------------------------------------------------------

X11Pasteboard::X11Pasteboard(const QByteArray &displayName) : d(std::make_unique<Private>())
{
    d->connect(displayName);
}

X11Pasteboard::~X11Pasteboard() = default;

bool X11Pasteboard::isConnected() const
{
    return d->ready && !xcb_connection_has_error(d->connection);
}

void X11Pasteboard::setTransferLimits(TransferLimits limits)
{
    d->maximumDocumentTransfer = limits.document;
    d->maximumPictureTransfer = limits.picture;
    d->keptPngPixels = limits.keptPngPixels;
}

void X11Pasteboard::setRequestTimeout(int milliseconds)
{
    d->requestTimeout = milliseconds;
}

qint64 X11Pasteboard::changeCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->changeCount;
}

QStringList X11Pasteboard::types() const
{
    QMutexLocker lock(&d->mutex);
    return d->own.active ? d->own.types : d->foreign.types;
}

QList<PasteboardItem> X11Pasteboard::pasteboardItems() const
{
    // An X11 selection is one item offering all its targets.
    const QStringList all = types();
    if (all.isEmpty())
        return {};
    return {PasteboardItem{all}};
}

std::optional<QByteArray> X11Pasteboard::dataForType(const QString &type) const
{
    QMutexLocker lock(&d->mutex);
    if (d->own.active) {
        const auto it = d->own.data.constFind(type);
        if (it != d->own.data.constEnd())
            return *it;
        const std::shared_ptr<Private::LaterData> later = d->own.later.value(type);
        lock.unlock();
        return later ? later->get() : std::nullopt;
    }
    // A flavour capture prefers less is held back while a preferred one is still on its way, so
    // a copy is never taken in a poorer form only because that form arrived first.
    const int rank = x11mime::captureRank(type);
    for (const QString &pending : std::as_const(d->foreign.pending)) {
        if (x11mime::captureRank(pending) < rank)
            return std::nullopt;
    }
    const auto it = d->foreign.data.constFind(type);
    if (it == d->foreign.data.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<PngVerdict> X11Pasteboard::arrivalPngCheck(const QString &type, const QByteArray &bytes) const
{
    QMutexLocker lock(&d->mutex);
    if (d->own.active || type != PasteboardType::png)
        return std::nullopt;
    return arrivalVerdictFor(d->foreign.data.value(type), d->foreign.pngVerdict, bytes);
}

std::optional<QString> X11Pasteboard::stringForType(const QString &type) const
{
    const std::optional<QByteArray> data = dataForType(type);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

bool X11Pasteboard::canReadURLs() const
{
    return !readURLs().isEmpty();
}

QList<QUrl> X11Pasteboard::readURLs() const
{
    QMutexLocker lock(&d->mutex);
    if (d->own.active)
        return d->own.urls;
    const QByteArray list = d->foreign.data.value(PasteboardType::fileURL);
    lock.unlock();
    return x11mime::parseUriList(list);
}

bool X11Pasteboard::canReadImages() const
{
    QMutexLocker lock(&d->mutex);
    return !d->own.active && !d->foreign.images.isEmpty();
}

QList<QImage> X11Pasteboard::readImages() const
{
    QMutexLocker lock(&d->mutex);
    return d->own.active ? QList<QImage>() : d->foreign.images;
}

void X11Pasteboard::setArrivalHandler(std::function<void()> handler)
{
    std::lock_guard lock(d->handlerMutex);
    d->arrivalHandler = std::move(handler);
}

bool X11Pasteboard::handOffToClipboardManager(int timeoutMilliseconds)
{
    if (!d->ready || xcb_connection_has_error(d->connection))
        return false;
    // A write not published yet is what the manager is to keep.
    d->publish();
    QList<xcb_atom_t> targets;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->served.active)
            return false;
        targets = d->served.targets;
    }
    xcb_get_selection_owner_reply_t *owner = xcb_get_selection_owner_reply(
        d->connection, xcb_get_selection_owner(d->connection, d->atoms.clipboardManager), nullptr);
    const bool managed = owner && owner->owner != XCB_NONE;
    std::free(owner);
    if (!managed)
        return false;
    {
        std::lock_guard lock(d->handOffMutex);
        d->handOffPending = true;
        d->handOffResult.reset();
    }
    // The flavours to keep, as the protocol lets the owner name them; the manager asks for each
    // one from this process (served on the worker, lazily made ones included) and then answers.
    xcb_change_property(d->connection, XCB_PROP_MODE_REPLACE, d->ownerWindow, d->atoms.saveProperty, d->atoms.atom, 32,
                        uint32_t(targets.size()), targets.constData());
    xcb_convert_selection(d->connection, d->ownerWindow, d->atoms.clipboardManager, d->atoms.saveTargets,
                          d->atoms.saveProperty, XCB_CURRENT_TIME);
    xcb_flush(d->connection);
    d->wake();
    std::unique_lock lock(d->handOffMutex);
    d->handOffAnswered.wait_for(lock, std::chrono::milliseconds(timeoutMilliseconds),
                                [&] { return d->handOffResult.has_value(); });
    d->handOffPending = false;
    const bool saved = d->handOffResult.value_or(false);
    if (!d->handOffResult)
        qCWarning(lcX11) << "the clipboard manager did not take the clipboard within" << timeoutMilliseconds << "ms";
    else if (!saved)
        qCWarning(lcX11) << "the clipboard manager refused to keep the clipboard";
    return saved;
}

bool X11Pasteboard::isFetching() const
{
    QMutexLocker lock(&d->mutex);
    return !d->own.active && (!d->foreign.targetsKnown || !d->foreign.pending.isEmpty());
}

void X11Pasteboard::clearContents()
{
    if (!d->ready)
        return;
    QMutexLocker lock(&d->mutex);
    d->acquireLocked();
}

void X11Pasteboard::publishContents()
{
    if (d->ready)
        d->publish();
}

bool X11Pasteboard::setData(const QByteArray &data, const QString &type)
{
    if (!d->ready)
        return false;
    // Atoms first: interning is a round trip and must not run under the lock.
    QList<xcb_atom_t> targets;
    for (const QString &target : x11mime::targetsForType(type))
        targets.append(d->intern(target.toUtf8()));
    // Most Linux programs paste HTML rather than RTF. Converting a large document takes long, so
    // it is made on the serving thread when a program first asks for it.
    std::shared_ptr<Private::LaterData> html;
    if (type == PasteboardType::rtf || type == PasteboardType::rtfd) {
        html = std::make_shared<Private::LaterData>();
        html->make = [data, rtfd = type == PasteboardType::rtfd]() -> std::optional<QByteArray> {
            const auto document = readRichDocument(data, rtfd);
            if (!document)
                return std::nullopt;
            return toHtml(*document).toUtf8();
        };
    }
    const xcb_atom_t htmlTarget = html ? d->intern("text/html") : XCB_NONE;
    {
        QMutexLocker lock(&d->mutex);
        // Writing without clearing first starts a new content unless this process owns one.
        if (!d->own.active)
            d->acquireLocked();
        d->schedulePublishLocked();
        d->addOwnFlavourLocked(type, data);
        for (const xcb_atom_t target : targets) {
            if (target == XCB_NONE)
                continue;
            if (!d->own.targets.contains(target))
                d->own.targets.append(target);
            d->own.dataByTarget.insert(target, data);
        }
        if (html && htmlTarget != XCB_NONE && !d->own.dataByTarget.contains(htmlTarget) &&
            !d->own.laterByTarget.contains(htmlTarget)) {
            d->own.targets.append(htmlTarget);
            d->own.laterByTarget.insert(htmlTarget, html);
        }
    }
    return true;
}

bool X11Pasteboard::setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type)
{
    if (!d->ready || !make)
        return false;
    QList<xcb_atom_t> targets;
    for (const QString &target : x11mime::targetsForType(type))
        targets.append(d->intern(target.toUtf8()));
    auto later = std::make_shared<Private::LaterData>();
    later->make = std::move(make);
    {
        QMutexLocker lock(&d->mutex);
        if (!d->own.active)
            d->acquireLocked();
        d->schedulePublishLocked();
        if (!d->own.types.contains(type))
            d->own.types.append(type);
        d->own.data.remove(type);
        d->own.later.insert(type, later);
        for (const xcb_atom_t target : targets) {
            if (target == XCB_NONE)
                continue;
            if (!d->own.targets.contains(target))
                d->own.targets.append(target);
            d->own.dataByTarget.remove(target);
            d->own.laterByTarget.insert(target, later);
        }
    }
    return true;
}

bool X11Pasteboard::setString(const QString &string, const QString &type)
{
    return setData(string.toUtf8(), type);
}

bool X11Pasteboard::writeURLs(const QList<QUrl> &urls)
{
    if (!d->ready)
        return false;
    if (urls.isEmpty())
        return true;
    const xcb_atom_t uriTarget = d->intern("text/uri-list");
    const xcb_atom_t gnomeTarget = d->intern("x-special/gnome-copied-files");
    {
        QMutexLocker lock(&d->mutex);
        if (!d->own.active)
            d->acquireLocked();
        d->schedulePublishLocked();
        d->own.urls.append(urls);
        const QByteArray list = x11mime::uriList(d->own.urls);
        QByteArray gnome = "copy";
        for (const QUrl &url : std::as_const(d->own.urls))
            gnome += '\n' + url.toEncoded();
        d->addOwnFlavourLocked(PasteboardType::fileURL, list);
        for (const auto &[target, bytes] : {std::pair{uriTarget, list}, std::pair{gnomeTarget, gnome}}) {
            if (target == XCB_NONE)
                continue;
            if (!d->own.targets.contains(target))
                d->own.targets.append(target);
            d->own.dataByTarget.insert(target, bytes);
        }
    }
    return true;
}

} // namespace tesserine
