// Placeholder until the catalogue lands.
#include "settings/LangHelper.h"
#include <QLocale>
namespace { TCatalogue g_cat; }
const TCatalogue &Cat() { return g_cat; }
void LoadItalianMessages() {}
void LoadEnglishMessages() {}
QString HelpTextEnglish() { return {}; }
QString HelpTextItalian() { return {}; }
QString GetSystemLanguage() { return QLocale::system().name(); }
