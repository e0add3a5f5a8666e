#pragma once

class QCoreApplication;

namespace tesserine {

// Loads the compiled English texts behind the dotted localisation keys used with qtTrId, and a
// translation for the user's language when one is shipped. Safe to call more than once.
void installTranslations(QCoreApplication &app);

} // namespace tesserine
