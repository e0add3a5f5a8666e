// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#pragma once

#include <QList>

namespace tesserine {

// The windows of every other application, for Hide Others and Show All. On X11 hiding minimises
// them through the window manager, and showing brings back exactly the ones it minimised. Virtual
// so that tests can stand in; does nothing without an X11 display.
class OtherApplications {
public:
    virtual ~OtherApplications() = default;
    virtual void hideOthers();
    virtual void unhideAll();

private:
    QList<quint32> m_hidden;
};

} // namespace tesserine
