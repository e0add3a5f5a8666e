// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaultsKeys.h"

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>
#include <type_traits>

namespace tesserine {

// A typed key-value store for small settings. Values keep their type: a Boolean stays a Boolean,
// an integer an integer (qint64), a floating-point value a double, text a QString and a date a
// QDateTime, so that readers can insist on the type they expect.
class UserDefaults {
public:
    virtual ~UserDefaults() = default;

    // The stored value, or an invalid QVariant when the key is absent.
    virtual QVariant value(const QString &key) const = 0;
    // Stores value (bool, qint64/int, double, QString or QDateTime) and persists it.
    virtual void setValue(const QString &key, const QVariant &value) = 0;
    virtual void remove(const QString &key) = 0;

    bool contains(const QString &key) const { return value(key).isValid(); }

    // Strict typed reads: none unless the stored value has exactly that type.
    std::optional<bool> boolValue(const QString &key) const;
    std::optional<qint64> integerValue(const QString &key) const;
    std::optional<double> doubleValue(const QString &key) const;
    std::optional<QString> stringValue(const QString &key) const;
    std::optional<QDateTime> dateValue(const QString &key) const;

    // Lenient reads in the manner of the usual defaults API: numbers and numeric text convert,
    // anything else (or absence) gives false / 0.
    bool boolForKey(const QString &key) const;
    qint64 integerForKey(const QString &key) const;

    void setBool(const QString &key, bool v) { setValue(key, QVariant(v)); }
    void setInteger(const QString &key, qint64 v) { setValue(key, QVariant(v)); }
    void setDouble(const QString &key, double v) { setValue(key, QVariant(v)); }
    void setString(const QString &key, const QString &v) { setValue(key, QVariant(v)); }
    void setDate(const QString &key, const QDateTime &v) { setValue(key, QVariant(v)); }

    // Typed access through the keys of UserDefaultsKeys.h. stored: the value only when it has the
    // key's type; read: that, or else the key's fallback; write: always in the key's type.
    template <typename T>
    std::optional<T> stored(const OptionalDefaultsKey<T> &key) const;
    template <typename T>
    T read(const DefaultsKey<T> &key) const
    {
        return stored(key).value_or(key.fallback);
    }
    template <typename T>
    void write(const OptionalDefaultsKey<T> &key, const std::type_identity_t<T> &v)
    {
        setValue(key.name, QVariant::fromValue(v));
    }

    // The form a store keeps a value in: every integer type becomes qint64, float becomes double,
    // a date becomes UTC. None for types a store cannot keep (and for invalid dates).
    static std::optional<QVariant> storableValue(const QVariant &value);
};

template <typename T>
std::optional<T> UserDefaults::stored(const OptionalDefaultsKey<T> &key) const
{
    if constexpr (std::is_same_v<T, bool>)
        return boolValue(key.name);
    else if constexpr (std::is_same_v<T, qint64>)
        return integerValue(key.name);
    else if constexpr (std::is_same_v<T, double>)
        return doubleValue(key.name);
    else if constexpr (std::is_same_v<T, QString>)
        return stringValue(key.name);
    else if constexpr (std::is_same_v<T, QDateTime>)
        return dateValue(key.name);
    else
        static_assert(!sizeof(T), "the user defaults keep Booleans, integers, doubles, strings and dates");
}

} // namespace tesserine
