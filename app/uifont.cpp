/*
 * Makes the first installed font family from a fixed list the application font, at 9 pt. Any other
 * family is also registered as a substitute for the list's first name. Windows, and systems with
 * none of the families, keep their font.
 */
#include "app/uifont.h"

#include <QApplication>
#include <QFontDatabase>

namespace uifont
{

void apply(QApplication &app)
{
#ifdef Q_OS_WIN
    Q_UNUSED(app)
#else
    static const char *const candidates[] = {"Microsoft YaHei", "Noto Sans CJK SC",
                                             "WenQuanYi Micro Hei", "Source Han Sans SC"};
    const QStringList installed = QFontDatabase().families();
    for (const char *name : candidates) {
        const QString family = QString::fromLatin1(name);
        if (!installed.contains(family))
            continue;
        // Text that still asks for the first family by name then also gets the installed one.
        if (family != QLatin1String(candidates[0]))
            QFont::insertSubstitution(QString::fromLatin1(candidates[0]), family);
        QFont font = app.font();
        font.setFamily(family);
        font.setPointSize(9);
        app.setFont(font);
        return;
    }
#endif
}

} // namespace uifont
