// SPDX-License-Identifier: MIT
// SPDX-FileCopyrightText: 2026 The Tesserine developers

#include "board_window/ArchiveRaisedPreference.h"

namespace tesserine {

void ArchiveRaisedPreference::publish(const void *source, bool raised)
{
    const bool before = value();
    if (raised)
        m_raised.insert(source);
    else
        m_raised.remove(source);
    if (value() != before)
        emit valueChanged();
}

} // namespace tesserine
