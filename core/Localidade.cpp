#include "Localidade.h"
#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace {

// Qt's translations of its own texts ("Open", "Cancel", "Look in:"), as
// the system installs them (Debian: qt6-translations-l10n). Without them
// those dialogs stay in English; nothing else depends on them.
void carregaTraducoesQt(const QLocale &local)
{
    auto *app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator *>(QStringLiteral("traducaoQt")))
        return;
    auto *traducao = new QTranslator(app);
    traducao->setObjectName(QStringLiteral("traducaoQt"));
    if (traducao->load(local, QStringLiteral("qtbase"), QStringLiteral("_"),
                       QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        QCoreApplication::installTranslator(traducao);
    else
        delete traducao;
}

} // namespace

void configuraLocalidade()
{
    // Widgets (date edits, spin boxes, validators) follow the default locale.
    // The C library's LC_NUMERIC stays "C" so text-to-number conversions of
    // files and SQL never depend on it.
    QLocale br(QLocale::Portuguese, QLocale::Brazil);
    br.setNumberOptions(QLocale::DefaultNumberOptions);
    QLocale::setDefault(br);
    carregaTraducoesQt(br);
}
