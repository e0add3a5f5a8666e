// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QString>
#include <QTextDocument>
#include <memory>
#include <optional>

// The rich text codec: RTF and flat RTFD to and from QTextDocument, plus an HTML bridge.
//
// Images inside documents are QTextImageFormat characters whose name is the URL of an
// ImageResource (a QImage) on the same document; the encoded bytes they were read from are kept
// as a UserResource under that URL with the fragment "encoded", so that writing them back does not
// re-encode them. Use copyImageResources when moving text into another document.
//
// Every function is safe on arbitrary input: malformed bytes give nullptr or a best-effort
// document, never a crash, hang or unbounded allocation.
namespace tesserine {

// nullptr when the bytes are not an RTF document (they must start with "{\rtf").
std::unique_ptr<QTextDocument> readRtf(const QByteArray &data);
// A flat RTFD serialisation ("rtfd" + file wrapper); nullptr when it is not one or its TXT.rtf
// is missing or not RTF.
std::unique_ptr<QTextDocument> readRtfd(const QByteArray &data);
inline std::unique_ptr<QTextDocument> readRichDocument(const QByteArray &data, bool isRtfd)
{
    return isRtfd ? readRtfd(data) : readRtf(data);
}

// The document's text with paragraph and line breaks as "\n" and each image as U+FFFC.
QString plainRendering(const QTextDocument &document);

// plainRendering(*readRichDocument(data, isRtfd)) without building the document, several times
// faster; nullopt exactly when readRichDocument gives nullptr.
std::optional<QString> readRichPlainText(const QByteArray &data, bool isRtfd);

// RTF with pictures embedded as \pict\pngblip (or \jpegblip for JPEG bytes kept from reading).
QByteArray writeRtf(const QTextDocument &document);
// A flat RTFD whose TXT.rtf refers to one attachment file per image.
QByteArray writeRtfd(const QTextDocument &document);

// HTML with images inlined as data: URLs, so that the receiver needs no files.
QString toHtml(const QTextDocument &document);
// Parses HTML through Qt. Only data: URLs are loaded as images or style sheets; references to
// files or the network are ignored, so pasted HTML cannot pull local files into a copy.
std::unique_ptr<QTextDocument> fromHtml(const QString &html);

// What text a web page left unstyled becomes when HTML is presented as RTF: the board's own face
// at the size a plain tile made rich has (15 points).
struct HtmlDefaults {
    QString family; // empty: the application's default family
    qreal pointSize = 15;
    // The application's default family, when a GUI application runs.
    static HtmlDefaults application();
};
// HTML from a browser as a document RTF can carry, close to how the browser shows it: text in the
// browser's default face takes the defaults' family; sizes follow the browser's (the defaults'
// size for medium, headings and size keywords scaled from it, the page's own sizes in proportion
// to a browser's 16 pixels); list items start with their marker as text and a no-break space,
// indented with the marker hanging; blocks keep the browser's spacing, collapsed as browsers
// collapse it; table rows become paragraphs with their cells at tab stops. Parsed as fromHtml does.
std::unique_ptr<QTextDocument> presentHtml(const QString &html, const HtmlDefaults &defaults = {});
// writeRtf of presentHtml.
QByteArray rtfFromHtml(const QString &html, const HtmlDefaults &defaults = {});
// How deeply HTML's elements nest, found in one pass without parsing it into a document (elements
// that a parser closes by itself are not counted). Qt's parser takes time in proportion to this
// for every element.
int htmlNestingDepth(const QString &html);
// The text of HTML as a browser shows it (blocks on lines of their own, runs of white space as
// one space, character references decoded, scripts and styles left out), in one linear pass.
QString plainTextFromHtml(const QString &html);

// Adds to `to` every image resource that `from` holds for its image characters.
void copyImageResources(const QTextDocument &from, QTextDocument &to);

} // namespace tesserine
