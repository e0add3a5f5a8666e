// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaults.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QString>
#include <optional>

namespace tesserine {

// The user defaults of this user: one JSON file in $XDG_CONFIG_HOME/Tesserine/ that keeps each
// value with its type, rewritten atomically and durably on every change (platform/AtomicFile.h). The folder is private
// (0700), the file 0600. A file that cannot be read is set aside under a timestamped name and the
// store starts empty. Main thread only.
class FileUserDefaults final : public UserDefaults {
public:
    static constexpr const char *fileName = "user-defaults.json";

    // $XDG_CONFIG_HOME/Tesserine, with ~/.config when the variable is unset, empty or relative.
    static QString defaultDirectory();

    explicit FileUserDefaults(const QString &directory = defaultDirectory());

    // The process-wide store over defaultDirectory(), made on first use. Every part of the
    // application shares it: two stores over one folder would each rewrite the file with only
    // their own changes.
    static FileUserDefaults &standard();

    QVariant value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override;
    void remove(const QString &key) override;

    QString directory() const { return m_directory; }
    QString filePath() const;
    // Where an unreadable file was moved at construction; empty when nothing was set aside.
    QString setAsidePath() const { return m_setAsidePath; }

    // The file's contents. decodeDocument fails (and leaves nothing half-filled) when bytes are
    // not a document of this store; entries of unknown type go to foreignEntries untouched.
    struct Document {
        QHash<QString, QVariant> values;
        QJsonObject foreignEntries;
    };
    static std::optional<Document> decodeDocument(const QByteArray &bytes);
    static QByteArray encodeDocument(const Document &document);

private:
    void load();
    void setAside(const QByteArray &bytes);
    void save();

    QString m_directory;
    QString m_setAsidePath;
    // foreignEntries: entries this version does not understand, kept so a rewrite keeps them.
    Document m_document;
    // Set when an unreadable file could not be moved away: it is then never overwritten.
    bool m_writesDisabled = false;
};

} // namespace tesserine
