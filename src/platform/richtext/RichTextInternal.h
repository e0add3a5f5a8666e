// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <QTextDocument>
#include <QUrl>
#include <QVariant>
#include <memory>
#include <optional>

namespace tesserine::richtext {

// A document that never loads resources from files or the network: only data: URLs resolve.
class SandboxedDocument : public QTextDocument {
public:
    using QTextDocument::QTextDocument;

protected:
    QVariant loadResource(int type, const QUrl &name) override;
};

// Document resources are keyed by URL alone, so the encoded bytes of an image live beside its
// decoded QImage under this derived URL (the name with the fragment "encoded").
QUrl encodedImageUrl(const QString &imageName);

// Attachment files of an RTFD by entry name.
using Attachments = QHash<QString, QByteArray>;

// Parses RTF. `attachments` resolves \NeXTGraphic references; without it they are dropped.
std::unique_ptr<QTextDocument> parseRtf(const QByteArray &data, const Attachments *attachments);
// The same parse giving only plainRendering of the document parseRtf builds; nullopt exactly when
// parseRtf gives nullptr.
std::optional<QString> parseRtfPlainText(const QByteArray &data, const Attachments *attachments);

// Serialises to RTF. With `attachments`, images become \NeXTGraphic references whose files are
// added to it; without, they are embedded as \pict.
QByteArray serializeRtf(const QTextDocument &document, Attachments *attachments);

// The encoded bytes for an image character's name: the bytes it was read from when they are PNG or
// JPEG (or, with `anyFormat`, in any format Qt reads), else a PNG encoding of the image.
struct EncodedImage {
    QByteArray bytes;
    QByteArray extension; // "png", "jpg", or the format's own name
    bool jpeg = false;
    int pixelWidth = 0;
    int pixelHeight = 0;
};
std::optional<EncodedImage> encodedImage(const QTextDocument &document, const QString &name, bool anyFormat = false);

// The flat RTFD container: top-level files by name. Sub-directories and the "." listing are not
// returned. nullopt when the bytes are not a well-formed container.
std::optional<Attachments> parseFlatRtfd(const QByteArray &data);
QByteArray serializeFlatRtfd(const Attachments &files);

// Windows-1252 is decoded without iconv; everything else goes through it.
class CodePageDecoder {
public:
    explicit CodePageDecoder(int codePage);
    ~CodePageDecoder();
    CodePageDecoder(const CodePageDecoder &) = delete;
    CodePageDecoder &operator=(const CodePageDecoder &) = delete;

    // Appends the decoded bytes; undecodable bytes become U+FFFD.
    void decode(const char *bytes, qsizetype length, QString &out);
    bool isWindows1252() const { return m_iconv == nullptr; }

private:
    void *m_iconv = nullptr;
};

char16_t windows1252(unsigned char byte);

} // namespace tesserine::richtext
