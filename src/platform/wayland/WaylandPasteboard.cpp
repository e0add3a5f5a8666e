// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/WaylandPasteboard.h"

#include "platform/ClipboardHtml.h"
#include "platform/richtext/RichText.h"
#include "platform/wayland/DataControl.h"
#include "platform/wayland/SelectionTracker.h"
#include "platform/wayland/WaylandLogging.h"
#include "platform/x11/X11MimeMap.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QHash>
#include <QImage>
#include <QImageReader>
#include <QMutex>
#include <QMutexLocker>
#include <QSet>
#include <QThreadPool>

#include <wayland-client.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <list>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <pthread.h>
#include <sys/eventfd.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace tesserine {

namespace {

using x11mime::Fetch;

constexpr qsizetype readChunk = 64 * 1024;
// Writes of one copy back come in a burst; they are offered as one selection once it is over,
// so other clipboard watchers do not see its first flavours alone.
constexpr qint64 publishSettleNs = 2'000'000;

qint64 steadyNs()
{
    return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

void closeFd(int &fd)
{
    if (fd >= 0)
        ::close(fd);
    fd = -1;
}

} // namespace

struct WaylandPasteboard::Private {
    // --- fixed after construction -----------------------------------------------------------
    wl_display *display = nullptr;
    wl_registry *registry = nullptr;
    wl_seat *seat = nullptr;
    const datacontrol::Interfaces *protocol = nullptr;
    uint32_t managerName = 0;
    uint32_t managerVersion = 0;
    wl_proxy *manager = nullptr;
    wl_proxy *device = nullptr;
    int wakeFd = -1;
    std::thread worker;
    std::atomic<bool> stopping = false;
    bool ready = false;
    // The device or the whole connection is gone; the clipboard is no longer watched.
    std::atomic<bool> lost = false;

    // --- guarded by mutex -------------------------------------------------------------------
    mutable QMutex mutex;
    qint64 changeCount = 1;
    std::atomic<qint64> maximumDocumentTransfer = defaultTransferLimit;
    std::atomic<qint64> maximumPictureTransfer = defaultPictureTransferLimit;
    std::atomic<qint64> keptPngPixels = defaultKeptPngPixels;
    std::atomic<int> requestTimeout = 3000;

    // Another program's content, as far as it has arrived.
    struct Foreign {
        quint64 generation = 0;
        bool targetsKnown = false;
        QStringList types;
        QHash<QString, QByteArray> data;
        QSet<QString> pending;
        QList<QImage> images;
        // The PNG's structure, checked as it came through the pipe.
        std::optional<PngVerdict> pngVerdict;
    } foreign;
    quint64 workerGeneration = 0;
    // The selection whose arrival was last announced (or, the one present at start, is not to be).
    quint64 announcedGeneration = 0;
    // Converts HTML-only copies to RTF off both the caller's and the Wayland thread.
    QThreadPool converter;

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
    // What one source of ours offers, fixed when it is set as the selection.
    struct Offered {
        QStringList mimeTypes;
        QHash<QString, QByteArray> data;
        QHash<QString, std::shared_ptr<LaterData>> later;
    };
    // This process's content while it is (or is about to be) the selection.
    struct Own {
        bool active = false;
        QStringList types;
        QHash<QString, QByteArray> data;
        QHash<QString, std::shared_ptr<LaterData>> later;
        QList<QUrl> urls;
        Offered offered;
    } own;
    quint64 ownVersion = 0;
    quint64 publishedVersion = 0;
    std::atomic<qint64> lastOwnChangeNs = 0;
    bool ownSynced = false;

    // --- guarded by handlerMutex ------------------------------------------------------------
    std::mutex handlerMutex;
    std::function<void()> arrivalHandler;

    // --- worker thread only -----------------------------------------------------------------
    SelectionTracker tracker;
    struct Offer {
        wl_proxy *proxy = nullptr;
        quint64 id = 0;
        QStringList mimeTypes;
    };
    quint64 nextOfferId = 0;
    std::map<wl_proxy *, std::unique_ptr<Offer>> introduced;
    std::unique_ptr<Offer> selection;
    bool baselineSeen = false;
    struct Source {
        Private *owner = nullptr;
        wl_proxy *proxy = nullptr;
        quint64 token = 0;
        std::shared_ptr<const Offered> content;
    };
    std::list<std::unique_ptr<Source>> sources;
    struct Sync {
        Private *owner = nullptr;
        wl_callback *callback = nullptr;
        quint64 token = 0;
    };
    std::list<std::unique_ptr<Sync>> syncs;
    struct Transfer {
        Fetch fetch;
        int fd = -1;
        quint64 generation = 0;
        QByteArray buffer;
        QElapsedTimer sinceProgress;
        std::unique_ptr<ArrivingPngCheck> pngCheck;
        std::optional<PngVerdict> pngVerdict;
    };
    std::list<Transfer> incoming;
    struct Outgoing {
        int fd = -1;
        QByteArray data;
        qsizetype offset = 0;
        QElapsedTimer sinceProgress;
    };
    std::list<Outgoing> outgoing;

    ~Private();
    bool connect(const QByteArray &displayName);
    void wake();
    void run();
    int nextTimeout() const;
    qint64 limitFor(const Fetch &fetch) const
    {
        const bool picture = isPictureType(fetch.key) || fetch.key == x11mime::imageObjectKey;
        return picture ? maximumPictureTransfer.load() : maximumDocumentTransfer.load();
    }

    // Events.
    void global(uint32_t name, const char *interface, uint32_t version);
    void dataOffer(wl_proxy *proxy);
    void selectionEvent(wl_proxy *proxy);
    void primarySelection(wl_proxy *proxy);
    void send(Source *source, const char *mimeType, int fd);
    void cancelled(Source *source);
    void synced(Sync *sync);

    void foreignSelection(bool counts);
    void startTransfer(const Fetch &fetch, quint64 generation);
    void finishTransfer(const Transfer &transfer, std::optional<QByteArray> data);
    void fileTransfer(const Transfer &transfer, std::optional<QByteArray> data);
    // Tells the arrival handler, once per selection, when nothing more of it is on its way.
    void announceArrival(quint64 generation);
    void readTransfer(std::list<Transfer>::iterator it);
    void writeOutgoing(std::list<Outgoing>::iterator it);
    void dropStaleTransfers();
    void checkTimeouts();
    void publishIfDue();

    // Starts a new own content; caller holds the mutex.
    void acquireLocked();
    void ownChangedLocked();
    void addOwnFlavourLocked(const QString &type, const QByteArray &data);
    void offerLocked(const QString &mimeType, const QByteArray &data);
    void offerLaterLocked(const QString &mimeType, const std::shared_ptr<LaterData> &later);

    static const wl_registry_listener registryListener;
    static const datacontrol::DeviceListener deviceListener;
    static const datacontrol::OfferListener offerListener;
    static const datacontrol::SourceListener sourceListener;
    static const wl_callback_listener syncListener;
};

const wl_registry_listener WaylandPasteboard::Private::registryListener = {
    [](void *data, wl_registry *, uint32_t name, const char *interface, uint32_t version) {
        static_cast<Private *>(data)->global(name, interface, version);
    },
    [](void *, wl_registry *, uint32_t) {},
};

const datacontrol::DeviceListener WaylandPasteboard::Private::deviceListener = {
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<Private *>(data)->dataOffer(offer); },
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<Private *>(data)->selectionEvent(offer); },
    [](void *data, wl_proxy *) {
        auto *d = static_cast<Private *>(data);
        qCWarning(lcWayland) << "the compositor ended the data-control device; the clipboard is no longer watched";
        datacontrol::destroyDevice(d->device);
        d->device = nullptr;
        d->lost = true;
    },
    [](void *data, wl_proxy *, wl_proxy *offer) { static_cast<Private *>(data)->primarySelection(offer); },
};

const datacontrol::OfferListener WaylandPasteboard::Private::offerListener = {
    [](void *data, wl_proxy *, const char *mimeType) {
        auto *offer = static_cast<Offer *>(data);
        const QString type = QString::fromUtf8(mimeType);
        if (!offer->mimeTypes.contains(type))
            offer->mimeTypes.append(type);
    },
};

const datacontrol::SourceListener WaylandPasteboard::Private::sourceListener = {
    [](void *data, wl_proxy *, const char *mimeType, int32_t fd) {
        auto *source = static_cast<Source *>(data);
        source->owner->send(source, mimeType, fd);
    },
    [](void *data, wl_proxy *) {
        auto *source = static_cast<Source *>(data);
        source->owner->cancelled(source);
    },
};

const wl_callback_listener WaylandPasteboard::Private::syncListener = {
    [](void *data, wl_callback *, uint32_t) {
        auto *sync = static_cast<Sync *>(data);
        sync->owner->synced(sync);
    },
};

WaylandPasteboard::Private::~Private()
{
    if (worker.joinable()) {
        stopping = true;
        wake();
        worker.join();
    }
    converter.clear();
    converter.waitForDone();
    for (Transfer &transfer : incoming)
        closeFd(transfer.fd);
    for (Outgoing &out : outgoing)
        closeFd(out.fd);
    if (display) {
        for (auto &sync : syncs)
            wl_callback_destroy(sync->callback);
        for (auto &source : sources)
            datacontrol::destroySource(source->proxy);
        for (auto &[proxy, offer] : introduced)
            datacontrol::destroyOffer(proxy);
        if (selection && selection->proxy)
            datacontrol::destroyOffer(selection->proxy);
        if (device)
            datacontrol::destroyDevice(device);
        if (manager)
            datacontrol::destroyManager(manager);
        if (seat)
            wl_seat_destroy(seat);
        if (registry)
            wl_registry_destroy(registry);
        wl_display_flush(display);
        wl_display_disconnect(display);
    }
    closeFd(wakeFd);
}

void WaylandPasteboard::Private::global(uint32_t name, const char *interface, uint32_t version)
{
    datacontrol::Protocol found;
    if (datacontrol::protocolForGlobal(interface, &found)) {
        // The standard protocol wins over wlroots' where a compositor has both.
        if (!protocol || (found == datacontrol::Protocol::ext && protocol->protocol != found)) {
            protocol = &datacontrol::interfaces(found);
            managerName = name;
            managerVersion = version;
        }
    } else if (!seat && std::strcmp(interface, wl_seat_interface.name) == 0) {
        seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    }
}

bool WaylandPasteboard::Private::connect(const QByteArray &displayName)
{
    display = wl_display_connect(displayName.isEmpty() ? nullptr : displayName.constData());
    if (!display) {
        qCInfo(lcWayland) << "cannot connect to the Wayland compositor"
                          << (displayName.isEmpty() ? qgetenv("WAYLAND_DISPLAY") : displayName);
        return false;
    }
    registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, this);
    if (wl_display_roundtrip(display) < 0)
        return false;
    if (!protocol) {
        qCInfo(lcWayland) << "the compositor offers no data-control protocol";
        return false;
    }
    if (!seat) {
        qCInfo(lcWayland) << "the compositor has no seat";
        return false;
    }
    manager = datacontrol::bindManager(registry, managerName, *protocol, managerVersion);
    device = datacontrol::getDevice(manager, *protocol, seat);
    datacontrol::addListener(device, &deviceListener, this);
    converter.setMaxThreadCount(1);
    wakeFd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    if (wakeFd < 0) {
        qCWarning(lcWayland) << "cannot make the clipboard thread's wake-up descriptor:" << std::strerror(errno);
        return false;
    }
    // The device announces the current selection at once: what is on the clipboard at start is
    // the current content, not a new change.
    if (wl_display_roundtrip(display) < 0)
        return false;
    worker = std::thread([this] { run(); });
    ready = true;
    return true;
}

void WaylandPasteboard::Private::wake()
{
    if (wakeFd >= 0) {
        const uint64_t one = 1;
        [[maybe_unused]] const ssize_t written = ::write(wakeFd, &one, sizeof one);
    }
}

int WaylandPasteboard::Private::nextTimeout() const
{
    int timeout = -1;
    if (!incoming.empty() || !outgoing.empty())
        timeout = 100;
    QMutexLocker lock(&mutex);
    if (ownVersion != publishedVersion) {
        const qint64 left = publishSettleNs - (steadyNs() - lastOwnChangeNs.load());
        const int ms = left <= 0 ? 0 : int((left + 999'999) / 1'000'000);
        timeout = timeout < 0 ? ms : std::min(timeout, ms);
    }
    return timeout;
}

void WaylandPasteboard::Private::run()
{
    // A reader that closes its end early must not end this process: writes fail with EPIPE.
    sigset_t pipeSignal;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, nullptr);

    const int displayFd = wl_display_get_fd(display);
    std::vector<pollfd> fds;
    while (!stopping) {
        publishIfDue();
        dropStaleTransfers();
        while (wl_display_prepare_read(display) != 0)
            wl_display_dispatch_pending(display);
        bool wantWrite = false;
        if (wl_display_flush(display) < 0) {
            if (errno != EAGAIN) {
                wl_display_cancel_read(display);
                qCWarning(lcWayland) << "lost the connection to the compositor; the clipboard is no longer watched";
                break;
            }
            wantWrite = true;
        }

        fds.clear();
        fds.push_back({displayFd, short(POLLIN | (wantWrite ? POLLOUT : 0)), 0});
        fds.push_back({wakeFd, POLLIN, 0});
        for (const Transfer &transfer : incoming)
            fds.push_back({transfer.fd, POLLIN, 0});
        for (const Outgoing &out : outgoing)
            fds.push_back({out.fd, POLLOUT, 0});
        const int ready = ::poll(fds.data(), nfds_t(fds.size()), nextTimeout());
        if (ready > 0 && (fds[0].revents & (POLLIN | POLLERR | POLLHUP))) {
            if (wl_display_read_events(display) < 0) {
                qCWarning(lcWayland) << "lost the connection to the compositor; the clipboard is no longer watched";
                break;
            }
        } else {
            wl_display_cancel_read(display);
        }
        if (fds[1].revents & POLLIN) {
            uint64_t value;
            [[maybe_unused]] const ssize_t got = ::read(wakeFd, &value, sizeof value);
        }
        // The transfers are served before new events are dispatched: a new selection ends them.
        size_t index = 2;
        for (auto it = incoming.begin(); it != incoming.end(); ++index) {
            auto next = std::next(it);
            if (fds[index].revents)
                readTransfer(it);
            it = next;
        }
        for (auto it = outgoing.begin(); it != outgoing.end(); ++index) {
            auto next = std::next(it);
            if (fds[index].revents)
                writeOutgoing(it);
            it = next;
        }
        if (wl_display_dispatch_pending(display) < 0) {
            qCWarning(lcWayland) << "lost the connection to the compositor; the clipboard is no longer watched";
            break;
        }
        checkTimeouts();
    }
    if (!stopping)
        lost = true;
}

void WaylandPasteboard::Private::dataOffer(wl_proxy *proxy)
{
    auto offer = std::make_unique<Offer>();
    offer->proxy = proxy;
    offer->id = ++nextOfferId;
    datacontrol::addListener(proxy, &offerListener, offer.get());
    introduced[proxy] = std::move(offer);
}

void WaylandPasteboard::Private::selectionEvent(wl_proxy *proxy)
{
    if (selection && selection->proxy)
        datacontrol::destroyOffer(selection->proxy);
    selection.reset();
    if (proxy) {
        const auto it = introduced.find(proxy);
        if (it != introduced.end()) {
            selection = std::move(it->second);
            introduced.erase(it);
        }
    }
    const SelectionTracker::OfferId id = selection ? selection->id : 0;
    if (!baselineSeen) {
        baselineSeen = true;
        foreignSelection(false);
        return;
    }
    {
        QMutexLocker lock(&mutex);
        const SelectionTracker::Verdict verdict = tracker.selection(id, ownVersion != publishedVersion);
        if (!verdict.foreign)
            return;
    }
    foreignSelection(true);
}

void WaylandPasteboard::Private::primarySelection(wl_proxy *proxy)
{
    if (!proxy)
        return;
    const auto it = introduced.find(proxy);
    if (it != introduced.end())
        introduced.erase(it);
    datacontrol::destroyOffer(proxy);
}

void WaylandPasteboard::Private::foreignSelection(bool counts)
{
    for (Transfer &transfer : incoming)
        closeFd(transfer.fd);
    incoming.clear();
    const QStringList mimeTypes = selection ? selection->mimeTypes : QStringList();
    const QList<Fetch> plan = x11mime::fetchPlan(mimeTypes);
    quint64 generation = 0;
    {
        QMutexLocker lock(&mutex);
        // Own content written since the verdict would have made it none.
        if (counts && ownVersion != publishedVersion)
            return;
        if (counts)
            ++changeCount;
        own = Own{};
        ownSynced = false;
        foreign = Foreign{};
        foreign.generation = generation = ++workerGeneration;
        // The content present at start is no new copy to announce.
        if (!counts)
            announcedGeneration = generation;
        foreign.targetsKnown = true;
        foreign.types = x11mime::typesForTargets(mimeTypes);
        for (const Fetch &fetch : plan) {
            foreign.pending.insert(fetch.key);
            // The RTF of an HTML-only copy is there once the HTML is converted.
            if (fetch.key == x11mime::htmlKey)
                foreign.pending.insert(PasteboardType::rtf);
        }
    }
    for (const Fetch &fetch : plan)
        startTransfer(fetch, generation);
    // Nothing to read (an empty selection, a secret) is there at once.
    announceArrival(generation);
}

void WaylandPasteboard::Private::startTransfer(const Fetch &fetch, quint64 generation)
{
    int fds[2];
    // The source writes a plain blocking pipe, as it expects; only our end does not block.
    if (!selection || ::pipe2(fds, O_CLOEXEC) < 0) {
        if (selection)
            qCWarning(lcWayland) << "cannot make a pipe for" << fetch.target << ":" << std::strerror(errno);
        finishTransfer(Transfer{fetch, -1, generation, {}, {}, {}, {}}, std::nullopt);
        return;
    }
    ::fcntl(fds[0], F_SETFL, ::fcntl(fds[0], F_GETFL) | O_NONBLOCK);
    datacontrol::receive(selection->proxy, fetch.target.toUtf8().constData(), fds[1]);
    // The request carries a copy of the descriptor.
    ::close(fds[1]);
    Transfer transfer{fetch, fds[0], generation, {}, {}, {}, {}};
    transfer.sinceProgress.start();
    if (fetch.key == PasteboardType::png)
        transfer.pngCheck = std::make_unique<ArrivingPngCheck>(maximumDocumentTransfer.load(), keptPngPixels.load());
    incoming.push_back(std::move(transfer));
}

void WaylandPasteboard::Private::readTransfer(std::list<Transfer>::iterator it)
{
    Transfer &transfer = *it;
    const qint64 limit = limitFor(transfer.fetch);
    char chunk[readChunk];
    for (;;) {
        const ssize_t n = ::read(transfer.fd, chunk, sizeof chunk);
        if (n > 0) {
            if (transfer.buffer.size() + n > limit) {
                qCWarning(lcWayland) << "cut the transfer of" << transfer.fetch.target << "past"
                                     << transfer.buffer.size() << "bytes; the limit is" << limit;
                closeFd(transfer.fd);
                finishTransfer(transfer, std::nullopt);
                incoming.erase(it);
                return;
            }
            transfer.buffer.append(chunk, n);
            transfer.sinceProgress.start();
            if (transfer.pngCheck)
                transfer.pngCheck->feed(QByteArrayView(chunk, n));
            continue;
        }
        if (n == 0) {
            closeFd(transfer.fd);
            if (transfer.pngCheck)
                transfer.pngVerdict = transfer.pngCheck->finish();
            finishTransfer(transfer, std::move(transfer.buffer));
            incoming.erase(it);
            return;
        }
        if (errno == EINTR)
            continue;
        if (errno != EAGAIN) {
            qCWarning(lcWayland) << "reading" << transfer.fetch.target << "failed:" << std::strerror(errno);
            closeFd(transfer.fd);
            finishTransfer(transfer, std::nullopt);
            incoming.erase(it);
        }
        return;
    }
}

void WaylandPasteboard::Private::finishTransfer(const Transfer &transfer, std::optional<QByteArray> data)
{
    fileTransfer(transfer, std::move(data));
    announceArrival(transfer.generation);
}

void WaylandPasteboard::Private::fileTransfer(const Transfer &transfer, std::optional<QByteArray> data)
{
    const Fetch &fetch = transfer.fetch;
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
    if (foreign.generation != transfer.generation)
        return;
    foreign.pending.remove(fetch.key);
    if (fetch.key == x11mime::htmlKey) {
        if (data && !data->isEmpty()) {
            const quint64 generation = transfer.generation;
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
        if (fetch.key == PasteboardType::png)
            foreign.pngVerdict = transfer.pngVerdict;
    }
    foreign.images.append(images);
}

void WaylandPasteboard::Private::announceArrival(quint64 generation)
{
    {
        QMutexLocker lock(&mutex);
        if (foreign.generation != generation || announcedGeneration == generation || own.active ||
            !foreign.pending.isEmpty())
            return;
        announcedGeneration = generation;
    }
    std::lock_guard handlerLock(handlerMutex);
    if (arrivalHandler)
        arrivalHandler();
}

void WaylandPasteboard::Private::dropStaleTransfers()
{
    quint64 current;
    {
        QMutexLocker lock(&mutex);
        current = foreign.generation;
    }
    // Own content written meanwhile replaced the copy these were reading.
    for (auto it = incoming.begin(); it != incoming.end();) {
        if (it->generation == current) {
            ++it;
            continue;
        }
        closeFd(it->fd);
        it = incoming.erase(it);
    }
}

void WaylandPasteboard::Private::checkTimeouts()
{
    const int timeout = requestTimeout.load();
    for (auto it = incoming.begin(); it != incoming.end();) {
        if (!it->sinceProgress.hasExpired(timeout)) {
            ++it;
            continue;
        }
        // A source that does not write loses this type; its others are still read.
        qCWarning(lcWayland) << "the clipboard owner did not write" << it->fetch.target << "for" << timeout
                             << "ms after" << it->buffer.size() << "bytes";
        closeFd(it->fd);
        finishTransfer(*it, std::nullopt);
        it = incoming.erase(it);
    }
    for (auto it = outgoing.begin(); it != outgoing.end();) {
        if (!it->sinceProgress.hasExpired(std::max(timeout, 10000))) {
            ++it;
            continue;
        }
        qCWarning(lcWayland) << "gave up serving a reader that stopped reading after" << it->offset << "of"
                             << it->data.size() << "bytes";
        closeFd(it->fd);
        it = outgoing.erase(it);
    }
}

void WaylandPasteboard::Private::send(Source *source, const char *mimeType, int fd)
{
    const QString type = QString::fromUtf8(mimeType);
    QByteArray data;
    if (const auto it = source->content->data.constFind(type); it != source->content->data.constEnd()) {
        data = *it;
    } else if (const auto later = source->content->later.constFind(type); later != source->content->later.constEnd()) {
        // Made here, on the serving thread, the first time a program asks.
        const std::optional<QByteArray> &made = (*later)->get();
        if (!made) {
            qCWarning(lcWayland) << "cannot make the" << type << "flavour a reader asked for";
            ::close(fd);
            return;
        }
        data = *made;
    } else {
        ::close(fd);
        return;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) | O_NONBLOCK);
    Outgoing out{fd, std::move(data), 0, {}};
    out.sinceProgress.start();
    outgoing.push_back(std::move(out));
    writeOutgoing(std::prev(outgoing.end()));
}

void WaylandPasteboard::Private::writeOutgoing(std::list<Outgoing>::iterator it)
{
    Outgoing &out = *it;
    while (out.offset < out.data.size()) {
        const ssize_t n = ::write(out.fd, out.data.constData() + out.offset, size_t(out.data.size() - out.offset));
        if (n > 0) {
            out.offset += n;
            out.sinceProgress.start();
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && errno == EAGAIN)
            return;
        // The reader went away (EPIPE) or the descriptor is unusable.
        break;
    }
    closeFd(out.fd);
    outgoing.erase(it);
}

void WaylandPasteboard::Private::cancelled(Source *source)
{
    tracker.cancelled(source->token);
    datacontrol::destroySource(source->proxy);
    sources.remove_if([source](const std::unique_ptr<Source> &s) { return s.get() == source; });
}

void WaylandPasteboard::Private::synced(Sync *sync)
{
    const quint64 token = sync->token;
    wl_callback_destroy(sync->callback);
    syncs.remove_if([sync](const std::unique_ptr<Sync> &s) { return s.get() == sync; });
    const bool current = !sources.empty() && sources.back()->token == token;
    {
        QMutexLocker lock(&mutex);
        const SelectionTracker::Verdict verdict = tracker.synced(token);
        if (!verdict.foreign) {
            if (current && ownVersion == publishedVersion && own.active)
                ownSynced = true;
            return;
        }
    }
    // Another program replaced our source before the compositor had answered: its selection,
    // the last one announced, is the current content.
    foreignSelection(true);
}

void WaylandPasteboard::Private::publishIfDue()
{
    auto content = std::make_shared<Offered>();
    {
        QMutexLocker lock(&mutex);
        if (ownVersion == publishedVersion)
            return;
        if (steadyNs() - lastOwnChangeNs.load() < publishSettleNs)
            return;
        publishedVersion = ownVersion;
        ownSynced = false;
        *content = own.offered;
    }
    if (!device)
        return;
    auto source = std::make_unique<Source>();
    source->owner = this;
    source->proxy = datacontrol::createSource(manager, *protocol);
    source->content = content;
    datacontrol::addListener(source->proxy, &sourceListener, source.get());
    for (const QString &mimeType : content->mimeTypes)
        datacontrol::offerType(source->proxy, mimeType.toUtf8().constData());
    datacontrol::setSelection(device, source->proxy);
    source->token = tracker.published();
    auto sync = std::make_unique<Sync>();
    sync->owner = this;
    sync->token = source->token;
    sync->callback = wl_display_sync(display);
    wl_callback_add_listener(sync->callback, &syncListener, sync.get());
    sources.push_back(std::move(source));
    syncs.push_back(std::move(sync));
}

void WaylandPasteboard::Private::acquireLocked()
{
    own = Own{};
    own.active = true;
    foreign = Foreign{};
    foreign.targetsKnown = true;
    ++changeCount;
    ownChangedLocked();
}

void WaylandPasteboard::Private::ownChangedLocked()
{
    ++ownVersion;
    ownSynced = false;
    lastOwnChangeNs = steadyNs();
}

void WaylandPasteboard::Private::addOwnFlavourLocked(const QString &type, const QByteArray &data)
{
    if (!own.types.contains(type))
        own.types.append(type);
    own.data.insert(type, data);
}

void WaylandPasteboard::Private::offerLocked(const QString &mimeType, const QByteArray &data)
{
    if (!own.offered.mimeTypes.contains(mimeType))
        own.offered.mimeTypes.append(mimeType);
    own.offered.later.remove(mimeType);
    own.offered.data.insert(mimeType, data);
}

void WaylandPasteboard::Private::offerLaterLocked(const QString &mimeType, const std::shared_ptr<LaterData> &later)
{
    if (!own.offered.mimeTypes.contains(mimeType))
        own.offered.mimeTypes.append(mimeType);
    own.offered.data.remove(mimeType);
    own.offered.later.insert(mimeType, later);
}

// ---------------------------------------------------------------------------------------------

WaylandPasteboard::WaylandPasteboard(const QByteArray &displayName) : d(std::make_unique<Private>())
{
    if (!d->connect(displayName)) {
        // Nothing half-made stays behind: an inert pasteboard holds no connection.
        d = std::make_unique<Private>();
    }
}

WaylandPasteboard::~WaylandPasteboard() = default;

bool WaylandPasteboard::isConnected() const
{
    return d->ready && !d->lost;
}

QString WaylandPasteboard::protocolName() const
{
    if (!d->ready)
        return {};
    return QString::fromLatin1(d->protocol->manager->name);
}

void WaylandPasteboard::setTransferLimits(TransferLimits limits)
{
    d->maximumDocumentTransfer = limits.document;
    d->maximumPictureTransfer = limits.picture;
    d->keptPngPixels = limits.keptPngPixels;
}

void WaylandPasteboard::setRequestTimeout(int milliseconds)
{
    d->requestTimeout = milliseconds;
}

qint64 WaylandPasteboard::changeCount() const
{
    QMutexLocker lock(&d->mutex);
    return d->changeCount;
}

QStringList WaylandPasteboard::types() const
{
    QMutexLocker lock(&d->mutex);
    return d->own.active ? d->own.types : d->foreign.types;
}

QList<PasteboardItem> WaylandPasteboard::pasteboardItems() const
{
    // A Wayland selection is one offer with all its types.
    const QStringList all = types();
    if (all.isEmpty())
        return {};
    return {PasteboardItem{all}};
}

std::optional<QByteArray> WaylandPasteboard::dataForType(const QString &type) const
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

std::optional<PngVerdict> WaylandPasteboard::arrivalPngCheck(const QString &type, const QByteArray &bytes) const
{
    QMutexLocker lock(&d->mutex);
    if (d->own.active || type != PasteboardType::png)
        return std::nullopt;
    return arrivalVerdictFor(d->foreign.data.value(type), d->foreign.pngVerdict, bytes);
}

std::optional<QString> WaylandPasteboard::stringForType(const QString &type) const
{
    const std::optional<QByteArray> data = dataForType(type);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

bool WaylandPasteboard::canReadURLs() const
{
    return !readURLs().isEmpty();
}

QList<QUrl> WaylandPasteboard::readURLs() const
{
    QMutexLocker lock(&d->mutex);
    if (d->own.active)
        return d->own.urls;
    const QByteArray list = d->foreign.data.value(PasteboardType::fileURL);
    lock.unlock();
    return x11mime::parseUriList(list);
}

bool WaylandPasteboard::canReadImages() const
{
    QMutexLocker lock(&d->mutex);
    return !d->own.active && !d->foreign.images.isEmpty();
}

QList<QImage> WaylandPasteboard::readImages() const
{
    QMutexLocker lock(&d->mutex);
    return d->own.active ? QList<QImage>() : d->foreign.images;
}

void WaylandPasteboard::setArrivalHandler(std::function<void()> handler)
{
    std::lock_guard lock(d->handlerMutex);
    d->arrivalHandler = std::move(handler);
}

bool WaylandPasteboard::isFetching() const
{
    QMutexLocker lock(&d->mutex);
    return !d->own.active && (!d->foreign.targetsKnown || !d->foreign.pending.isEmpty());
}

bool WaylandPasteboard::isOwnContentPublished() const
{
    QMutexLocker lock(&d->mutex);
    return d->own.active && d->ownSynced;
}

void WaylandPasteboard::clearContents()
{
    if (!d->ready)
        return;
    {
        QMutexLocker lock(&d->mutex);
        d->acquireLocked();
    }
    d->wake();
}

bool WaylandPasteboard::setData(const QByteArray &data, const QString &type)
{
    if (!d->ready)
        return false;
    std::optional<QByteArray> html;
    if (type == PasteboardType::rtf || type == PasteboardType::rtfd) {
        // Most Linux programs paste HTML rather than RTF.
        if (const auto document = readRichDocument(data, type == PasteboardType::rtfd))
            html = toHtml(*document).toUtf8();
    }
    {
        QMutexLocker lock(&d->mutex);
        // Writing without clearing first starts a new content unless this process owns one.
        if (!d->own.active)
            d->acquireLocked();
        d->addOwnFlavourLocked(type, data);
        for (const QString &mimeType : x11mime::targetsForType(type))
            d->offerLocked(mimeType, data);
        if (html && !d->own.offered.mimeTypes.contains(QStringLiteral("text/html")))
            d->offerLocked(QStringLiteral("text/html"), *html);
        d->ownChangedLocked();
    }
    d->wake();
    return true;
}

bool WaylandPasteboard::setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type)
{
    if (!d->ready || !make)
        return false;
    auto later = std::make_shared<Private::LaterData>();
    later->make = std::move(make);
    {
        QMutexLocker lock(&d->mutex);
        if (!d->own.active)
            d->acquireLocked();
        if (!d->own.types.contains(type))
            d->own.types.append(type);
        d->own.data.remove(type);
        d->own.later.insert(type, later);
        for (const QString &mimeType : x11mime::targetsForType(type))
            d->offerLaterLocked(mimeType, later);
        d->ownChangedLocked();
    }
    d->wake();
    return true;
}

bool WaylandPasteboard::setString(const QString &string, const QString &type)
{
    return setData(string.toUtf8(), type);
}

bool WaylandPasteboard::writeURLs(const QList<QUrl> &urls)
{
    if (!d->ready)
        return false;
    if (urls.isEmpty())
        return true;
    {
        QMutexLocker lock(&d->mutex);
        if (!d->own.active)
            d->acquireLocked();
        d->own.urls.append(urls);
        const QByteArray list = x11mime::uriList(d->own.urls);
        QByteArray gnome = "copy";
        for (const QUrl &url : std::as_const(d->own.urls))
            gnome += '\n' + url.toEncoded();
        d->addOwnFlavourLocked(PasteboardType::fileURL, list);
        d->offerLocked(QStringLiteral("text/uri-list"), list);
        d->offerLocked(QStringLiteral("x-special/gnome-copied-files"), gnome);
        d->ownChangedLocked();
    }
    d->wake();
    return true;
}

} // namespace tesserine
