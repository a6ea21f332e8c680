#pragma once

#include <QLocale>
#include <QString>

// The compiled-in translation for a locale: Chinese for every Chinese
// variant, English for any other language.
inline QString translationFileFor(const QLocale &locale)
{
    return locale.language() == QLocale::Chinese ? QStringLiteral(":/translator/lang_Chs.qm")
                                                 : QStringLiteral(":/translator/lang_Eng.qm");
}
