#pragma once

class QCoreApplication;

namespace quorv
{

// Makes French the program's locale and loads Qt's own French texts, so that
// the standard dialogs (colour, file, input box, message box buttons) speak
// French. Returns false when Qt's French translations are not installed; the
// dialogs then keep Qt's English texts.
bool installFrenchTranslations(QCoreApplication &app);

} // namespace quorv
