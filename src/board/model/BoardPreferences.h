// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/Tile.h"
#include "platform/UserDefaultsKeys.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>

namespace tesserine {

class UserDefaults;

// The tile limits the user can choose, in the order the settings offer them.
const QList<qint64> &tileLimitChoices();
// The nearest allowed limit; on a tie the smaller one.
qint64 snapTileLimit(qint64 value);

// The five user settings that shape capture and the board. Each property is read from the user
// defaults at construction (keys and fallbacks in platform/UserDefaultsKeys.h) and written back to
// them as soon as it changes. One shared instance serves the whole process (shared()), also as the
// QML singleton BoardPreferences; further instances exist only in tests.
class BoardPreferences : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool acceptsHugeCopies READ acceptsHugeCopies WRITE setAcceptsHugeCopies NOTIFY acceptsHugeCopiesChanged)
    Q_PROPERTY(bool hidesAfterCopy READ hidesAfterCopy WRITE setHidesAfterCopy NOTIFY hidesAfterCopyChanged)
    Q_PROPERTY(bool copiesPlainText READ copiesPlainText WRITE setCopiesPlainText NOTIFY copiesPlainTextChanged)
    // QML sees the preset as its raw value: "small", "medium" or "large".
    Q_PROPERTY(QString tileSize READ tileSizeName WRITE setTileSizeName NOTIFY tileSizeChanged)
    Q_PROPERTY(qint64 tileLimit READ tileLimit WRITE setTileLimit NOTIFY tileLimitChanged)
    Q_PROPERTY(QVariantList tileLimitChoices READ tileLimitChoiceList CONSTANT)

public:
    explicit BoardPreferences(UserDefaults &defaults, QObject *parent = nullptr);

    // The process-wide instance. The application installs it once at launch; without that, the
    // first access creates one over FileUserDefaults::standard().
    static BoardPreferences &shared();
    // Makes preferences the shared instance (not owned; it must outlive its use). Tests pass
    // nullptr to drop theirs.
    static void installShared(BoardPreferences *preferences);

    bool acceptsHugeCopies() const { return m_acceptsHugeCopies; }
    void setAcceptsHugeCopies(bool accepts);

    bool hidesAfterCopy() const { return m_hidesAfterCopy; }
    void setHidesAfterCopy(bool hides);

    bool copiesPlainText() const { return m_copiesPlainText; }
    void setCopiesPlainText(bool copies);

    TileSize tileSize() const { return m_tileSize; }
    void setTileSize(TileSize size);
    QString tileSizeName() const { return tileSizeRawValue(m_tileSize); }
    // Ignores anything but the three raw values.
    void setTileSizeName(const QString &name);

    qint64 tileLimit() const { return m_tileLimit; }
    // Snaps value to the nearest allowed limit; stores and announces it only when it changes.
    void setTileLimit(qint64 value);

    QVariantList tileLimitChoiceList() const;

signals:
    void acceptsHugeCopiesChanged();
    void hidesAfterCopyChanged();
    void copiesPlainTextChanged();
    void tileSizeChanged();
    // Emitted only on a real change, with the new limit; the board model re-checks its tiles.
    void tileLimitChanged(qint64 limit);

private:
    UserDefaults &m_defaults;
    bool m_acceptsHugeCopies = false;
    bool m_hidesAfterCopy = false;
    bool m_copiesPlainText = false;
    TileSize m_tileSize = TileSize::medium;
    qint64 m_tileLimit = 0;
};

} // namespace tesserine
