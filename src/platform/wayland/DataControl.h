// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <cstdint>

struct wl_interface;
struct wl_proxy;
struct wl_registry;
struct wl_seat;

namespace tesserine::datacontrol {

// The two data-control protocols, the standard ext_data_control_v1 and wlroots'
// zwlr_data_control_v1, have the same requests and events in the same order; one set of calls
// serves both, with the protocol's interfaces picked when the manager is bound.
enum class Protocol { ext, wlr };

struct Interfaces {
    Protocol protocol;
    const wl_interface *manager;
    const wl_interface *device;
    const wl_interface *source;
    const wl_interface *offer;
};

const Interfaces &interfaces(Protocol protocol);
// The protocol a registry global of this interface name offers, best first; false for others.
bool protocolForGlobal(const char *interfaceName, Protocol *protocol);

wl_proxy *bindManager(wl_registry *registry, uint32_t name, const Interfaces &interfaces, uint32_t advertisedVersion);

// Requests. Each destroy also frees the proxy.
wl_proxy *createSource(wl_proxy *manager, const Interfaces &interfaces);
wl_proxy *getDevice(wl_proxy *manager, const Interfaces &interfaces, wl_seat *seat);
void destroyManager(wl_proxy *manager);
void setSelection(wl_proxy *device, wl_proxy *source);
void destroyDevice(wl_proxy *device);
void offerType(wl_proxy *source, const char *mimeType);
void destroySource(wl_proxy *source);
void receive(wl_proxy *offer, const char *mimeType, int fd);
void destroyOffer(wl_proxy *offer);

// Events, in the protocols' order.
struct DeviceListener {
    void (*dataOffer)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*selection)(void *data, wl_proxy *device, wl_proxy *offer);
    void (*finished)(void *data, wl_proxy *device);
    void (*primarySelection)(void *data, wl_proxy *device, wl_proxy *offer);
};
struct SourceListener {
    void (*send)(void *data, wl_proxy *source, const char *mimeType, int32_t fd);
    void (*cancelled)(void *data, wl_proxy *source);
};
struct OfferListener {
    void (*offer)(void *data, wl_proxy *offer, const char *mimeType);
};

void addListener(wl_proxy *device, const DeviceListener *listener, void *data);
void addListener(wl_proxy *source, const SourceListener *listener, void *data);
void addListener(wl_proxy *offer, const OfferListener *listener, void *data);

} // namespace tesserine::datacontrol
