// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "platform/UserDefaults.h"

#include <QHash>
#include <QStringList>

namespace tesserine {

// In-memory user defaults that records every write, so tests can tell "written" from "not".
// Values are kept in the form the real store keeps them (any integer as qint64, dates in UTC);
// seed() stores exactly what it is given, so tests can plant values of any type.
class FakeUserDefaults final : public UserDefaults {
public:
    QVariant value(const QString &key) const override { return m_values.value(key); }
    void setValue(const QString &key, const QVariant &value) override
    {
        m_values.insert(key, storableValue(value).value_or(value));
        m_writes.append(key);
    }
    void remove(const QString &key) override
    {
        m_values.remove(key);
        m_writes.append(key);
    }

    // Seeds a value without counting it as a write.
    void seed(const QString &key, const QVariant &value) { m_values.insert(key, value); }
    const QStringList &writes() const { return m_writes; }
    void clearWrites() { m_writes.clear(); }

private:
    QHash<QString, QVariant> m_values;
    QStringList m_writes;
};

} // namespace tesserine
