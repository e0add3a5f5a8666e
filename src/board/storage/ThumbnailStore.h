// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QSet>
#include <QString>
#include <QUuid>

namespace tesserine {

class BoardModel;

// $XDG_CACHE_HOME/Tesserine/thumbnails, or ~/.cache/Tesserine/thumbnails when XDG_CACHE_HOME is
// unset or not absolute. Not created by this call.
QString defaultThumbnailDirectory();

// The card-size pictures of image tiles, kept on disk so that a launch shows a board of
// screenshots without decoding their PNGs again. A cache beside the board, never part of it:
// every file is <tile id>.thumb, raw 32-bit pixels behind a small header that names the
// fingerprint of the data it was decoded from and a checksum, so that a missing, damaged or
// stale file is only a miss. The folder is 0700 and never reached through a link (links in the
// path above it are followed, as they are for the board's folder); files are 0600 and replaced
// by rename, without fsync: a file a crash spoils fails its checksum. Safe from any thread.
class ThumbnailStore {
public:
    // No folder stores nothing.
    explicit ThumbnailStore(QString directory = {});

    QString directory() const { return m_directory; }
    bool isEnabled() const { return !m_directory.isEmpty(); }

    // What identifies the data a picture was decoded from; the same bytes give the same value.
    static QByteArray fingerprint(QByteArrayView data);

    // The stored picture of tile id when it was made from data with this fingerprint; a null
    // image when there is none, it is stale or it is damaged.
    QImage load(const QUuid &id, QByteArrayView fingerprint) const;
    // Stores image (converted to 32 bits when it is not) as the picture of id; false when it
    // could not be written, which changes nothing but the next launch's work.
    bool save(const QUuid &id, QByteArrayView fingerprint, const QImage &image) const;
    void remove(const QUuid &id) const;
    // Removes every file but the pictures of live tiles: those of tiles that are gone, and
    // temporaries a killed process left.
    void removeAllExcept(const QSet<QUuid> &live) const;

private:
    QString m_directory;
};

// Drops the stored pictures of every tile that is no longer an image tile of the board or the
// archive: one listing of the folder at launch.
void removeStaleThumbnails(const BoardModel &model);

} // namespace tesserine
