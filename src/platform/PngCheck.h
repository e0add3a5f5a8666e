// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <memory>
#include <optional>

namespace tesserine {

// What a structural check of PNG bytes found: every chunk whole with its CRC right, IHDR first
// and IEND last, the image data inflating to exactly the rows IHDR announces, each row with a
// known filter (whole); something a decoder would stop at (damaged); or something only a decoder
// can settle, such as an interlaced image or a damaged ancillary chunk (undecided).
enum class PngVerdict { whole, damaged, undecided };

// The same check made on bytes as they arrive, piece by piece, so that a transfer's last piece
// leaves little to do. Its verdict is the whole-file check's for the same bytes, however they
// were split. Not thread-safe; one object per stream.
class PngStreamCheck {
public:
    PngStreamCheck();
    ~PngStreamCheck();
    PngStreamCheck(const PngStreamCheck &) = delete;
    PngStreamCheck &operator=(const PngStreamCheck &) = delete;

    // The next bytes of the stream. Bytes after a settled verdict are only counted.
    void feed(QByteArrayView bytes);
    // Settled before the end: later bytes cannot change it.
    std::optional<PngVerdict> settled() const;
    // The verdict for all bytes fed so far taken as the whole file.
    PngVerdict finish();

private:
    struct State;
    std::unique_ptr<State> d;
};

// The check of a whole file in one go.
PngVerdict checkPngStructure(QByteArrayView data);

// The check a pasteboard makes of a PNG while it arrives, given up for one that capture would
// redraw rather than keep as copied (more bytes than byteLimit, or more pixels than pixelLimit by
// its header): inflating that would only slow the transfer down.
class ArrivingPngCheck {
public:
    ArrivingPngCheck(qint64 byteLimit, qint64 pixelLimit);

    void feed(QByteArrayView piece);
    // The verdict for the bytes fed as a whole transfer; none when the check was given up.
    std::optional<PngVerdict> finish();

private:
    PngStreamCheck m_check;
    qint64 m_byteLimit;
    qint64 m_pixelLimit;
    qint64 m_received = 0;
    QByteArray m_head; // the signature and IHDR's start, until the size is known
    bool m_givenUp = false;
};

// The verdict a pasteboard made on arrival, for the bytes it holds, handed out only for those very
// bytes (the caller's copy shares the buffer the check was made of), never for equal ones.
std::optional<PngVerdict> arrivalVerdictFor(const QByteArray &held, std::optional<PngVerdict> verdict,
                                            const QByteArray &asked);

} // namespace tesserine
