/*
 * Writes the system language to stdout with no newline added.
 */
#include "settings/LangHelper.h"

#include <cstdio>

int main()
{
    std::fputs(GetSystemLanguage().toUtf8().constData(), stdout);
    return 0;
}
