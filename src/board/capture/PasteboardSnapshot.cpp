// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board/capture/PasteboardSnapshot.h"

namespace tesserine {

namespace {

// Every flavour capture reads by type.
const QStringList &capturedTypes()
{
    static const QStringList types = {PasteboardType::rtfd,   PasteboardType::rtf,  PasteboardType::png,
                                      PasteboardType::string, PasteboardType::tiff, PasteboardType::pdf};
    return types;
}

} // namespace

// Taking the origin through pasteboardIdentity makes a snapshot of a snapshot name the first
// pasteboard.
PasteboardSnapshot::PasteboardSnapshot(const Pasteboard &source)
    : m_origin(pasteboardIdentity(source)), m_changeCount(source.changeCount()), m_types(source.types()),
      m_items(source.pasteboardItems())
{
    // Asked flavour by flavour as capture would, so a flavour the source still holds back reads
    // as none here too. Text stays bytes until it is read, off the main thread.
    for (const QString &type : capturedTypes()) {
        if (std::optional<QByteArray> data = source.dataForType(type)) {
            // The verdict is asked for before the move below empties data, and the moved array
            // keeps its buffer, so arrivalPngCheck can later recognise these bytes by address.
            if (const std::optional<PngVerdict> check = source.arrivalPngCheck(type, *data))
                m_pngChecks.insert(type, *check);
            m_data.insert(type, std::move(*data));
        }
    }
    // Without a file URL among the items, m_urls stays empty and canReadURLs() answers false.
    const bool offersFiles = std::any_of(m_items.begin(), m_items.end(), [](const PasteboardItem &item) {
        return item.types.contains(PasteboardType::fileURL);
    });
    if (offersFiles)
        m_urls = source.readURLs();
    if (source.canReadImages())
        m_images = source.readImages();
}

// A flavour that arrived with no bytes comes back as an empty array, distinct from none.
std::optional<QByteArray> PasteboardSnapshot::dataForType(const QString &type) const
{
    const auto it = m_data.constFind(type);
    if (it == m_data.constEnd())
        return std::nullopt;
    return *it;
}

std::optional<PngVerdict> PasteboardSnapshot::arrivalPngCheck(const QString &type, const QByteArray &bytes) const
{
    const auto check = m_pngChecks.constFind(type);
    const auto held = m_data.constFind(type);
    // The same buffer address and size are required, not equal content: this avoids comparing
    // large pictures, and an equal copy in another buffer gets no verdict.
    if (check == m_pngChecks.constEnd() || held == m_data.constEnd() || held->constData() != bytes.constData() ||
        held->size() != bytes.size())
        return std::nullopt;
    return *check;
}

// Decodes on each call, on the caller's thread; malformed UTF-8 becomes replacement characters,
// not a failure.
std::optional<QString> PasteboardSnapshot::stringForType(const QString &type) const
{
    const std::optional<QByteArray> data = dataForType(type);
    if (!data)
        return std::nullopt;
    return QString::fromUtf8(*data);
}

const Pasteboard *pasteboardIdentity(const Pasteboard &pasteboard)
{
    // One step is enough, as the constructor already stored a resolved origin.
    if (const auto *snapshot = dynamic_cast<const PasteboardSnapshot *>(&pasteboard))
        return snapshot->origin();
    return &pasteboard;
}

} // namespace tesserine
