// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QAbstractListModel>
#include <QColor>
#include <QList>
#include <QPointer>
#include <QString>
#include <QtQml/qqmlregistration.h>

namespace tesserine {

class BoardModel;

// The applications box's rows: one per application with tiles on the board (archived tiles do
// not count), in the board's colour order, with its name, its palette colours and whether it is
// allowed. Rows follow the model one by one, matched by application key, so a row that stays
// keeps its view. Unticking an application excludes it, which deletes its tiles.
class BoardAppsList : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the board view controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    // The list's height: one row pitch per application, at most maxListHeight (it scrolls then).
    Q_PROPERTY(double listHeight READ listHeight NOTIFY countChanged)

public:
    enum Role {
        AppKeyRole = Qt::UserRole + 1,
        DisplayNameRole,
        FillColorRole,
        BorderColorRole,
        AllowedRole,
    };
    Q_ENUM(Role)

    static constexpr double rowPitch = 32;
    static constexpr double maxListHeight = 320;

    explicit BoardAppsList(BoardModel &model, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(m_rows.size()); }
    double listHeight() const;
    QStringList keys() const;

    // The checkbox of an application was switched to allowed.
    Q_INVOKABLE void setAllowed(const QString &appKey, bool allowed);

signals:
    void countChanged();

private:
    struct Row {
        QString key;
        QString name;
        QColor fill;
        QColor border;
        bool allowed = true;
        bool operator==(const Row &) const = default;
    };
    QList<Row> currentRows() const;
    void sync();

    QPointer<BoardModel> m_model;
    QList<Row> m_rows;
};

} // namespace tesserine
