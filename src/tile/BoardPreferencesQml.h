// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include "board/model/BoardPreferences.h"

#include <QObject>
#include <QtQml/qqml.h>

class QJSEngine;
class QQmlEngine;

namespace tesserine {

// BoardPreferences as the QML singleton "BoardPreferences", so that views and the settings window
// bind to the process-wide instance directly. The board library stays free of QML: the type is
// registered from here.
struct BoardPreferencesForeign {
    Q_GADGET
    QML_FOREIGN(tesserine::BoardPreferences)
    QML_NAMED_ELEMENT(BoardPreferences)
    QML_SINGLETON

public:
    // The shared instance, left to C++: no engine may delete it when the engine goes.
    static BoardPreferences *create(QQmlEngine *, QJSEngine *);
};

} // namespace tesserine
