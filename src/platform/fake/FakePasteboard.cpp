// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/fake/FakePasteboard.h"

namespace tesserine {

// Keeps pasteboard content in memory in parallel stores, which clearContents empties together.
// Writes by the code under test also record their type in m_writtenTypes, while the offer methods
// leave that list alone; dataForType takes an empty list to mean foreign content and applies the
// transfer limits. Only clearContents raises the change count, so what is written or offered after
// it belongs to the same change.
std::optional<QByteArray> FakePasteboard::dataForType(const QString &type) const
{
    const auto it = m_data.constFind(type);
    if (it != m_data.constEnd()) {
        // Only another program's data travels; this process's own writes are at hand.
        const qint64 limit = isPictureType(type) ? m_transferLimits.picture : m_transferLimits.document;
        // The limit itself still passes: at a limit of 100, 100 foreign bytes are returned and 101
        // read as none.
        if (m_writtenTypes.isEmpty() && it->size() > limit)
            return std::nullopt;
        return *it;
    }
    const auto later = m_later.constFind(type);
    if (later == m_later.constEnd())
        return std::nullopt;
    const std::optional<QByteArray> made = (*later)();
    // Dropped even when it made nothing, so a later read does not run it again.
    m_later.remove(type);
    if (made)
        m_data.insert(type, *made);
    return made;
}

std::optional<QString> FakePasteboard::stringForType(const QString &type) const
{
    const auto data = dataForType(type);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

void FakePasteboard::clearContents()
{
    ++m_changeCount;
    ++m_clearCount;
    m_types.clear();
    m_items.clear();
    m_data.clear();
    m_later.clear();
    m_urls.clear();
    m_images.clear();
    m_writtenTypes.clear();
}

void FakePasteboard::addType(const QString &type)
{
    if (!m_types.contains(type))
        m_types.append(type);
    // Types added one by one share the first item; if URLs came first, that is the first URL's
    // item.
    if (m_items.isEmpty())
        m_items.append(PasteboardItem{});
    if (!m_items.first().types.contains(type))
        m_items.first().types.append(type);
}

bool FakePasteboard::setData(const QByteArray &data, const QString &type)
{
    addType(type);
    m_data[type] = data;
    m_later.remove(type);
    m_writtenTypes.append(type);
    return true;
}

bool FakePasteboard::setDataLater(std::function<std::optional<QByteArray>()> make, const QString &type)
{
    if (!make)
        return false;
    addType(type);
    // Old bytes would hide the new maker, since dataForType looks in m_data first.
    m_data.remove(type);
    m_later.insert(type, std::move(make));
    m_writtenTypes.append(type);
    return true;
}

bool FakePasteboard::setString(const QString &string, const QString &type)
{
    return setData(string.toUtf8(), type);
}

bool FakePasteboard::writeURLs(const QList<QUrl> &urls)
{
    // Leaves m_writtenTypes as it was, so an empty write does not turn foreign content into the
    // process's own.
    if (urls.isEmpty())
        return true;
    m_urls.append(urls);
    // Each URL is its own item, as a file manager's copy has it.
    for (const QUrl &url : urls) {
        PasteboardItem item;
        item.types = {url.isLocalFile() ? PasteboardType::fileURL : QStringLiteral("public.url")};
        m_items.append(item);
        if (!m_types.contains(item.types.first()))
            m_types.append(item.types.first());
    }
    m_writtenTypes.append(PasteboardType::fileURL);
    return true;
}

void FakePasteboard::beginForeignCopy()
{
    clearContents();
    // clearContents has just counted itself; from here clearCount covers only the clears made
    // after the foreign copy.
    m_clearCount = 0;
}

void FakePasteboard::offer(const QString &type, std::optional<QByteArray> data)
{
    addType(type);
    // Without data the type is listed, but no bytes are stored for it until provideLater or a
    // write supplies them.
    if (data)
        m_data[type] = *data;
}

void FakePasteboard::offerString(const QString &text)
{
    offer(PasteboardType::string, text.toUtf8());
}

void FakePasteboard::offerURLs(const QList<QUrl> &urls)
{
    m_urls.append(urls);
    for (const QUrl &url : urls) {
        PasteboardItem item;
        item.types = {url.isLocalFile() ? PasteboardType::fileURL : QStringLiteral("public.url")};
        m_items.append(item);
        if (!m_types.contains(item.types.first()))
            m_types.append(item.types.first());
    }
}

void FakePasteboard::offerImage(const QImage &image)
{
    m_images.append(image);
}

} // namespace tesserine
