#pragma once
// The program speaks Portuguese: Qt's own texts (Yes/No buttons, file
// dialogs) in Brazilian Portuguese, whatever the system's language.
class QCoreApplication;

namespace zyl::app {

// Installs Qt's Brazilian Portuguese translation when it is there (Debian
// package qt6-translations-l10n); without it Qt's texts stay in English.
void InstalaTraducao(QCoreApplication& app);

}  // namespace zyl::app
