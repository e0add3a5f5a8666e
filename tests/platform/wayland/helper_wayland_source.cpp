// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

// Another program's copy on a Wayland compositor, through data-control: offers the given types
// and serves their data until another selection replaces it. Prints "ready" once the selection
// is set and "send <type>" for every type a reader asks for.
// Usage: helper_wayland_source [--text TEXT] [--type MIME FILE]... [--password-hint] [--stall]
//   --password-hint also offers x-kde-passwordManagerHint ("secret"), as password managers do;
//   --stall never writes any data and keeps every request open, as a hung program would.
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QPair>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <vector>
#include <wayland-client.h>

namespace {

struct State {
    wl_seat *seat = nullptr;
    zwlr_data_control_manager_v1 *manager = nullptr;
    QList<QPair<QByteArray, QByteArray>> flavours;
    bool stall = false;
    bool cancelled = false;
    // Requests that arrive with the round trip are announced after "ready", which tests wait for first.
    bool ready = false;
    QList<QByteArray> unannounced;
    std::vector<int> held;
};

void global(void *data, wl_registry *registry, uint32_t name, const char *interface, uint32_t)
{
    auto *state = static_cast<State *>(data);
    if (std::strcmp(interface, wl_seat_interface.name) == 0 && !state->seat)
        state->seat = static_cast<wl_seat *>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
    else if (std::strcmp(interface, zwlr_data_control_manager_v1_interface.name) == 0)
        state->manager = static_cast<zwlr_data_control_manager_v1 *>(
            wl_registry_bind(registry, name, &zwlr_data_control_manager_v1_interface, 1));
}

void globalRemove(void *, wl_registry *, uint32_t)
{}

const wl_registry_listener registryListener = {global, globalRemove};

void send(void *data, zwlr_data_control_source_v1 *, const char *mimeType, int32_t fd)
{
    auto *state = static_cast<State *>(data);
    if (state->ready) {
        std::printf("send %s\n", mimeType);
        std::fflush(stdout);
    } else {
        state->unannounced.append(mimeType);
    }
    if (state->stall) {
        state->held.push_back(fd);
        return;
    }
    for (const auto &flavour : std::as_const(state->flavours)) {
        if (flavour.first == mimeType) {
            const QByteArray &bytes = flavour.second;
            qsizetype offset = 0;
            while (offset < bytes.size()) {
                const ssize_t n = ::write(fd, bytes.constData() + offset, size_t(bytes.size() - offset));
                if (n <= 0)
                    break;
                offset += n;
            }
            break;
        }
    }
    ::close(fd);
}

void cancelled(void *data, zwlr_data_control_source_v1 *)
{
    static_cast<State *>(data)->cancelled = true;
}

const zwlr_data_control_source_v1_listener sourceListener = {send, cancelled};

} // namespace

int main(int argc, char **argv)
{
    // A reader that closes its pipe early costs it that one type, as with any real program.
    std::signal(SIGPIPE, SIG_IGN);
    State state;
    for (int i = 1; i < argc; ++i) {
        if (qstrcmp(argv[i], "--text") == 0 && i + 1 < argc) {
            const QByteArray text = argv[++i];
            for (const char *type : {"text/plain;charset=utf-8", "text/plain", "UTF8_STRING"})
                state.flavours.append(qMakePair(QByteArray(type), text));
        } else if (qstrcmp(argv[i], "--type") == 0 && i + 2 < argc) {
            const QByteArray type = argv[++i];
            QFile file(QString::fromLocal8Bit(argv[++i]));
            if (!file.open(QIODevice::ReadOnly)) {
                std::fprintf(stderr, "helper_wayland_source: cannot read %s\n", argv[i]);
                return 2;
            }
            state.flavours.append(qMakePair(type, file.readAll()));
        } else if (qstrcmp(argv[i], "--password-hint") == 0) {
            state.flavours.append(qMakePair(QByteArray("x-kde-passwordManagerHint"), QByteArray("secret")));
        } else if (qstrcmp(argv[i], "--stall") == 0) {
            state.stall = true;
        }
    }

    wl_display *display = wl_display_connect(nullptr);
    if (!display) {
        std::fputs("helper_wayland_source: no Wayland compositor\n", stderr);
        return 1;
    }
    wl_registry *registry = wl_display_get_registry(display);
    wl_registry_add_listener(registry, &registryListener, &state);
    wl_display_roundtrip(display);
    if (!state.seat || !state.manager) {
        std::fputs("helper_wayland_source: the compositor has no seat or no data-control\n", stderr);
        return 1;
    }
    zwlr_data_control_device_v1 *device = zwlr_data_control_manager_v1_get_data_device(state.manager, state.seat);
    zwlr_data_control_source_v1 *source = zwlr_data_control_manager_v1_create_data_source(state.manager);
    zwlr_data_control_source_v1_add_listener(source, &sourceListener, &state);
    for (const auto &flavour : std::as_const(state.flavours))
        zwlr_data_control_source_v1_offer(source, flavour.first.constData());
    zwlr_data_control_device_v1_set_selection(device, source);
    wl_display_roundtrip(display);
    std::puts("ready");
    state.ready = true;
    for (const QByteArray &type : std::as_const(state.unannounced))
        std::printf("send %s\n", type.constData());
    std::fflush(stdout);
    while (!state.cancelled && wl_display_dispatch(display) >= 0) {
    }
    for (const int fd : state.held)
        ::close(fd);
    zwlr_data_control_source_v1_destroy(source);
    zwlr_data_control_device_v1_destroy(device);
    wl_display_disconnect(display);
    return 0;
}
