// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/Pasteboard.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

namespace tesserine {

// The clipboard of a Wayland seat, through the compositor's data-control protocol (the standard
// ext_data_control_v1, else wlroots' zwlr_data_control_v1), which lets a program that has no
// focused window see and set the selection. A worker thread with its own connection learns of
// every new selection, reads the offered types through pipes and serves this process's own
// content; the calls below only look at what has arrived, so they never wait for another
// program. The MIME types map to type identifiers as on X11.
class WaylandPasteboard final : public Pasteboard {
public:
    // Connects to `displayName` (empty: $WAYLAND_DISPLAY) and binds the first seat's data
    // device. Without a compositor or without data-control it stays empty and inert.
    explicit WaylandPasteboard(const QByteArray &displayName = {});
    ~WaylandPasteboard() override;
    WaylandPasteboard(const WaylandPasteboard &) = delete;
    WaylandPasteboard &operator=(const WaylandPasteboard &) = delete;

    // True once connected with a data device; false when the compositor lacks data-control.
    bool isConnected() const;
    // "ext_data_control_manager_v1" or "zwlr_data_control_manager_v1"; empty when not connected.
    QString protocolName() const;
    // Largest transfers accepted from another program (by default TransferLimits{}): one that
    // passes its limit is stopped there and dropped; the owner's other types are still read.
    void setTransferLimits(TransferLimits limits) override;
    // Time an owner gets to start and go on writing one type (default 3 s).
    void setRequestTimeout(int milliseconds);

    qint64 changeCount() const override;
    QStringList types() const override;
    QList<PasteboardItem> pasteboardItems() const override;
    std::optional<QByteArray> dataForType(const QString &type) const override;
    std::optional<QString> stringForType(const QString &type) const override;
    // A PNG is checked on the worker as it comes through the pipe, within the kept limits.
    std::optional<PngVerdict> arrivalPngCheck(const QString &type, const QByteArray &bytes) const override;
    bool canReadURLs() const override;
    QList<QUrl> readURLs() const override;
    bool canReadImages() const override;
    QList<QImage> readImages() const override;
    // Called on the worker or converter thread, never for this process's own writes.
    void setArrivalHandler(std::function<void()> handler) override;

    void clearContents() override;
    bool setData(const QByteArray &data, const QString &type) override;
    bool setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type) override;
    bool setString(const QString &string, const QString &type) override;
    bool writeURLs(const QList<QUrl> &urls) override;

    // True while another program's content is still being read (for tests and diagnostics).
    bool isFetching() const;
    // True once this process's latest content is the compositor's selection.
    bool isOwnContentPublished() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tesserine
