// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "platform/FileUserDefaults.h"

#include "platform/AtomicFile.h"
#include "platform/PlatformLogging.h"
#include "platform/XdgDirectories.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonValue>
#include <QLoggingCategory>
#include <QStandardPaths>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <sys/stat.h>

namespace tesserine {

namespace {

// Keeps typed settings in memory and mirrors them to one JSON file, in which each entry carries a
// type tag beside its value. Construction loads the file once; after that, reads are answered from
// m_document and a change rewrites the whole file atomically. Entries that cannot be decoded are
// held apart in foreignEntries and written back, so a save does not lose them. A file that cannot
// be read as a document is moved or copied aside before anything replaces it; failing both,
// m_writesDisabled stops saving and changes live in memory only.
constexpr int formatVersion = 1;
// The store holds a handful of small values; anything this large is not ours.
constexpr qint64 maximumFileSize = 4 * 1024 * 1024;

// These strings are part of the file format: encodeValue writes them and decodeValue compares
// against them, so with a changed spelling the entries already on disk would decode as foreign and
// their keys would read as unset.
const QString typeKey = QStringLiteral("type");
const QString valueKey = QStringLiteral("value");
const QString boolType = QStringLiteral("bool");
const QString integerType = QStringLiteral("integer");
const QString doubleType = QStringLiteral("double");
const QString stringType = QStringLiteral("string");
const QString dateType = QStringLiteral("date");

// Returns an empty object for a type without a case here, which encodeDocument takes as the sign
// to leave the entry out.
QJsonObject encodeValue(const QVariant &value)
{
    QJsonObject entry;
    switch (value.typeId()) {
    case QMetaType::Bool:
        entry.insert(typeKey, boolType);
        entry.insert(valueKey, value.toBool());
        break;
    case QMetaType::LongLong:
        entry.insert(typeKey, integerType);
        entry.insert(valueKey, QJsonValue(value.toLongLong()));
        break;
    case QMetaType::Double: {
        // JSON has no NaN or infinity; those are written as text.
        const double d = value.toDouble();
        entry.insert(typeKey, doubleType);
        if (std::isnan(d))
            entry.insert(valueKey, QStringLiteral("nan"));
        else if (std::isinf(d))
            entry.insert(valueKey, d > 0 ? QStringLiteral("inf") : QStringLiteral("-inf"));
        else
            entry.insert(valueKey, d);
        break;
    }
    case QMetaType::QString:
        entry.insert(typeKey, stringType);
        entry.insert(valueKey, value.toString());
        break;
    case QMetaType::QDateTime:
        entry.insert(typeKey, dateType);
        // Written in UTC with milliseconds, so the stored text does not depend on the machine's
        // time zone.
        entry.insert(valueKey, value.toDateTime().toUTC().toString(Qt::ISODateWithMs));
        break;
    default:
        break;
    }
    return entry;
}

// None means the entry has an unknown tag or a value that does not match its tag; decodeDocument
// then keeps the raw JSON instead of dropping it.
std::optional<QVariant> decodeValue(const QJsonValue &json)
{
    if (!json.isObject())
        return std::nullopt;
    const QJsonObject entry = json.toObject();
    const QString type = entry.value(typeKey).toString();
    const QJsonValue value = entry.value(valueKey);
    if (type == boolType && value.isBool())
        return QVariant(value.toBool());
    if (type == integerType && value.isDouble()) {
        // toInteger refuses fractions and values outside the 64-bit range.
        constexpr qint64 sentinel = std::numeric_limits<qint64>::min();
        const qint64 integer = value.toInteger(sentinel);
        // The sentinel is itself a legal integer, so the double tells the two cases apart: 1.5
        // yields the sentinel but compares unequal and is refused, while a stored 64-bit minimum
        // compares equal and is kept.
        if (integer == sentinel && value.toDouble() != static_cast<double>(sentinel))
            return std::nullopt;
        return QVariant(integer);
    }
    if (type == doubleType) {
        if (value.isDouble())
            return QVariant(value.toDouble());
        const QString text = value.toString();
        if (text == QLatin1String("nan"))
            return QVariant(std::nan(""));
        if (text == QLatin1String("inf"))
            return QVariant(HUGE_VAL);
        if (text == QLatin1String("-inf"))
            return QVariant(-HUGE_VAL);
        return std::nullopt;
    }
    if (type == stringType && value.isString())
        return QVariant(value.toString());
    if (type == dateType && value.isString()) {
        const QDateTime date = QDateTime::fromString(value.toString(), Qt::ISODateWithMs);
        if (!date.isValid())
            return std::nullopt;
        return QVariant(date.toUTC());
    }
    return std::nullopt;
}

// Missing folders are made private, and the store's own folder is made private even when it
// already existed with laxer rights.
bool ensurePrivateDirectory(const QString &directory)
{
    if (!makePrivateDirectory(directory))
        return false;
    const QByteArray native = QFile::encodeName(directory);
    struct stat st {};
    if (::stat(native.constData(), &st) != 0)
        return false;
    // makePrivateDirectory accepts an existing folder without looking at its mode, so one at 0755
    // is narrowed to 0700 here.
    return (st.st_mode & 0777) == 0700 || ::chmod(native.constData(), 0700) == 0;
}

} // namespace

QString FileUserDefaults::defaultDirectory()
{
    return xdgDirectory("XDG_CONFIG_HOME", QStringLiteral(".config"), QStringLiteral("Tesserine"));
}

// cleanPath drops a trailing slash, so "/a/b/" becomes "/a/b" and filePath joins with a single
// one.
FileUserDefaults::FileUserDefaults(const QString &directory) : m_directory(QDir::cleanPath(directory))
{
    load();
}

FileUserDefaults &FileUserDefaults::standard()
{
    static FileUserDefaults store;
    return store;
}

QString FileUserDefaults::filePath() const
{
    return m_directory + QLatin1Char('/') + QLatin1String(fileName);
}

QVariant FileUserDefaults::value(const QString &key) const
{
    // A key that is absent, or present only in foreignEntries, gives an invalid QVariant.
    return m_document.values.value(key);
}

void FileUserDefaults::setValue(const QString &key, const QVariant &value)
{
    if (!value.isValid()) {
        remove(key);
        return;
    }
    // Converted before anything is touched, so an unsupported type leaves the key's earlier value
    // in place.
    const std::optional<QVariant> storable = storableValue(value);
    if (!storable) {
        qCWarning(lcUserDefaults) << "ignoring a value of unsupported type" << value.metaType().name() << "for" << key;
        return;
    }
    m_document.values.insert(key, *storable);
    // A key lives in one of the two maps, not both; the new value supersedes an entry that could
    // not be decoded.
    m_document.foreignEntries.remove(key);
    save();
}

void FileUserDefaults::remove(const QString &key)
{
    const bool hadValue = m_document.values.remove(key) > 0;
    const bool hadForeign = m_document.foreignEntries.contains(key);
    // Without this, encodeDocument would write the undecodable entry back and the key would
    // outlive its removal.
    m_document.foreignEntries.remove(key);
    if (hadValue || hadForeign)
        save();
}

// Fails as a whole only when the JSON does not parse or has no "values" object; a single bad entry
// does not condemn the rest.
std::optional<FileUserDefaults::Document> FileUserDefaults::decodeDocument(const QByteArray &bytes)
{
    QJsonParseError error{};
    const QJsonDocument json = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !json.isObject())
        return std::nullopt;
    const QJsonValue values = json.object().value(QStringLiteral("values"));
    if (!values.isObject())
        return std::nullopt;
    Document document;
    const QJsonObject entries = values.toObject();
    for (auto it = entries.begin(); it != entries.end(); ++it) {
        if (std::optional<QVariant> value = decodeValue(it.value()))
            document.values.insert(it.key(), *value);
        else
            document.foreignEntries.insert(it.key(), it.value());
    }
    return document;
}

QByteArray FileUserDefaults::encodeDocument(const Document &document)
{
    // Foreign entries go in first, so a decoded value under the same key would replace them.
    QJsonObject entries = document.foreignEntries;
    for (auto it = document.values.cbegin(); it != document.values.cend(); ++it) {
        const QJsonObject entry = encodeValue(it.value());
        if (!entry.isEmpty())
            entries.insert(it.key(), entry);
    }
    QJsonObject root;
    root.insert(QStringLiteral("format"), formatVersion);
    root.insert(QStringLiteral("values"), entries);
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

void FileUserDefaults::load()
{
    const QString path = filePath();
    const QFileInfo info(path);
    // exists() follows links and is false for a dangling one, so isSymLink() keeps that case from
    // passing as a first launch; it goes on to be set aside.
    if (!info.exists() && !info.isSymLink())
        return; // first launch

    QFile file(path);
    QByteArray bytes;
    bool readable = info.isFile() && info.size() <= maximumFileSize && file.open(QIODevice::ReadOnly);
    if (readable) {
        // Asking for one byte over the limit reveals a file that grew after the size check:
        // 4194304 bytes pass, 4194305 do not.
        bytes = file.read(maximumFileSize + 1);
        readable = file.error() == QFileDevice::NoError && bytes.size() <= maximumFileSize;
        file.close();
    }
    std::optional<Document> document = readable ? decodeDocument(bytes) : std::nullopt;
    if (document) {
        m_document = std::move(*document);
        return;
    }
    // m_document is still empty here, so the store starts afresh. bytes is empty when the file was
    // never opened.
    setAside(bytes);
}

void FileUserDefaults::setAside(const QByteArray &bytes)
{
    const QString path = filePath();
    const QString stamp = QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd'T'HHmmss.zzz'Z'"));
    QString target = path + QStringLiteral(".damaged-") + stamp;
    // rename would silently replace an existing target, so a taken name gets "-2", then "-3" and
    // so on; the link test catches dangling links, which exists() misses.
    for (int n = 2; QFileInfo::exists(target) || QFileInfo(target).isSymLink(); ++n)
        target = path + QStringLiteral(".damaged-") + stamp + QLatin1Char('-') + QString::number(n);

    if (::rename(QFile::encodeName(path).constData(), QFile::encodeName(target).constData()) == 0) {
        qCWarning(lcUserDefaults) << "set aside unreadable user defaults as" << target;
        m_setAsidePath = target;
        return;
    }
    // The file could not be moved; keep a copy of what could be read, and never overwrite the
    // original unless that copy exists.
    if (!bytes.isEmpty() && writeFileAtomically(target, bytes)) {
        qCWarning(lcUserDefaults) << "cannot move unreadable user defaults" << path << "; kept a copy as" << target;
        m_setAsidePath = target;
        return;
    }
    qCWarning(lcUserDefaults) << "cannot set aside unreadable user defaults" << path << "; changes stay in memory";
    // From here on save() returns at once, which leaves the original file untouched.
    m_writesDisabled = true;
}

void FileUserDefaults::save()
{
    if (m_writesDisabled)
        return;
    // A failed write is only logged. The change stays in m_document, and since each save encodes
    // the whole document, the next successful one includes it.
    if (!ensurePrivateDirectory(m_directory) || !writeFileAtomically(filePath(), encodeDocument(m_document)))
        qCWarning(lcUserDefaults) << "cannot write user defaults to" << filePath() << ":" << std::strerror(errno);
}

} // namespace tesserine
