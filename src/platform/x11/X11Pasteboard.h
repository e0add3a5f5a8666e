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

// The CLIPBOARD selection of an X server. A worker thread with its own connection watches
// ownership (XFixes), fetches the offered targets and their data for each new owner, and serves
// this process's own content to other clients; the calls below only look at what has arrived,
// so they never wait for another client.
class X11Pasteboard final : public Pasteboard {
public:
    // Connects to `displayName` (empty: $DISPLAY). Without a server it stays empty and inert.
    explicit X11Pasteboard(const QByteArray &displayName = {});
    ~X11Pasteboard() override;
    X11Pasteboard(const X11Pasteboard &) = delete;
    X11Pasteboard &operator=(const X11Pasteboard &) = delete;

    bool isConnected() const;
    // Largest transfers accepted from another client (by default TransferLimits{}): one that
    // passes its kind's limit is stopped there and dropped; the owner's other flavours are still
    // fetched.
    void setTransferLimits(TransferLimits limits) override;
    // Time an owner gets to answer one request, or between two chunks (default 3 s).
    void setRequestTimeout(int milliseconds);

    qint64 changeCount() const override;
    QStringList types() const override;
    QList<PasteboardItem> pasteboardItems() const override;
    std::optional<QByteArray> dataForType(const QString &type) const override;
    std::optional<QString> stringForType(const QString &type) const override;
    // A PNG that comes in chunks (INCR) within the kept limits is checked as it arrives, on a
    // thread of its own beside the transfer; it is offered once the check is done.
    std::optional<PngVerdict> arrivalPngCheck(const QString &type, const QByteArray &bytes) const override;
    bool canReadURLs() const override;
    QList<QUrl> readURLs() const override;
    bool canReadImages() const override;
    QList<QImage> readImages() const override;
    // Called on the worker thread (or the converter's) once the offered flavours have arrived.
    void setArrivalHandler(std::function<void()> handler) override;

    void clearContents() override;
    bool setData(const QByteArray &data, const QString &type) override;
    bool setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type) override;
    bool setString(const QString &string, const QString &type) override;
    bool writeURLs(const QList<QUrl> &urls) override;
    // Takes the CLIPBOARD selection for what was written, unless that is done already. Until
    // then other programs are served the earlier content.
    void publishContents() override;

    // When this process owns the clipboard and a clipboard manager runs, hands the content to it
    // (freedesktop clipboard-manager protocol: SAVE_TARGETS on CLIPBOARD_MANAGER) so that it
    // stays pasteable after this process ends. Waits for the manager at most the timeout; true
    // when it took the content.
    bool handOffToClipboardManager(int timeoutMilliseconds = 3000);

    // True while another client's content is still being fetched (for tests and diagnostics).
    bool isFetching() const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};

} // namespace tesserine
