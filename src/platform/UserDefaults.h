#pragma once

#include <QDateTime>
#include <QString>
#include <QVariant>
#include <optional>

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

    // The form a store keeps a value in: every integer type becomes qint64, float becomes double,
    // a date becomes UTC. None for types a store cannot keep (and for invalid dates).
    static std::optional<QVariant> storableValue(const QVariant &value);
};

} // namespace tesserine
