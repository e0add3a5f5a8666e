// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/wayland/DataControl.h"

#include "ext-data-control-v1-client-protocol.h"
#include "wlr-data-control-unstable-v1-client-protocol.h"

#include <algorithm>
#include <cstring>
#include <wayland-client.h>

namespace tesserine::datacontrol {

// The calls below use one protocol's opcodes for both.
static_assert(EXT_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE == ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE == ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE);
static_assert(EXT_DATA_CONTROL_MANAGER_V1_DESTROY == ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_SET_SELECTION == ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION);
static_assert(EXT_DATA_CONTROL_DEVICE_V1_DESTROY == ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_OFFER == ZWLR_DATA_CONTROL_SOURCE_V1_OFFER);
static_assert(EXT_DATA_CONTROL_SOURCE_V1_DESTROY == ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY);
static_assert(EXT_DATA_CONTROL_OFFER_V1_RECEIVE == ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE);
static_assert(EXT_DATA_CONTROL_OFFER_V1_DESTROY == ZWLR_DATA_CONTROL_OFFER_V1_DESTROY);
// libwayland reads a listener as a plain array of function pointers, one for each event. Equal
// sizes show that the number of slots agrees; the order of the members isn't checked and must
// follow the event order in the protocol.
static_assert(sizeof(DeviceListener) == sizeof(ext_data_control_device_v1_listener));
static_assert(sizeof(DeviceListener) == sizeof(zwlr_data_control_device_v1_listener));
static_assert(sizeof(SourceListener) == sizeof(zwlr_data_control_source_v1_listener));
static_assert(sizeof(OfferListener) == sizeof(zwlr_data_control_offer_v1_listener));

namespace {

// Version 2 of the wlroots manager adds the primary selection, which the device's listener
// handles; the standard protocol has it from version 1.
constexpr uint32_t wlrVersion = 2;
constexpr uint32_t extVersion = 1;

} // namespace

// The tables are built on first use and last until the program ends, so callers may keep the
// reference. The choice made here must match the protocol of the bound manager, since its other
// objects are created from the same table.
const Interfaces &interfaces(Protocol protocol)
{
    static const Interfaces ext{Protocol::ext, &ext_data_control_manager_v1_interface,
                                &ext_data_control_device_v1_interface, &ext_data_control_source_v1_interface,
                                &ext_data_control_offer_v1_interface};
    static const Interfaces wlr{Protocol::wlr, &zwlr_data_control_manager_v1_interface,
                                &zwlr_data_control_device_v1_interface, &zwlr_data_control_source_v1_interface,
                                &zwlr_data_control_offer_v1_interface};
    return protocol == Protocol::ext ? ext : wlr;
}

// Meant for the globals a registry announces. On a match it stores the protocol and returns true;
// otherwise *protocol is left untouched, so read it only after true.
bool protocolForGlobal(const char *interfaceName, Protocol *protocol)
{
    if (std::strcmp(interfaceName, ext_data_control_manager_v1_interface.name) == 0) {
        *protocol = Protocol::ext;
        return true;
    }
    if (std::strcmp(interfaceName, zwlr_data_control_manager_v1_interface.name) == 0) {
        *protocol = Protocol::wlr;
        return true;
    }
    return false;
}

wl_proxy *bindManager(wl_registry *registry, uint32_t name, const Interfaces &interfaces, uint32_t advertisedVersion)
{
    // Asking for more than the compositor advertises is a protocol error, and asking for more than
    // the listeners cover could bring events without a slot. A wlroots manager advertised at 1 is
    // bound at 1; a standard one advertised at 3 would also be bound at 1.
    const uint32_t version =
        std::min(advertisedVersion, interfaces.protocol == Protocol::ext ? extVersion : wlrVersion);
    return static_cast<wl_proxy *>(wl_registry_bind(registry, name, interfaces.manager, version));
}

wl_proxy *createSource(wl_proxy *manager, const Interfaces &interfaces)
{
    // The null argument holds the place of the new object's id, which libwayland fills in. The
    // source takes the manager's version.
    return wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_CREATE_DATA_SOURCE, interfaces.source,
                                  wl_proxy_get_version(manager), 0, nullptr);
}

wl_proxy *getDevice(wl_proxy *manager, const Interfaces &interfaces, wl_seat *seat)
{
    // Arguments follow the request's signature, new id first and then the seat. They are variadic,
    // so the compiler wouldn't notice them swapped.
    return wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_GET_DATA_DEVICE, interfaces.device,
                                  wl_proxy_get_version(manager), 0, nullptr, seat);
}

void destroyManager(wl_proxy *manager)
{
    // The flag sends the request and frees the proxy in one step, so the pointer must not be used
    // again. The other destroy functions here work the same way.
    wl_proxy_marshal_flags(manager, ZWLR_DATA_CONTROL_MANAGER_V1_DESTROY, nullptr, wl_proxy_get_version(manager),
                           WL_MARSHAL_FLAG_DESTROY);
}

// A null source clears the selection. A source can be set only once, so each new selection needs a
// new one from createSource.
void setSelection(wl_proxy *device, wl_proxy *source)
{
    wl_proxy_marshal_flags(device, ZWLR_DATA_CONTROL_DEVICE_V1_SET_SELECTION, nullptr, wl_proxy_get_version(device), 0,
                           source);
}

void destroyDevice(wl_proxy *device)
{
    wl_proxy_marshal_flags(device, ZWLR_DATA_CONTROL_DEVICE_V1_DESTROY, nullptr, wl_proxy_get_version(device),
                           WL_MARSHAL_FLAG_DESTROY);
}

// Call once for each type, before the source goes to setSelection; both protocols treat a later
// offer as an error.
void offerType(wl_proxy *source, const char *mimeType)
{
    wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_OFFER, nullptr, wl_proxy_get_version(source), 0,
                           mimeType);
}

void destroySource(wl_proxy *source)
{
    wl_proxy_marshal_flags(source, ZWLR_DATA_CONTROL_SOURCE_V1_DESTROY, nullptr, wl_proxy_get_version(source),
                           WL_MARSHAL_FLAG_DESTROY);
}

// libwayland sends a duplicate of fd, so the caller still owns its copy. With a pipe, close the
// write end after this call, or the reader won't see the end of the data. The request is only
// queued until the display is flushed.
void receive(wl_proxy *offer, const char *mimeType, int fd)
{
    wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_RECEIVE, nullptr, wl_proxy_get_version(offer), 0, mimeType,
                           fd);
}

void destroyOffer(wl_proxy *offer)
{
    wl_proxy_marshal_flags(offer, ZWLR_DATA_CONTROL_OFFER_V1_DESTROY, nullptr, wl_proxy_get_version(offer),
                           WL_MARSHAL_FLAG_DESTROY);
}

// The proxy stores both pointers without copying what they point to, so listener and data must
// outlive it. The cast drops const only because the C interface asks for it. Overloads are picked
// by the listener's type alone, as all objects are wl_proxy here, so a listener paired with the
// wrong kind of object would still compile.
void addListener(wl_proxy *device, const DeviceListener *listener, void *data)
{
    wl_proxy_add_listener(device, reinterpret_cast<void (**)(void)>(const_cast<DeviceListener *>(listener)), data);
}

void addListener(wl_proxy *source, const SourceListener *listener, void *data)
{
    wl_proxy_add_listener(source, reinterpret_cast<void (**)(void)>(const_cast<SourceListener *>(listener)), data);
}

// Attach this while handling the event that announces the offer. The type events follow directly,
// and those dispatched without a listener are lost.
void addListener(wl_proxy *offer, const OfferListener *listener, void *data)
{
    wl_proxy_add_listener(offer, reinterpret_cast<void (**)(void)>(const_cast<OfferListener *>(listener)), data);
}

} // namespace tesserine::datacontrol
