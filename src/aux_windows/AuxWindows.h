// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QSize>
#include <QString>
#include <QUrl>

class QObject;
class QQmlEngine;

namespace tesserine {

class CommandClosableWindow;

// A fixed-size titled window showing the QML view at url, which takes controller as its required
// property "controller" and owns it from then on; centred on the screen under the pointer. Null
// (and the controller deleted) when the view cannot be made.
CommandClosableWindow *makeAuxiliaryWindow(QQmlEngine &engine, const QUrl &url, QObject *controller, QSize size,
                                           const QString &title);
// Shows the window where it is, in front, with the keyboard.
void presentAuxiliaryWindow(CommandClosableWindow &window);

} // namespace tesserine
